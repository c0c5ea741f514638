#pragma once
// Placement of a scene object in the hierarchy: a parent, ordered children, and a local
// position, rotation and scale relative to the parent. World values are derived on demand; the
// world frame (where the local origin and axes land) is kept until this transform or one above
// it changes, so that drawing what did not move costs no walk up the hierarchy.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

// The axes a movement is given in: the world's, or the transform's own (turned with it).
enum class Space { World = 0, Self = 1 };

class Transform final : public Component {
public:
    Transform* Parent() const { return m_parent; }
    const std::vector<Transform*>& Children() const { return m_children; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    // Position among the parent's children (or -1 for a root).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform& Root();

    // Reparents as the last child of `parent` (null makes it a root). With worldPositionStays
    // the world position, rotation and (as far as it can be expressed) scale are kept;
    // otherwise the local values are kept. Making an object its own descendant is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    // Finds a descendant by a path of child names separated by "/" ("a/b/c"); null if absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

    // SceneObject::ActiveSelf of the object this transform places.
    bool ObjectActiveSelf() const { return m_activeSelf; }

    const Vector3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p) {
        m_localPosition = p;
        Moved();
    }
    const Quaternion& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q) {
        m_localRotation = q;
        Moved();
    }
    Vector3 LocalEulerAngles() const { return m_localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) {
        m_localRotation = Quaternion::Euler(degrees);
        Moved();
    }
    const Vector3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s) {
        m_localScale = s;
        Moved();
    }

    // Where the local points (0, 0, 0), (1, 0, 0) and (0, 1, 0) lie in world space: exactly
    // what TransformPoint gives for them, kept until this transform or one above it changes.
    struct Frame {
        Vector3 origin, unitX, unitY;
    };
    const Frame& WorldFrame() const;
    // Changes whenever WorldFrame() may give something new (numbers unique across transforms), so
    // that a caller keeping what it derived from the frame knows when to derive it again.
    std::uint64_t WorldVersion() const {
        WorldFrame();
        return m_worldVersion;
    }

    Vector3 Position() const;
    void SetPosition(const Vector3& world);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    // The product of the scales up the hierarchy (exact without rotations between them).
    Vector3 LossyScale() const;

    // Between this transform's local space and world space.
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }

    // Moves by `delta` in the parent's space (the local position's).
    void Translate(const Vector3& delta) {
        m_localPosition += delta;
        Moved();
    }
    // Moves by `delta` along the world's axes or along this transform's own.
    void Translate(const Vector3& delta, Space relativeTo) {
        SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
    }

    const char* TypeName() const override { return "Transform"; }

private:
    friend class SceneObject;
    friend class World;
    Transform() = default;
    void DetachFromParent();
    // Marks the world frames of this transform and of everything below it stale. A stale one
    // is only ever below stale ones (WorldFrame() refreshes the parents first), so the walk stops
    // at the first that already is.
    void Moved() {
        if (!m_worldStale) MarkMoved();
    }
    void MarkMoved();

    // The scene object's own active flag lives here, first, beside the local position: a pass
    // over many children (culling a scrolled grid) then reads both from one cache line instead
    // of two objects apart in memory.
    bool m_activeSelf = true;
    Vector3 m_localPosition;
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::One();
    mutable bool m_worldStale = true;
    mutable std::uint64_t m_worldVersion = 0;
    mutable Frame m_world;
};

}  // namespace engine
