/*
 * Carries log lines from whichever thread writes them to callbacks on the main thread. The first
 * AddListener attaches a queueing sink to the log and creates a host object, whose behaviour
 * empties the queue at each update and calls the listeners. The sink's lock guards only the queue;
 * the shared State has no lock, so it must be touched from the main thread alone. When the host is
 * destroyed, its OnDestroy detaches the sink and forgets the listeners.
 */
#include "platform/engine/LogRelay.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace engine {

namespace {

struct Pending {
    LogLevel level;
    std::string line;
};

// Attached to the log while any listener exists; only queues, under its own lock.
class QueueSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view line) override {
        std::lock_guard lock(m_lock);
        if (m_lines.size() < LogRelay::kMaxPending)
            m_lines.push_back({level, std::string(line)});
        else
            ++m_dropped;
    }
    // Moves the queued lines into `out` (cleared first); returns how many were dropped.
    std::size_t Take(std::vector<Pending>& out) {
        // Clearing keeps the capacity, and the swap hands that emptied buffer to the sink: two
        // buffers alternate, and writers wait only for the swap.
        out.clear();
        std::lock_guard lock(m_lock);
        out.swap(m_lines);
        return std::exchange(m_dropped, 0);
    }

private:
    std::mutex m_lock;
    std::vector<Pending> m_lines;
    std::size_t m_dropped = 0;
};

class Relay;

struct State {
    std::shared_ptr<QueueSink> sink;
    std::vector<std::pair<int, LogRelay::Listener>> listeners;
    int nextId = 1;
    Handle<SceneObject> host;
};

State& TheState() {
    static State state;
    return state;
}

class Relay : public Behaviour {
public:
    const char* TypeName() const override { return "LogRelay"; }

protected:
    void Update() override {
        State& s = TheState();
        if (!s.sink) return;
        const std::size_t dropped = s.sink->Take(m_batch);
        // A listener may add or remove listeners: deliver to a copy of the list.
        auto listeners = s.listeners;
        for (const Pending& p : m_batch)
            for (auto& [id, listener] : listeners) listener(p.line, p.level);
        // After 1003 lines between two updates, 1000 are delivered and this note reports 3. It
        // goes straight to the listeners, not through the log.
        if (dropped > 0) {
            const std::string note = "(" + std::to_string(dropped) + " more log lines dropped)";
            for (auto& [id, listener] : listeners) listener(note, LogLevel::Warning);
        }
    }
    void OnDestroy() override { LogRelay::Reset(); }

private:
    std::vector<Pending> m_batch;
};

}  // namespace

int LogRelay::AddListener(Listener listener) {
    State& s = TheState();
    if (!s.sink) {
        s.sink = std::make_shared<QueueSink>();
        Log::AddSink(s.sink);
    }
    // The handle reads as null once the host is destroyed, so a later call creates a new one.
    if (!s.host) {
        SceneObject& host = SceneObject::Create("LogRelay");
        World::Current().DontDestroyOnLoad(host);
        host.AddComponent<Relay>();
        s.host = Handle<SceneObject>(&host);
    }
    const int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

// A listener removed during a delivery still gets the rest of that batch, because Update walks a
// copy.
void LogRelay::RemoveListener(int id) {
    auto& listeners = TheState().listeners;
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

void LogRelay::Reset() {
    State& s = TheState();
    if (s.sink) Log::RemoveSink(s.sink);
    s.sink.reset();
    s.listeners.clear();
    s.host = {};
}

}  // namespace engine
