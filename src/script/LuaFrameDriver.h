#pragma once
// The scripts' per-frame driver: added by LuaManager::InitStart to the host object. Each frame,
// once every behaviour's Update has run, it raises "UpdateBeat" (and moves the scripts'
// coroutine clocks on); in its LateUpdate it raises "LateUpdateBeat"; at each fixed step
// "FixedUpdateBeat"; at the end of the frame it resumes coroutine.waitforendofframe. It stops
// for good once its runtime is closed. Main thread only.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/lua/FrameEvents.h"

namespace lua {
class State;
}

namespace Orvex {

class LuaFrameDriver : public engine::Behaviour {
public:
    // Starts driving `state`'s frame events from the next frame on; `state` must be open and
    // outlive the driver or be closed after Stop(). Throws lua::Error when it is closed.
    void Begin(lua::State& state);
    // Stops raising events at once (the runtime is about to close).
    void Stop();
    bool Running() const { return m_events != nullptr; }

    const char* TypeName() const override { return "LuaFrameDriver"; }

protected:
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    engine::FrameTask Frames();
    bool Live() const;

    lua::State* m_state = nullptr;
    std::unique_ptr<lua::FrameEvents> m_events;
};

}  // namespace Orvex
