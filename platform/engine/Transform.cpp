/*
 * Edits the parent and child links of the hierarchy and converts between local and world space by
 * recursing up the parent chain. Only local values are stored as truth, so the world setters
 * convert through the parent first and then call Moved, which marks the cached frames below stale.
 * WorldFrame rebuilds such a frame on the next read. SetParent and SetSiblingIndex also advance
 * the world's hierarchy generation.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace engine {

Transform& Component::GetTransform() const {
    return m_sceneObject->GetTransform();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) return -1;
    auto& s = m_parent->m_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    // Erasing first makes `index` the final position: in [A, B, C], moving A to 2 leaves [B, C]
    // and then gives [B, C, A]. An index of 5 is clamped to 2.
    s.erase(std::find(s.begin(), s.end(), this));
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    ++GetSceneObject().GetWorld().m_hierarchyGeneration;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!m_parent) return;
    std::erase(m_parent->m_children, this);
    m_parent = nullptr;
    Moved();
}

void Transform::MarkMoved() {
    // Set before the descent; children go through Moved, so a subtree that is already stale is
    // skipped.
    m_worldStale = true;
    for (Transform* child : m_children) child->Moved();
}

const Transform::Frame& Transform::WorldFrame() const {
    if (!m_worldStale) return m_world;
    // The parents first: a fresh frame is never below a stale one, which lets Moved stop early.
    if (m_parent) m_parent->WorldFrame();
    // The same arithmetic as TransformPoint, to the bit: what is drawn from the kept frame is
    // what was drawn from the walk.
    m_world.origin = TransformPoint({0, 0, 0});
    // A point, not a direction: at position (5, 0, 0) with scale 2 and no parent it is (7, 0, 0),
    // so subtract the origin to get the axis.
    m_world.unitX = TransformPoint({1, 0, 0});
    m_world.unitY = TransformPoint({0, 1, 0});
    static std::uint64_t versions = 0;  // main thread, as every scene change
    m_worldVersion = ++versions;
    m_worldStale = false;
    return m_world;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would
    // make the walks up the parents endless.
    if (parent && parent->IsChildOf(*this)) return;
    // Read before detaching, because these values derive from the old parent chain.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    DetachFromParent();
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(this);
        // A fresh frame must not sit below a parent that may be stale, or later moves above would
        // stop early and miss it.
        Moved();
    }
    ++GetSceneObject().GetWorld().m_hierarchyGeneration;
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 4 under a parent scale of 2 gives local 2; an axis the parent flattens to 0
        // gets 0 instead of a division by zero.
        Vector3 ps = m_parent ? m_parent->LossyScale() : Vector3::One();
        SetLocalScale({ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0});
    }
    GetSceneObject().OnParentChanged();
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        // The first child with the name wins at each level, without backtracking to a later
        // namesake.
        for (Transform* child : current->m_children) {
            if (child->GetSceneObject().Name() == name) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    // An empty path never leaves this transform and yields null.
    return current == this ? nullptr : const_cast<Transform*>(current);
}

Vector3 Transform::Position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Moved();
}

Quaternion Transform::Rotation() const {
    return m_parent ? m_parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    m_localRotation = m_parent ? m_parent->Rotation().Inverse() * world : world;
    Moved();
}

Vector3 Transform::LossyScale() const {
    return m_parent ? Vector3::Scale(m_parent->LossyScale(), m_localScale) : m_localScale;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = m_localPosition + m_localRotation * Vector3::Scale(m_localScale, local);
    return m_parent ? m_parent->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    // Undoes TransformPoint in reverse: ancestors first, then translation, rotation and scale. An
    // axis scaled by 0 cannot be recovered and comes back as 0.
    Vector3 p = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Vector3 unrotated = m_localRotation.Inverse() * (p - m_localPosition);
    return {m_localScale.x != 0 ? unrotated.x / m_localScale.x : 0,
            m_localScale.y != 0 ? unrotated.y / m_localScale.y : 0,
            m_localScale.z != 0 ? unrotated.z / m_localScale.z : 0};
}

}  // namespace engine
