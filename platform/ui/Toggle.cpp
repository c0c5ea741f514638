/*
 * Keeps a list of toggles from Awake to destruction and uses it to make groups exclusive. Clicks
 * pass through OnClick to Set, which updates the value and checkmark, then the group, then the
 * listeners.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Widget.h"

namespace ui {

Toggle* Toggle::current = nullptr;

namespace {

std::vector<Toggle*>& AllToggles() {
    static std::vector<Toggle*> all;
    return all;
}

}  // namespace

void Toggle::Awake() {
    AllToggles().push_back(this);
}

Toggle::~Toggle() {
    auto& all = AllToggles();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Toggle* Toggle::GetActiveToggle(int groupNumber) {
    if (groupNumber == 0) return nullptr;
    for (Toggle* t : AllToggles())
        if (t->IsAlive() && t->group == groupNumber && t->m_value) return t;
    return nullptr;
}

void Toggle::Set(bool state) {
    if (state == m_value) return;
    m_value = state;
    ShowCheckmark();
    if (state && group != 0) {
        // Walks a copy, because the callbacks run by Set can create toggles and so grow the list.
        // The nested calls pass false and go no further into the group.
        for (Toggle* other : std::vector<Toggle*>(AllToggles()))
            if (other != this && other->IsAlive() && other->group == group) other->Set(false);
    }
    // Saved and restored because a callback may set another toggle, which makes that one current
    // for a while.
    Toggle* previous = current;
    current = this;
    onChange.Invoke();
    current = previous;
}

void Toggle::OnClick() {
    if (!IsActiveAndEnabled()) return;
    if (m_value && group != 0 && !optionCanBeNone) return;
    Set(!m_value);
}

void Toggle::ShowCheckmark() const {
    if (checkmarkPath.empty()) return;
    if (engine::Transform* t = GetTransform().Find(checkmarkPath))
        if (auto* mark = t->GetSceneObject().GetComponent<Widget>())
            mark->SetAlpha(m_value ? 1 : 0);
}

// Copies the value directly: no callbacks run, the checkmark is not refreshed and the group is not
// made exclusive.
void Toggle::CopyFrom(const Toggle& other) {
    m_value = other.m_value;
    group = other.group;
    optionCanBeNone = other.optionCanBeNone;
    checkmarkPath = other.checkmarkPath;
}

}  // namespace ui
