/*
 * Steps a list of shared timer entries from a repeating invoke of Run, which Start sets going.
 * Adding appends an entry, while removing and stopping only set a flag on it. Run reads those
 * flags and is the one place that erases entries, in a second pass after the targets have run, so
 * a target may call back into the manager.
 */
#include "src/script/TimerManager.h"

#include <algorithm>
#include <exception>

#include "platform/engine/Log.h"
#include "platform/lua/Error.h"
#include "src/core/AppConst.h"
#include "src/script/ITimerBehaviour.h"

namespace Orvex {

void TimerManager::Awake() {
    // StartTimer and StopTimer name the method by this same string, so the three must stay in
    // step.
    RegisterMethod("Run", [this] { Run(); });
}

void TimerManager::Start() {
    StartTimer(static_cast<float>(AppConst::TimerInterval));
}

void TimerManager::StartTimer(float value) {
    interval = value;
    // A second start would otherwise double every run.
    CancelInvoke("Run");
    InvokeRepeating("Run", 0, value);
}

void TimerManager::StopTimer() {
    CancelInvoke("Run");
}

// Matches by shared pointer identity, not by class name. The result points into the vector, so it
// must not be kept across an add or an erase.
std::shared_ptr<TimerInfo>* TimerManager::Find(const std::shared_ptr<TimerInfo>& info) {
    auto it = std::find(objects.begin(), objects.end(), info);
    return it == objects.end() ? nullptr : &*it;
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && !Find(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto* e = Find(info)) (*e)->deleted = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto* e = Find(info)) (*e)->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto* e = Find(info)) (*e)->deleted = false;
}

void TimerManager::Run() {
    if (objects.empty()) return;
    // The size is read again on each turn, so an entry added by a target still runs in this step:
    // with two entries, one added by the first is reached at index 2.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Held by value: a target may add or remove entries while it runs.
        std::shared_ptr<TimerInfo> info = objects[i];
        if (info->deleted || info->stop) continue;
        auto* target = dynamic_cast<ITimerBehaviour*>(info->target.Get());
        if (!target) {
            engine::Log::Error("TimerManager: the target of timer \"" + info->className +
                               "\" is gone or is not a timer behaviour; the entry is removed");
            info->deleted = true;
            continue;
        }
        try {
            target->TimerUpdate();
        } catch (const std::exception& e) {
            // A timer runs every frame: one that keeps failing is counted, not written each time.
            const std::string line =
                "TimerManager: timer \"" + info->className + "\" failed: " + e.what();
            engine::Log::ErrorThrottled(engine::Log::Key(lua::kScriptErrorKind, line), line);
        }
        ++info->tick;
    }
    // Going backwards, an erase shifts only entries already checked: with 1 and 2 of three marked,
    // 2 goes first and 1 keeps its place.
    for (std::size_t i = objects.size(); i-- > 0;)
        if (objects[i]->deleted) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace Orvex
