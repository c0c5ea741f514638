#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnableableComponent.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/LuaApi.h"
#include "src/assets/GResources.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex::bind {

namespace {

// What a script names a component type by: a class table (`Orvex.TimerManager`, `UILabel`), or
// a text: "Module.Type" as templates and AddComponent name it, the type's bare name, or the full
// name of its script class or of one of that class's registered bases ("Engine.Behaviour").
class ComponentQuery {
public:
    ComponentQuery(lua::Registry& r, std::string name) : m_r(r), m_name(std::move(name)) {}
    ComponentQuery(lua::Registry& r, const lua::TableRef& classTable) : m_r(r) {
        lua_State* L = r.L();
        classTable.Push(L);
        m_class = r.FindByClassTable(-1);
        lua_pop(L, 1);
        if (!m_class) throw Error("GetComponent: the table is not a registered class");
    }

    bool Matches(const engine::Component& c) const {
        if (!c.IsAlive()) return false;
        // The component's class is looked up once, by IsInstance or for the bases below; one
        // registered on first use is defined by that look-up, so that its bases are known.
        if (m_class) return m_r.IsInstance(c, *m_class);
        if (m_name == c.TypeName()) return true;
        if (const auto* entry = GResources::componentTypes().FindByTypeName(c.TypeName());
            entry && entry->module + "." + entry->type == m_name)
            return true;
        if (const lua::detail::ClassInfo* cls = m_r.FindDefined(typeid(c)))
            for (const lua::detail::ClassInfo* k : cls->chain)
                if (k->fullName == m_name) return true;
        return false;
    }

private:
    lua::Registry& m_r;
    std::string m_name;
    const lua::detail::ClassInfo* m_class = nullptr;
};

engine::Component* FirstOn(const engine::SceneObject& o, const ComponentQuery& q) {
    for (auto& c : o.Components())
        if (q.Matches(*c)) return c.get();
    return nullptr;
}

void CollectOn(const engine::SceneObject& o, const ComponentQuery& q,
               std::vector<engine::Component*>& out) {
    for (auto& c : o.Components())
        if (q.Matches(*c)) out.push_back(c.get());
}

// Depth first, this object first; inactive objects (and their subtrees) only when asked.
void CollectInChildren(const engine::SceneObject& o, const ComponentQuery& q, bool includeInactive,
                       std::vector<engine::Component*>& out) {
    if (!includeInactive && !o.ActiveInHierarchy()) return;
    CollectOn(o, q, out);
    for (engine::Transform* child : o.GetTransform().Children())
        CollectInChildren(child->GetSceneObject(), q, includeInactive, out);
}

engine::Component* AddByName(engine::SceneObject& o, const std::string& qualified) {
    const std::size_t dot = qualified.rfind('.');
    if (dot == std::string::npos)
        throw Error("AddComponent: \"" + qualified + "\" is not a \"Module.Type\" name");
    return Util::AddComponent(&o, qualified.substr(0, dot), qualified.substr(dot + 1));
}

// Both lookups (by text, by class table) for a class whose objects lead to a scene object.
template <class C, class ToObject>
void AddComponentLookups(lua::ClassBuilder<C>& b, lua::Registry& r, ToObject object) {
    lua::Registry* reg = &r;
    b.Function("GetComponent",
               [reg, object](const C& self, const std::string& name) {
                   return FirstOn(object(self), ComponentQuery(*reg, name));
               })
        .Function("GetComponent",
                  [reg, object](const C& self, const lua::TableRef& cls) {
                      return FirstOn(object(self), ComponentQuery(*reg, cls));
                  })
        .Function("GetComponents",
                  [reg, object](const C& self, const std::string& name) {
                      std::vector<engine::Component*> out;
                      CollectOn(object(self), ComponentQuery(*reg, name), out);
                      return ObjectArray(reg->L(), out);
                  })
        .Function("GetComponents",
                  [reg, object](const C& self, const lua::TableRef& cls) {
                      std::vector<engine::Component*> out;
                      CollectOn(object(self), ComponentQuery(*reg, cls), out);
                      return ObjectArray(reg->L(), out);
                  })
        .Function(
            "GetComponentsInChildren",
            [reg, object](const C& self, const std::string& name, bool includeInactive) {
                std::vector<engine::Component*> out;
                CollectInChildren(object(self), ComponentQuery(*reg, name), includeInactive, out);
                return ObjectArray(reg->L(), out);
            },
            lua::Defaults(false))
        .Function(
            "GetComponentsInChildren",
            [reg, object](const C& self, const lua::TableRef& cls, bool includeInactive) {
                std::vector<engine::Component*> out;
                CollectInChildren(object(self), ComponentQuery(*reg, cls), includeInactive, out);
                return ObjectArray(reg->L(), out);
            },
            lua::Defaults(false))
        .Function("AddComponent",
                  [object](C& self, const std::string& qualified) {
                      return AddByName(const_cast<engine::SceneObject&>(object(self)), qualified);
                  })
        .Function("Destroy", [](C& self) { engine::World::Current().Destroy(self); });
}

}  // namespace

// Engine objects are not copyable: functions that return one by reference are bound through
// lambdas returning its address, which the layer pushes as a tracked engine object.
void BindEngineObjects(lua::Registry& r) {
    using engine::Behaviour;
    using engine::Component;
    using engine::Object;
    using engine::SceneObject;
    using engine::Transform;

    lua::ClassBuilder<Object>(r, "Engine", "Object")
        .Function("Name", &Object::Name)
        .Function("SetName", &Object::SetName)
        // The state check is the one call that takes a destroyed object.
        .Function("IsAlive", [](engine::Handle<Object> o) { return static_cast<bool>(o); })
        .Function("InstanceId", &Object::InstanceId);

    auto sceneObjectOf = [](const Component& c) -> const SceneObject& {
        return c.GetSceneObject();
    };
    lua::ClassBuilder<Component> component(r, "Engine", "Component");
    component
        .Base<Object>()
        // A component is named after its scene object.
        .Function("Name", [](const Component& c) { return c.GetSceneObject().Name(); })
        .Function("GetSceneObject", [](const Component& c) { return &c.GetSceneObject(); })
        .Function("GetTransform", [](const Component& c) { return &c.GetTransform(); })
        .Function("TypeName", &Component::TypeName);
    AddComponentLookups(component, r, sceneObjectOf);

    lua::ClassBuilder<Transform>(r, "Engine", "Transform")
        .Base<Component>()
        .Function("Parent", &Transform::Parent)
        .Function("ChildCount", &Transform::ChildCount)
        .Function("GetChild", &Transform::GetChild)
        .Function("GetSiblingIndex", &Transform::GetSiblingIndex)
        .Function("SetSiblingIndex", &Transform::SetSiblingIndex)
        .Function("Root", [](Transform& t) { return &t.Root(); })
        .Function("SetParent", &Transform::SetParent, lua::Defaults(true))
        .Function("Find", &Transform::Find)
        .Function("IsChildOf", &Transform::IsChildOf)
        .Function("LocalPosition", &Transform::LocalPosition)
        .Function("SetLocalPosition", &Transform::SetLocalPosition)
        .Function("LocalRotation", &Transform::LocalRotation)
        .Function("SetLocalRotation", &Transform::SetLocalRotation)
        .Function("LocalEulerAngles", &Transform::LocalEulerAngles)
        .Function("SetLocalEulerAngles", &Transform::SetLocalEulerAngles)
        .Function("LocalScale", &Transform::LocalScale)
        .Function("SetLocalScale", &Transform::SetLocalScale)
        .Function("Position", &Transform::Position)
        .Function("SetPosition", &Transform::SetPosition)
        .Function("Rotation", &Transform::Rotation)
        .Function("SetRotation", &Transform::SetRotation)
        .Function("EulerAngles", &Transform::EulerAngles)
        .Function("LossyScale", &Transform::LossyScale)
        .Function("TransformPoint", &Transform::TransformPoint)
        .Function("InverseTransformPoint", &Transform::InverseTransformPoint)
        .Function("TransformDirection", &Transform::TransformDirection)
        .Function("Translate",
                  static_cast<void (Transform::*)(const engine::Vector3&)>(&Transform::Translate))
        .Function("Translate",
                  static_cast<void (Transform::*)(const engine::Vector3&, engine::Space)>(
                      &Transform::Translate));

    // The switch every behaviour has, apart from the callbacks the behaviour component adds.
    lua::ClassBuilder<engine::EnableableComponent>(r, "Engine", "Behaviour")
        .Base<Component>()
        .Function("Enabled", &engine::EnableableComponent::Enabled)
        .Function("SetEnabled", &engine::EnableableComponent::SetEnabled)
        .Function("IsActiveAndEnabled", &engine::EnableableComponent::IsActiveAndEnabled);

    lua::ClassBuilder<Behaviour>(r, "Engine", "BehaviourComponent")
        .Base<engine::EnableableComponent>()
        .Function("InvokeRepeating", &Behaviour::InvokeRepeating)
        .Function("Invoke", &Behaviour::Invoke)
        .Function("CancelInvoke",
                  static_cast<void (Behaviour::*)(const std::string&)>(&Behaviour::CancelInvoke))
        .Function("CancelInvoke", static_cast<void (Behaviour::*)()>(&Behaviour::CancelInvoke))
        .Function("IsInvoking", &Behaviour::IsInvoking)
        .Function("StopAllTasks", &Behaviour::StopAllTasks);

    lua::ClassBuilder<SceneObject> sceneObject(r, "Engine", "SceneObject");
    AddComponentLookups(sceneObject, r,
                        [](const SceneObject& o) -> const SceneObject& { return o; });
    sceneObject.Base<Object>()
        .Static("Create", [](std::string name) { return &SceneObject::Create(std::move(name)); })
        .Static("Find", &SceneObject::Find)
        .Static("FindIncludingInactive", &SceneObject::FindIncludingInactive)
        .Function("GetTransform", [](const SceneObject& o) { return &o.GetTransform(); })
        .Function("ActiveSelf", &SceneObject::ActiveSelf)
        .Function("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
        .Function("SetActive", &SceneObject::SetActive)
        .Function("SendMessage", &SceneObject::SendMessage)
        .Function("KeptAcrossLoads", &SceneObject::KeptAcrossLoads)
        // A deep copy (named "<name>(Clone)") under `parent`, or a root without one.
        .Function(
            "Instantiate",
            [](SceneObject& o, Transform* parent) {
                return GResources::InstantiateGame(&o, parent);
            },
            lua::Defaults(static_cast<Transform*>(nullptr)));
}

}  // namespace Orvex::bind
