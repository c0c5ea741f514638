#pragma once
// A generic pool of plain elements: a stack of released elements, with optional actions on
// get and release. The pool never creates elements: Release before Get. Main thread only.

#include <functional>
#include <stack>
#include <utility>

#include "platform/engine/Log.h"
#include "src/core/Error.h"

namespace Orvex {

template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    ObjectPool(Action actionOnGet, Action actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    int countAll() const { return m_countAll; }
    int countActive() const { return countAll() - countInactive(); }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }

    // Pops the most recently released element, runs the get action on it and returns it.
    // Throws Orvex::Error on an empty pool.
    T Get() {
        if (m_Stack.empty()) throw Error("ObjectPool.Get: the pool is empty");
        T element = std::move(m_Stack.top());
        m_Stack.pop();
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // Runs the release action and pushes the element. Releasing the element that is already on
    // top is an error that is logged, and the element is not pushed a second time.
    void Release(T element) {
        if (!m_Stack.empty() && m_Stack.top() == element) {
            engine::Log::Error(
                "Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push(std::move(element));
    }

private:
    std::stack<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int m_countAll = 0;  // nothing sets it: the pool does not create elements
};

}  // namespace Orvex
