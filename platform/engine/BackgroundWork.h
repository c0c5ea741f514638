#pragma once
// Work that runs off the main thread and reports back to it (bundle opens, HTTP transfers).
// A frame loop that must be repeatable (the runner's --fast, tests) waits before each frame
// until every registered source has finished what was handed to it, so the same inputs reach
// the same state at the same frame whatever the threads' timing (World::SetAwaitBackgroundWork).

namespace engine {

class BackgroundSource {
public:
    virtual ~BackgroundSource() = default;
    // Blocks until the work handed over before the call has finished. Called on the main
    // thread, never on the source's own threads.
    virtual void WaitIdle() = 0;
};

namespace BackgroundWork {

// Any thread. A source unregisters before it is destroyed; unregistering waits for a WaitIdle
// that is running meanwhile.
void Register(BackgroundSource& source);
void Unregister(BackgroundSource& source);
// Waits for every registered source in turn. Main thread.
void WaitIdle();

}  // namespace BackgroundWork

}  // namespace engine
