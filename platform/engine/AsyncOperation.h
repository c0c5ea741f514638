#pragma once
// Work the engine finishes later (an asset load), as a thing its requester can hold, poll and be
// told about: done or not, how far it has come, and listeners called once when it is done.
// Producers report progress and completion; requesters share ownership, so an operation stays
// readable after its producer has forgotten it. Main thread only.

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A native object that is not a scene object but is handed out to be held and compared: two
// references are the same when they denote the same object. Not copyable.
class TrackedReference {
public:
    virtual ~TrackedReference() = default;
    TrackedReference(const TrackedReference&) = delete;
    TrackedReference& operator=(const TrackedReference&) = delete;

protected:
    TrackedReference() = default;
};

class AsyncOperation : public TrackedReference,
                       public std::enable_shared_from_this<AsyncOperation> {
public:
    using Listener = std::function<void(const std::shared_ptr<AsyncOperation>&)>;

    static std::shared_ptr<AsyncOperation> Create() {
        return std::shared_ptr<AsyncOperation>(new AsyncOperation());
    }

    bool IsDone() const { return m_done; }
    // From 0 to 1; 1 once done.
    float Progress() const { return m_progress; }

    // Runs `listener` once, when the operation is done; at once when it is done already. An
    // empty listener is ignored.
    void AddCompleted(Listener listener);

    // Producer side. Progress is kept within [0, 1] and never goes back; it is ignored once
    // done. Complete sets progress to 1, then runs the listeners in the order added; a second
    // call does nothing.
    void SetProgress(float progress);
    void Complete();

private:
    AsyncOperation() = default;

    bool m_done = false;
    float m_progress = 0;
    std::vector<Listener> m_completed;
};

}  // namespace engine
