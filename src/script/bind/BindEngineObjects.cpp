/*
 * Registers the engine's object classes with the script runtime under the module "Engine". Each
 * class after Object names its direct base, so the chain Object, Component, Transform or Behaviour
 * mirrors the C++ one, with SceneObject directly under Object. Bases are registered ahead of the
 * classes that name them, an order to keep when adding one. Methods that can be bound as they are
 * go in as member pointers; lambdas and casts appear where a reference is returned or an overload
 * must be chosen.
 */
#include "platform/engine/Behaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "src/script/bind/BindAll.h"

namespace Orvex::bind {

// Engine objects are not copyable: functions that return one by reference are bound through
// lambdas returning its address, which the layer pushes as a tracked engine object.
void BindEngineObjects(lua::Registry& r) {
    using engine::Behaviour;
    using engine::Component;
    using engine::Object;
    using engine::SceneObject;
    using engine::Transform;

    // The root of the chain: Name, IsAlive and the rest are bound here once and are not repeated
    // on the derived classes.
    lua::ClassBuilder<Object>(r, "Engine", "Object")
        .Function("Name", &Object::Name)
        .Function("SetName", &Object::SetName)
        .Function("IsAlive", &Object::IsAlive)
        .Function("InstanceId", &Object::InstanceId);

    // Both getters return references in C++, so the lambdas hand out addresses. The component
    // itself stays owned by the engine; a script only receives a pointer to it.
    lua::ClassBuilder<Component>(r, "Engine", "Component")
        .Base<Object>()
        .Function("GetSceneObject", [](const Component& c) { return &c.GetSceneObject(); })
        .Function("GetTransform", [](const Component& c) { return &c.GetTransform(); })
        .Function("TypeName", &Component::TypeName);

    // SetParent's last argument defaults to true, so a script call with just the parent acts as
    // SetParent(parent, true). Parent and GetChild are bound directly, unlike Root, which returns
    // a reference. World EulerAngles and LossyScale have no setter here; a script changes them
    // through the rotation setters or SetLocalScale.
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
        .Function("Translate", &Transform::Translate);

    // CancelInvoke is overloaded, so its plain address would be ambiguous and each cast picks one
    // form. Both are registered under one name: a script passes a method name for the first form
    // and nothing for the second.
    lua::ClassBuilder<Behaviour>(r, "Engine", "Behaviour")
        .Base<Component>()
        .Function("Enabled", &Behaviour::Enabled)
        .Function("SetEnabled", &Behaviour::SetEnabled)
        .Function("IsActiveAndEnabled", &Behaviour::IsActiveAndEnabled)
        .Function("InvokeRepeating", &Behaviour::InvokeRepeating)
        .Function("Invoke", &Behaviour::Invoke)
        .Function("CancelInvoke",
                  static_cast<void (Behaviour::*)(const std::string&)>(&Behaviour::CancelInvoke))
        .Function("CancelInvoke", static_cast<void (Behaviour::*)()>(&Behaviour::CancelInvoke))
        .Function("IsInvoking", &Behaviour::IsInvoking)
        .Function("StopAllTasks", &Behaviour::StopAllTasks);

    // Static entries are called on the class, the others on an object. Create takes its name by
    // value and moves it on, then returns the new object's address, because the engine hands back
    // a reference that cannot be copied into the script.
    lua::ClassBuilder<SceneObject>(r, "Engine", "SceneObject")
        .Base<Object>()
        .Static("Create", [](std::string name) { return &SceneObject::Create(std::move(name)); })
        .Static("Find", &SceneObject::Find)
        .Static("FindIncludingInactive", &SceneObject::FindIncludingInactive)
        .Function("GetTransform", [](const SceneObject& o) { return &o.GetTransform(); })
        .Function("ActiveSelf", &SceneObject::ActiveSelf)
        .Function("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
        .Function("SetActive", &SceneObject::SetActive)
        .Function("SendMessage", &SceneObject::SendMessage)
        .Function("KeptAcrossLoads", &SceneObject::KeptAcrossLoads);
}

}  // namespace Orvex::bind
