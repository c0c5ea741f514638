#pragma once

#include "platform/engine/Behaviour.h"

namespace Orvex {

// The entry component of the start scene. Before its first frame it starts the application
// (the facade's start-up command creates every manager) and then the crash-report client.
// A start scene without "GameManager" or "GlobalGenerator" cannot start: that is reported as an
// error naming the object and the application quits with status 1.
class Main : public engine::Behaviour {
public:
    const char* TypeName() const override { return "Main"; }

protected:
    void Start() override;

private:
    void StartCrashReporter();
};

}  // namespace Orvex
