#pragma once
// Frame tasks: C++20 coroutines stepped by the frame loop. A task is started by a behaviour
// (Behaviour::StartTask), runs its first step at once, and from then on is resumed by the loop
// when what it waits for has come:
//
//   co_await engine::NextFrame();          the task phase of the next frame
//   co_await engine::EndOfFrame();         the end of the current frame
//   co_await engine::FixedStep();          after the next fixed step
//   co_await engine::WaitSeconds(1.5);     game time (scaled) has moved on by 1.5 s
//   co_await engine::Until(pred);          pred() is true (checked now, then once per frame)
//   co_await engine::UntilDone(op);        op.IsDone() is true (any asynchronous operation)
//   co_await engine::UntilDoneLater(op);   the same, first checked at the next frame
//   co_await engine::UntilDoneSince(op, f); the same, checked at once after frame f
//   co_await OtherTask();                  a nested task runs to its end (first step at once)
//
// A task ends with its host: when the behaviour is destroyed the coroutine frame is destroyed,
// so its locals' destructors run. An exception leaving a nested task is rethrown in the task
// that awaits it; one leaving a top-level task ends it and is logged as an error.

#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

class World;

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, Seconds, Until };

// What a suspended task waits for; read by the scheduler.
struct TaskWait {
    WaitKind kind = WaitKind::None;
    long long frame = 0;  // NextFrame: the frame after this one; EndOfFrame: this frame's end
    double until = 0;     // Seconds: the game time to reach
    std::function<bool()> predicate;
};

class FrameTask {
public:
    struct promise_type {
        TaskWait wait;
        std::coroutine_handle<promise_type> child;   // innermost nested task being awaited
        std::coroutine_handle<promise_type> parent;  // the task awaiting this one
        std::exception_ptr error;
        bool finished = false;

        FrameTask get_return_object() {
            return FrameTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    FrameTask() = default;
    explicit FrameTask(Handle h) : m_handle(h) {}
    FrameTask(FrameTask&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    FrameTask& operator=(FrameTask&& o) noexcept {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~FrameTask() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.promise().finished; }
    Handle Raw() const { return m_handle; }

    // Awaiting a task from another task runs it as a nested task.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.promise().finished; }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    Awaiter operator co_await() && { return Awaiter{m_handle}; }

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// Awaiters. Each records what the task waits for in its promise and suspends; the scheduler
// resumes the task when the wait is over.
struct WaitAwaiter {
    TaskWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(FrameTask::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};

struct UntilAwaiter {
    std::function<bool()> predicate;
    bool checkAtOnce = true;
    bool await_ready() const { return checkAtOnce && predicate(); }
    void await_suspend(FrameTask::Handle h) {
        h.promise().wait = TaskWait{WaitKind::Until, 0, 0, std::move(predicate)};
    }
    void await_resume() const noexcept {}
};

WaitAwaiter NextFrame();
WaitAwaiter EndOfFrame();
WaitAwaiter FixedStep();
WaitAwaiter WaitSeconds(double seconds);
// GCC 12 destroys a closure that is created inside a co_await expression twice when the closure
// owns something with a destructor (a lambda capturing a shared_ptr or a string by value). Such
// a condition must be a named variable (`auto ready = [p] {...}; co_await Until(ready);`);
// conditions that capture only references and pointers may be written in place.
template <class F>
UntilAwaiter Until(F&& predicate) {
    static_assert(
        std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
        "engine::Until: a condition that owns objects must be a named variable, not a temporary "
        "(GCC 12 destroys such temporaries in a co_await expression twice)");
    return {std::function<bool()>(std::forward<F>(predicate))};
}
template <class Operation>
UntilAwaiter UntilDone(const Operation& op) {
    return {[&op] { return op.IsDone(); }};
}
// For an operation that completes on another thread (a bundle open, an HTTP request): not
// checked at once but from the next frame's task step on, so whether the thread happens to be
// done already never decides the frame, and a repeatable frame loop (World::
// SetAwaitBackgroundWork) sees it at the same frame in every run.
template <class Operation>
UntilAwaiter UntilDoneLater(const Operation& op) {
    return {[&op] { return op.IsDone(); }, false};
}
// For such an operation started in frame `startedFrame`: checked at once when that frame is
// over, else as UntilDoneLater. A repeatable frame loop waited for it before this frame began,
// so it is seen done at the same frame in every run; a chain of operations each started a frame
// before it is needed then completes in one frame, not one frame per link.
UntilAwaiter UntilDoneSince(long long startedFrame, std::function<bool()> isDone);
template <class Operation>
UntilAwaiter UntilDoneSince(const Operation& op, long long startedFrame) {
    return UntilDoneSince(startedFrame, [&op] { return op.IsDone(); });
}

}  // namespace engine
