#pragma once

namespace Orvex {

// What a timer entry's target implements: called once per timer run.
class ITimerBehaviour {
public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

}  // namespace Orvex
