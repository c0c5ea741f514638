#pragma once
// The typewriter effect: reveals the text of the label on its object character by character
// (charsPerSecond, UTF-8 characters), after which it calls its finished callbacks once. It takes
// the label's text when it starts (or restarts); Finish shows the whole text at once.

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/ui/Callbacks.h"

namespace ui {

class Typewriter : public engine::Behaviour {
public:
    float charsPerSecond = 20;
    CallbackList<> onFinished;

    // Starts over from no character, with the label's current full text.
    void ResetToBeginning();
    // Shows the whole text now and, if it was running, calls the finished callbacks.
    void Finish();
    // True while characters are still to come.
    bool isActive() const { return m_active; }

    void CopyFrom(const Typewriter& other) { charsPerSecond = other.charsPerSecond; }

    const char* TypeName() const override { return "TypewriterEffect"; }

protected:
    void Start() override;
    void Update() override;

private:
    void Show(std::size_t characters);
    std::string m_fullText;
    std::size_t m_total = 0;
    double m_elapsed = 0;
    bool m_active = false;
    bool m_started = false;
};

}  // namespace ui
