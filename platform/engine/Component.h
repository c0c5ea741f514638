#pragma once
// A component lives on exactly one scene object, which owns it. Components are created only
// through SceneObject::AddComponent and destroyed through World::Destroy / DestroyImmediate or
// with their object.

#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
public:
    ~Component() override = default;

    SceneObject& GetSceneObject() const { return *m_sceneObject; }
    Transform& GetTransform() const;

    // The registered type name of the component's class, for logs, scene templates and scripts.
    virtual const char* TypeName() const { return "Component"; }

    // A number a family of components gives its members in their constructor, so that a pass
    // over every component of many objects (the UI's draw, each frame) finds its own without a
    // cast. 0 for the rest; the families are listed with kFamily* below.
    unsigned char Family() const { return m_family; }

protected:
    Component() = default;
    void SetFamily(unsigned char family) { m_family = family; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* m_sceneObject = nullptr;
    bool m_destroyPending = false;
    unsigned char m_family = 0;
};

// Component families (Component::Family). Renderers belong to this layer; the UI toolkit's
// widgets and panels are named here so that no two families share a number.
inline constexpr unsigned char kFamilyRenderer = 1;
inline constexpr unsigned char kFamilyWidget = 2;
inline constexpr unsigned char kFamilyPanel = 3;

}  // namespace engine
