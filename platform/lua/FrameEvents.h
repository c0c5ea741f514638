#pragma once
// The host's side of the scripts' frame events and coroutine scheduler. Each frame the host
// calls Update, LateUpdate, FixedUpdate (once per fixed step) and EndOfFrame; they raise
// "UpdateBeat", "LateUpdateBeat" and "FixedUpdateBeat" and resume the coroutines whose waits are
// over. Time comes only from the arguments. Errors of listeners and coroutines are logged by the
// script library; an error escaping it is logged here and the frame goes on. Calls after the
// runtime was closed do nothing. Main thread only.

#include "platform/lua/Ref.h"

namespace lua {

class State;

class FrameEvents {
public:
    explicit FrameEvents(State& state);

    // Raises UpdateBeat with (deltaTime, unscaledDeltaTime), then advances coroutine.wait by
    // deltaTime and resumes the waits that are over (wait, step, waitfor).
    void Update(double deltaTime, double unscaledDeltaTime);
    // Raises LateUpdateBeat.
    void LateUpdate();
    // Raises FixedUpdateBeat with (fixedDeltaTime) and resumes coroutine.waitforfixedupdate.
    void FixedUpdate(double fixedDeltaTime);
    // Resumes coroutine.waitforendofframe.
    void EndOfFrame();

private:
    void Raise(const FunctionRef& hook, std::initializer_list<Value> args);

    FunctionRef m_update;
    FunctionRef m_lateUpdate;
    FunctionRef m_fixedUpdate;
    FunctionRef m_endOfFrame;
};

}  // namespace lua
