#include "src/script/LuaFrameDriver.h"

#include "platform/engine/Time.h"
#include "platform/lua/State.h"

namespace Orvex {

void LuaFrameDriver::Begin(lua::State& state) {
    m_events = std::make_unique<lua::FrameEvents>(state);
    m_state = &state;
    StartTask(Frames());
}

void LuaFrameDriver::Stop() {
    m_events.reset();
    m_state = nullptr;
    StopAllTasks();
}

bool LuaFrameDriver::Live() const {
    return m_events && m_state && m_state->IsOpen();
}

// The task phase of a frame comes after every behaviour's Update, so UpdateBeat listeners see
// this frame's state of every component.
engine::FrameTask LuaFrameDriver::Frames() {
    while (true) {
        co_await engine::NextFrame();
        if (!Live()) break;
        if (!IsActiveAndEnabled()) continue;
        m_events->Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
        co_await engine::EndOfFrame();
        if (!Live()) break;
        m_events->EndOfFrame();
    }
}

void LuaFrameDriver::LateUpdate() {
    if (Live()) m_events->LateUpdate();
}

void LuaFrameDriver::FixedUpdate() {
    if (Live()) m_events->FixedUpdate(engine::Time::fixedDeltaTime());
}

void LuaFrameDriver::OnDestroy() {
    m_events.reset();
}

}  // namespace Orvex
