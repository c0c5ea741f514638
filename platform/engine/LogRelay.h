#pragma once
// Hands the engine log's lines to listeners on the main thread (a script's in-game console, a
// crash breadcrumb trail). Lines may be written on any thread and while the log holds its lock,
// so they are queued and delivered by a hidden behaviour at the start of the next frame's update:
// a listener that logs never re-enters the log, and its own lines arrive one frame later.
// The queue is bounded: beyond kMaxPending lines a frame, the rest are counted and reported as
// one line, so a flood of log lines costs bounded memory.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/Log.h"

namespace engine {

class LogRelay {
public:
    using Listener = std::function<void(const std::string& line, LogLevel level)>;

    static constexpr std::size_t kMaxPending = 1000;

    // Main thread. Starts relaying on first use; returns an id for RemoveListener.
    static int AddListener(Listener listener);
    // Main thread. Unknown ids are ignored.
    static void RemoveListener(int id);
    // Stops relaying and drops the listeners (the world's end, tests).
    static void Reset();
};

}  // namespace engine
