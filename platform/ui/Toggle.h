#pragma once
// A toggle (check box or radio button): a value switched by clicks. Toggles that share a group
// number other than 0 are exclusive: switching one on switches the others of its group off, and
// a click on the one that is on leaves it on unless optionCanBeNone. An optional checkmark widget
// (a path below the toggle) is shown while the value is on.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/EventHandler.h"

namespace ui {

class Widget;

class Toggle : public engine::Behaviour, public EventHandler {
public:
    ~Toggle() override;

    bool value() const { return m_value; }
    // Changes the value; on a change, calls the change callbacks (current is this toggle
    // meanwhile) and switches the rest of the group off.
    void Set(bool state);

    int group = 0;
    bool optionCanBeNone = false;
    std::string checkmarkPath;

    CallbackList<> onChange;
    // The toggle whose change callbacks are running, or null.
    static Toggle* current;

    // The toggle of the group that is on, or null.
    static Toggle* GetActiveToggle(int group);

    void OnClick() override;

    void CopyFrom(const Toggle& other);

    const char* TypeName() const override { return "Toggle"; }

protected:
    void Awake() override;
    void Start() override { ShowCheckmark(); }

private:
    void ShowCheckmark() const;
    bool m_value = false;
};

}  // namespace ui
