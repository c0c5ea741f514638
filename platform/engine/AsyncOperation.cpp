#include "platform/engine/AsyncOperation.h"

#include <utility>

namespace engine {

void AsyncOperation::AddCompleted(Listener listener) {
    if (!listener) return;
    if (m_done) {
        listener(shared_from_this());
        return;
    }
    m_completed.push_back(std::move(listener));
}

void AsyncOperation::SetProgress(float progress) {
    if (m_done || !(progress > m_progress)) return;
    m_progress = progress > 1 ? 1 : progress;
}

void AsyncOperation::Complete() {
    if (m_done) return;
    m_done = true;
    m_progress = 1;
    // Kept alive and taken out first: a listener may drop the last outside share or add one more
    // listener (which then runs at once).
    const std::shared_ptr<AsyncOperation> self = shared_from_this();
    std::vector<Listener> listeners = std::move(m_completed);
    m_completed.clear();
    for (const Listener& listener : listeners) listener(self);
}

}  // namespace engine
