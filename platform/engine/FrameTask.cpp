/*
 * Links nested tasks to their parents and builds the waits that the scheduler reads. Awaiting a
 * task jumps straight into it, and its end jumps back to the parent.
 */
#include "platform/engine/FrameTask.h"

#include "platform/engine/World.h"

namespace engine {

std::coroutine_handle<> FrameTask::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    p.finished = true;
    if (p.parent) {
        // Unlinked before the parent resumes, because the parent may then destroy this coroutine's
        // frame.
        p.parent.promise().child = {};
        return p.parent;
    }
    // A top-level task returns control to whoever resumed it.
    return std::noop_coroutine();
}

std::coroutine_handle<> FrameTask::Awaiter::await_suspend(Handle parent) noexcept {
    parent.promise().child = child;
    // The parent now waits on the child alone, so its earlier wait is cleared.
    parent.promise().wait = {};
    child.promise().parent = parent;
    return child;  // a nested task's first step runs at once
}

void FrameTask::Awaiter::await_resume() {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

UntilAwaiter UntilDoneSince(long long startedFrame, std::function<bool()> isDone) {
    // Started in frame 7: not checked at once in frame 7, but checked at once from frame 8.
    return {std::move(isDone), World::Current().FrameCount() > startedFrame};
}

WaitAwaiter NextFrame() {
    return {TaskWait{WaitKind::NextFrame, World::Current().FrameCount() + 1, 0, {}}};
}

WaitAwaiter EndOfFrame() {
    World& world = World::Current();
    // Asked for during the end-of-frame step itself, it means the end of the next frame.
    long long frame = world.FrameCount() + (world.InEndOfFrame() ? 1 : 0);
    return {TaskWait{WaitKind::EndOfFrame, frame, 0, {}}};
}

WaitAwaiter FixedStep() {
    return {TaskWait{WaitKind::FixedStep, World::Current().FixedStepCount() + 1, 0, {}}};
}

WaitAwaiter WaitSeconds(double seconds) {
    return {TaskWait{WaitKind::Seconds, 0, World::Current().GetTime().time + seconds, {}}};
}

}  // namespace engine
