/*
 * Edits a UTF-8 string at a caret counted in characters, turning character positions into byte
 * offsets just before inserting or erasing. Typed text and keys have an effect only while the
 * field is selected. An edit that alters the value ends in Changed, which refreshes the label
 * before the callbacks run. The caret has to stay between 0 and the character count, so it is
 * updated before Changed.
 */
#include "platform/ui/InputField.h"

#include <utility>

#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

namespace ui {

InputField* InputField::current = nullptr;

namespace {

// The byte offset of character `n` (clamped to the end).
std::size_t ByteOf(const std::string& text, int n) {
    const auto starts = CharacterStarts(text);
    const std::size_t i = static_cast<std::size_t>(n < 0 ? 0 : n);
    return i < starts.size() ? starts[i] : text.size();
}

// A limit of 0 or less leaves the text whole. With limit 2, "éab" (4 bytes) is cut at byte 3,
// giving "éa".
std::string Cut(std::string text, int limit) {
    if (limit > 0 && CharacterCount(text) > static_cast<std::size_t>(limit))
        text.resize(ByteOf(text, limit));
    return text;
}

}  // namespace

Label* InputField::label() const {
    if (labelPath.empty()) return GetSceneObject().GetComponent<Label>();
    engine::Transform* t = GetTransform().Find(labelPath);
    return t ? t->GetSceneObject().GetComponent<Label>() : nullptr;
}

void InputField::SetValue(std::string text) {
    text = Cut(std::move(text), characterLimit);
    m_caret = static_cast<int>(CharacterCount(text));
    // The caret has already moved, so setting an equal text still sends it to the end, but without
    // onChange.
    if (text == m_value) return;
    m_value = std::move(text);
    Changed();
}

void InputField::Changed() {
    UpdateLabel();
    // Saved and put back because a callback may change another field, which sets current in turn.
    InputField* previous = current;
    current = this;
    onChange.Invoke();
    current = previous;
}

void InputField::UpdateLabel() const {
    if (Label* l = label()) l->SetText(m_value.empty() && !m_selected ? defaultText : m_value);
}

void InputField::OnSelect(bool selected) {
    m_selected = selected;
    if (selected) m_caret = static_cast<int>(CharacterCount(m_value));
    UpdateLabel();
}

void InputField::OnTextInput(const std::string& text) {
    if (!m_selected || text.empty()) return;
    std::string insert = text;
    if (characterLimit > 0) {
        // With limit 5 and 3 characters present, room is 2 and typing "abc" inserts "ab". A full
        // field must return here, since Cut would take a room of 0 as no limit.
        const int room = characterLimit - static_cast<int>(CharacterCount(m_value));
        if (room <= 0) return;
        insert = Cut(std::move(insert), room);
    }
    m_value.insert(ByteOf(m_value, m_caret), insert);
    m_caret += static_cast<int>(CharacterCount(insert));
    Changed();
}

void InputField::OnKey(int key) {
    if (!m_selected) return;
    const int length = static_cast<int>(CharacterCount(m_value));
    switch (key) {
        case engine::KeyCode::Backspace:
            if (m_caret == 0) return;
            // Removes the whole character before the caret: in "aé" with the caret at 2, the
            // offsets are 1 and 3, so two bytes go.
            m_value.erase(ByteOf(m_value, m_caret - 1),
                          ByteOf(m_value, m_caret) - ByteOf(m_value, m_caret - 1));
            --m_caret;
            Changed();
            break;
        case engine::KeyCode::Delete:
            if (m_caret >= length) return;
            m_value.erase(ByteOf(m_value, m_caret),
                          ByteOf(m_value, m_caret + 1) - ByteOf(m_value, m_caret));
            Changed();
            break;
        case engine::KeyCode::LeftArrow:
            m_caret = m_caret > 0 ? m_caret - 1 : 0;
            break;
        case engine::KeyCode::RightArrow:
            m_caret = m_caret < length ? m_caret + 1 : length;
            break;
        case engine::KeyCode::Home:
            m_caret = 0;
            break;
        case engine::KeyCode::End:
            m_caret = length;
            break;
        default:
            break;
    }
}

void InputField::OnSubmit() {
    InputField* previous = current;
    current = this;
    onSubmit.Invoke();
    current = previous;
}

void InputField::CopyFrom(const InputField& other) {
    // Value and caret are copied together, so the caret stays valid for the value. onChange is not
    // called, and the selection stays this field's own.
    m_value = other.m_value;
    m_caret = other.m_caret;
    defaultText = other.defaultText;
    characterLimit = other.characterLimit;
    labelPath = other.labelPath;
}

}  // namespace ui
