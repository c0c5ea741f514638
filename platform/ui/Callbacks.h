#pragma once
// A list of callbacks called in the order they were added: the toolkit's change, finish and click
// callbacks. Script functions reach it wrapped by the script bindings (holding the binding's own
// handle), so this stays plain C++. A callback added or removed during Invoke takes effect from
// the next Invoke; one that empties the list stops the rest of the current round.

#include <functional>
#include <utility>
#include <vector>

namespace ui {

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    void Add(Callback callback) { m_callbacks.push_back(std::move(callback)); }
    // Empties the whole list; true when there was a list to empty (there always is).
    bool RemoveAll() {
        m_callbacks.clear();
        ++m_generation;
        return true;
    }
    std::size_t Count() const { return m_callbacks.size(); }
    bool Empty() const { return m_callbacks.empty(); }

    void Invoke(Args... args) const {
        const std::size_t n = m_callbacks.size();
        const unsigned generation = m_generation;
        for (std::size_t i = 0; i < n && i < m_callbacks.size() && generation == m_generation;
             ++i) {
            Callback call = m_callbacks[i];  // the callback may change the list
            if (call) call(args...);
        }
    }

private:
    std::vector<Callback> m_callbacks;
    unsigned m_generation = 0;
};

}  // namespace ui
