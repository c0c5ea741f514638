/*
 * Keeps a process-wide list of background sources and waits for each in turn, with one mutex
 * guarding both the list and the wait.
 */
#include "platform/engine/BackgroundWork.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace engine::BackgroundWork {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<BackgroundSource*> sources;
};

Registry& TheRegistry() {
    // Never destroyed: static pools unregister from their destructors at exit, in any order.
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

void Register(BackgroundSource& source) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.sources.push_back(&source);
}

void Unregister(BackgroundSource& source) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::erase(r.sources, &source);
}

void WaitIdle() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The lock stays held while waiting, so a source cannot vanish midway; a WaitIdle that
    // registers or unregisters would deadlock.
    for (BackgroundSource* source : r.sources) source->WaitIdle();
}

}  // namespace engine::BackgroundWork
