/*
 * Exposes TimerManager to scripts as Orvex.TimerManager with Manager as its base. Each function
 * goes straight to the member of the same name, while assigning Interval runs SetInterval, so a
 * script never writes a field directly.
 */
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/script/TimerManager.h"

namespace Orvex::bind {

void BindTimerManager(lua::Registry& r) {
    lua::ClassBuilder<TimerManager>(r, "Orvex", "TimerManager")
        .Base<::Manager>()
        .Function("StartTimer", &TimerManager::StartTimer)
        .Function("StopTimer", &TimerManager::StopTimer)
        .Function("AddTimerEvent", &TimerManager::AddTimerEvent)
        .Function("RemoveTimerEvent", &TimerManager::RemoveTimerEvent)
        .Function("StopTimerEvent", &TimerManager::StopTimerEvent)
        .Function("ResumeTimerEvent", &TimerManager::ResumeTimerEvent)
        .Property("Interval", &TimerManager::Interval, &TimerManager::SetInterval);
}

}  // namespace Orvex::bind
