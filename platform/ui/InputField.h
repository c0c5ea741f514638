#pragma once
// A text input field: a value edited while the field is selected (pressing it selects it), shown
// by a label (a path below the field, or the label on the field's own object). Typed text goes
// in at the caret; Backspace and Delete remove around it; the arrows, Home and End move it;
// Return submits. characterLimit counts characters (UTF-8), 0 for none. While the value is empty
// and the field not selected, the label shows defaultText.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/EventHandler.h"

namespace ui {

class Label;

class InputField : public engine::Behaviour, public EventHandler {
public:
    const std::string& value() const { return m_value; }
    // Sets the text (cut to characterLimit); the caret goes to the end; calls onChange when the
    // value changed.
    void SetValue(std::string text);

    std::string defaultText;
    int characterLimit = 0;
    std::string labelPath;
    // Characters before the caret.
    int caretPosition() const { return m_caret; }
    bool isSelected() const { return m_selected; }

    CallbackList<> onChange;
    CallbackList<> onSubmit;
    // The field whose callbacks are running, or null.
    static InputField* current;

    Label* label() const;

    void OnSelect(bool selected) override;
    void OnTextInput(const std::string& text) override;
    void OnKey(int key) override;
    void OnSubmit() override;

    void CopyFrom(const InputField& other);

    const char* TypeName() const override { return "Input"; }

protected:
    void Start() override { UpdateLabel(); }

private:
    void Changed();
    void UpdateLabel() const;
    std::string m_value;
    int m_caret = 0;
    bool m_selected = false;
};

}  // namespace ui
