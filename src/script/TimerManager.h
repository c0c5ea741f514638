#pragma once
// Calls TimerUpdate() on each live timer entry once per interval. Main thread only.

#include <memory>
#include <vector>

#include "src/core/Manager.h"
#include "src/script/TimerInfo.h"

namespace Orvex {

class TimerManager : public Manager {
public:
    float Interval() const { return interval; }
    void SetInterval(float value) { interval = value; }

    // Runs Run() at once and then every `value` seconds, replacing an earlier repeat.
    void StartTimer(float value);
    void StopTimer();

    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    // One timer step: updates every entry that is neither stopped nor marked for removal, then
    // removes the marked ones. An entry whose target is gone (or is no timer behaviour) is
    // marked for removal; an error in one target is logged and the others still run.
    void Run();

    const std::vector<std::shared_ptr<TimerInfo>>& Objects() const { return objects; }
    const char* TypeName() const override { return "TimerManager"; }

protected:
    void Awake() override;
    void Start() override;

private:
    std::shared_ptr<TimerInfo>* Find(const std::shared_ptr<TimerInfo>& info);

    float interval = 0;
    std::vector<std::shared_ptr<TimerInfo>> objects;
};

}  // namespace Orvex
