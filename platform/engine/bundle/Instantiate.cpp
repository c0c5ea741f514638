#include "platform/engine/bundle/Instantiate.h"

#include <exception>
#include <variant>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

Vector3 ToVector(const TemplateFloat3& v) {
    return Vector3(v.x, v.y, v.z);
}

std::string QualifiedName(const ComponentTemplate& c) {
    return c.module.empty() ? c.type : c.module + "." + c.type;
}

// "LaunchPanel/slider": the object's names from the template's root down.
std::string PathOf(const SceneObject& object, const SceneObject& root) {
    // Walks up from the object and puts each parent's name in front. It stops at `root` even if
    // the tree was built under an existing parent, so the path holds names from the template
    // alone.
    std::string path = object.Name();
    for (const SceneObject* at = &object; at != &root;) {
        const Transform* parent = at->GetTransform().Parent();
        if (!parent) break;
        at = &parent->GetSceneObject();
        path = at->Name() + "/" + path;
    }
    return path;
}

void AddComponents(SceneObject& object, const SceneNode& node, const ComponentTypeRegistry& types,
                   const std::string& source, const SceneObject& root) {
    for (const ComponentTemplate& c : node.components) {
        const auto* entry = types.Find(c.module, c.type);
        if (!entry) {
            throw BundleError("unknown component type " + QualifiedName(c) + " in template " +
                              source);
        }
        void* component = entry->factory(&object);
        // Named members, not a structured binding: the lambda below captures the name, which
        // clang before 16 refuses for a binding.
        for (const auto& entryField : c.fields) {
            const std::string& field = entryField.first;
            const auto& value = entryField.second;
            if (!entry->setField) {
                throw BundleError("component type " + QualifiedName(c) + " takes no field " +
                                  field + " (template " + source + ")");
            }
            const auto where = [&] {
                return "field " + field + " of " + QualifiedName(c) + " on object " +
                       PathOf(object, root) + " in template " + source + ": ";
            };
            // A value the packer would refuse but an older package may hold: used clamped,
            // with a warning. A refused one reaches the setter, which says what is wrong.
            const FieldRule* rule = entry->FindField(field);
            FieldCheck check = rule ? CheckField(*rule, value, field) : CheckText(value, field);
            // Every instance of a template repeats its faults: one line for them all, counted.
            if (check.result == FieldCheck::Result::Clamped) {
                const std::string line = where() + check.reason + "; " + check.used;
                Log::WarningThrottled(Log::Key("a template field out of range", line), line);
            }
            try {
                entry->setField(component, field,
                                check.result == FieldCheck::Result::Refused ? value : check.value);
            } catch (const std::exception& e) {
                throw BundleError(where() + e.what());
            }
        }
    }
}

// Each builder records the first object it creates in `first`, so that a failure further down
// can take the whole half-built tree away. Objects stay inactive while they are filled in, so
// that no behaviour is enabled before its subtree is complete; the own flag is set last.
SceneObject& Build(const SceneNode& node, const ComponentTypeRegistry& types,
                   const std::string& source, Transform* parent, SceneObject*& first) {
    SceneObject& object = SceneObject::Create(node.name);
    // Holds for the root call alone, because the recursion passes the same reference on. `first`
    // thus stays the root of the new tree, which also serves as the end point for paths in error
    // messages.
    if (!first) first = &object;
    object.SetActive(false);
    Transform& t = object.GetTransform();
    // Attached before the local values are set, so those values are the last to apply and are
    // relative to this parent.
    if (parent) t.SetParent(parent, false);
    t.SetLocalPosition(ToVector(node.localPosition));
    t.SetLocalEulerAngles(ToVector(node.localEulerDegrees));
    t.SetLocalScale(ToVector(node.localScale));
    AddComponents(object, node, types, source, *first);
    for (const SceneNode& child : node.children) Build(child, types, source, &t, first);
    object.SetActive(node.active);
    return object;
}

SceneObject& Copy(const SceneObject& original, const ComponentTypeRegistry& types,
                  Transform* parent, SceneObject*& first) {
    SceneObject& copy = SceneObject::Create(original.Name());
    if (!first) first = &copy;
    copy.SetActive(false);
    Transform& t = copy.GetTransform();
    if (parent) t.SetParent(parent, false);
    const Transform& from = original.GetTransform();
    t.SetLocalPosition(from.LocalPosition());
    t.SetLocalRotation(from.LocalRotation());
    t.SetLocalScale(from.LocalScale());
    for (const auto& component : original.Components()) {
        // The new object already has its own transform, filled in above, so the original's is
        // skipped, as are components no longer alive.
        if (!component->IsAlive() || dynamic_cast<const Transform*>(component.get())) continue;
        // A live component supplies just its type name, so a bare name registered by several
        // modules finds no entry and fails here like an unknown one.
        const auto* entry = types.FindByTypeName(component->TypeName());
        if (!entry) {
            throw BundleError(std::string("unknown component type ") + component->TypeName() +
                              " on " + original.Name());
        }
        void* made = entry->factory(&copy);
        // Converted to Component before it becomes an opaque pointer, because the copier casts it
        // back to exactly that type; the address of a derived object may differ from that of its
        // Component base. Without a copier the component stays as the factory made it.
        if (entry->copy) entry->copy(static_cast<const Component*>(component.get()), made);
    }
    for (Transform* child : from.Children()) Copy(child->GetSceneObject(), types, &t, first);
    copy.SetActive(original.ActiveSelf());
    return copy;
}

// Runs a builder and undoes it on failure. If the third object of a tree fails, `first` still
// refers to the root, so one DestroyImmediate removes what was built. If creating the root itself
// threw, `first` is null and there is nothing to remove. The original exception is passed on
// either way.
template <class BuildFn>
SceneObject& Guarded(BuildFn&& build) {
    SceneObject* first = nullptr;
    try {
        return build(first);
    } catch (...) {
        if (first) World::Current().DestroyImmediate(*first);
        throw;
    }
}

}  // namespace

SceneObject& Instantiate(const SceneTemplate& sceneTemplate, const ComponentTypeRegistry& types,
                         const std::string& source, Transform* parent) {
    return Guarded([&](SceneObject*& first) -> SceneObject& {
        return Build(sceneTemplate.Root(), types, source, parent, first);
    });
}

SceneObject& Instantiate(const SceneTemplateAsset& asset, const ComponentTypeRegistry& types,
                         Transform* parent) {
    return Instantiate(asset.Template(), types, asset.Name(), parent);
}

SceneObject& Instantiate(const SceneObject& original, const ComponentTypeRegistry& types,
                         Transform* parent) {
    return Guarded(
        [&](SceneObject*& first) -> SceneObject& { return Copy(original, types, parent, first); });
}

// Instantiate does not call this; a copy keeps the original's name until a caller renames it. The
// suffix is appended without a check, so "Panel(Clone)" becomes "Panel(Clone)(Clone)".
std::string CloneName(const std::string& name) {
    return name + "(Clone)";
}

}  // namespace engine
