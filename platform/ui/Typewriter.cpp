/*
 * Reveals a label's text by cutting a stored full copy at a character boundary that moves with
 * elapsed time. ResetToBeginning takes the copy, Update advances it and Finish ends the run.
 */
#include "platform/ui/Typewriter.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

namespace ui {

void Typewriter::Start() {
    if (!m_started) ResetToBeginning();
}

void Typewriter::ResetToBeginning() {
    m_started = true;
    Label* label = GetSceneObject().GetComponent<Label>();
    // While running, the label shows a part of the text: the whole one is ours.
    if (label && !m_active) m_fullText = label->text();
    m_total = CharacterCount(m_fullText);
    m_elapsed = 0;
    // Empty text never becomes active, so its finished callbacks do not run.
    m_active = m_total > 0;
    Show(0);
}

void Typewriter::Show(std::size_t characters) {
    if (Label* label = GetSceneObject().GetComponent<Label>()) {
        const auto starts = CharacterStarts(m_fullText);
        label->SetText(m_fullText.substr(0, starts[std::min(characters, starts.size() - 1)]));
    }
}

void Typewriter::Finish() {
    if (!m_active) return;
    // Cleared and shown in full before the callbacks, so one that restarts the effect reads the
    // whole text from the label.
    m_active = false;
    Show(m_total);
    onFinished.Invoke();
}

void Typewriter::Update() {
    if (!m_active) return;
    m_elapsed += engine::Time::deltaTime();
    // At 20 characters a second, 0.26 seconds give 5.2, so 5 are shown.
    const auto shown = static_cast<std::size_t>(std::floor(m_elapsed * charsPerSecond));
    if (shown >= m_total) {
        Finish();
        return;
    }
    Show(shown);
}

}  // namespace ui
