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

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class World;
    SceneObject* m_sceneObject = nullptr;
    bool m_destroyPending = false;
};

}  // namespace engine
