/*
 * Carries network events from the threads that produce them to the one that dispatches them, in
 * batches that keep all their text in one shared string. Producers add to m_queued under the lock;
 * Dispatch moves those batches to m_taking and runs the handler on them without the lock. Finished
 * batches return through Release to a spare pool for reuse. Event and byte counts cover everything
 * not yet released, and a producer that finds them at the limit can leave a callback that runs
 * once they fall to half. Callbacks are collected under the lock but run after it is let go, since
 * they may call back into the queue.
 */
#include "src/net/NetworkEventQueue.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "src/core/Error.h"

namespace {

// Emptied batches kept for reuse; beyond these they are freed.
constexpr std::size_t kMaxSpareBatches = 16;
// A handed-over batch this small is copied onto the last queued batch instead of queued
// itself: one packet per read would otherwise put a batch per packet in flight, more than the
// spare pool keeps, and cost an allocation per packet.
constexpr std::size_t kAppendEvents = 64;
constexpr std::size_t kAppendBytes = 8192;

}  // namespace

// Text and cause are stored back to back as one run, committed as if it were all text and then
// split by causeLength. Text "abc" with cause "xy" gives length 5 and causeLength 2. The two flags
// keep an empty text distinct from an absent one.
void EventBatch::Add(std::int32_t code, std::int32_t msgId, std::optional<std::string_view> text,
                     std::optional<std::string_view> cause, std::uint64_t source) {
    if (!text && !cause) {
        m_records.push_back(Record{code, msgId, 0, 0, 0, false, false, source});
        return;
    }
    std::string& arena = BeginText();
    if (text) arena.append(text->data(), text->size());
    // Measured before the cause is appended, while the run holds the text alone.
    const std::size_t textLength = arena.size() - m_pending;
    if (cause) arena.append(cause->data(), cause->size());
    CommitText(code, msgId, source);
    Record& r = m_records.back();
    r.hasText = text.has_value();
    r.hasCause = cause.has_value();
    r.causeLength = static_cast<std::uint32_t>(r.length - textLength);
}

// Lets a caller write straight into the batch's string. What it appends belongs to no event until
// CommitText records it; AbandonText cuts it off again.
std::string& EventBatch::BeginText() {
    m_pending = m_text.size();
    return m_text;
}

void EventBatch::CommitText(std::int32_t code, std::int32_t msgId, std::uint64_t source) {
    const std::size_t length = m_text.size() - m_pending;
    // Records hold offset and length in 32 bits; checking the end of the string bounds both.
    if (m_text.size() > std::numeric_limits<std::uint32_t>::max())
        throw Orvex::Error("network event batch: more than 4 GiB of text");
    m_records.push_back(Record{code, msgId, static_cast<std::uint32_t>(m_pending),
                               static_cast<std::uint32_t>(length), 0, true, false, source});
    // With the mark moved to the end, a later AbandonText removes nothing that is already
    // committed.
    m_pending = m_text.size();
}

void EventBatch::AbandonText() {
    m_text.resize(m_pending);
}

// Needs a non-empty batch. The views point into m_text, so they hold only until the batch is
// cleared or more text is added, which may move the string.
NetworkEventView EventBatch::Front() const {
    const Record& r = m_records[m_next];
    NetworkEventView v{r.code, r.msgId, std::nullopt, std::nullopt, r.source};
    const std::uint32_t textLength = r.length - r.causeLength;
    if (r.hasText) v.text = std::string_view(m_text.data() + r.offset, textLength);
    if (r.hasCause)
        v.cause = std::string_view(m_text.data() + r.offset + textLength, r.causeLength);
    return v;
}

// Starts at m_next, so events already popped from the other batch are not copied.
void EventBatch::Append(const EventBatch& other) {
    for (std::size_t i = other.m_next; i < other.m_records.size(); ++i) {
        const Record& r = other.m_records[i];
        const std::uint32_t textLength = r.length - r.causeLength;
        std::optional<std::string_view> text, cause;
        if (r.hasText) text = std::string_view(other.m_text.data() + r.offset, textLength);
        if (r.hasCause)
            cause = std::string_view(other.m_text.data() + r.offset + textLength, r.causeLength);
        Add(r.code, r.msgId, text, cause, r.source);
    }
}

// Only the position moves; the text stays in place, so views from Front remain valid after the
// pop.
void EventBatch::PopFront() {
    m_textStart += m_records[m_next].length;
    ++m_next;
}

void EventBatch::Clear() {
    m_records.clear();
    m_text.clear();
    m_next = 0;
    m_textStart = 0;
    m_pending = 0;
}

NetworkEventQueue::NetworkEventQueue(Limits limits)
    : m_limits(limits), m_maxEvents(limits.maxEvents), m_maxBytes(limits.maxBytes) {}

NetworkEventQueue::~NetworkEventQueue() = default;

// Raising the limits can put the current load at or below half of them, so waiting producers are
// looked at here too.
void NetworkEventQueue::SetLimits(Limits limits) {
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard lock(m_lock);
        m_limits = limits;
        m_maxEvents.store(limits.maxEvents);
        m_maxBytes.store(limits.maxBytes);
        wake = TakeWakeupsLocked();
    }
    for (auto& w : wake) w();
}

NetworkEventQueue::Limits NetworkEventQueue::GetLimits() const {
    std::lock_guard lock(m_lock);
    return m_limits;
}

// Needs m_lock. Counts change only under it, so the loads can be relaxed; the release stores pair
// with the acquire loads in Full, which takes no lock. The publish count rises by one per call,
// however many events arrive.
void NetworkEventQueue::NoteArrivalLocked(std::size_t events, std::size_t bytes) {
    const std::size_t e = m_events.load(std::memory_order_relaxed) + events;
    const std::size_t b = m_bytes.load(std::memory_order_relaxed) + bytes;
    m_events.store(e, std::memory_order_release);
    m_bytes.store(b, std::memory_order_release);
    m_mostEvents = std::max(m_mostEvents, e);
    m_mostBytes = std::max(m_mostBytes, b);
    ++m_publishCount;
}

// The event joins the last queued batch, which keeps arrival order. That batch cannot be one being
// dispatched, because Dispatch takes batches out of m_queued under the lock.
void NetworkEventQueue::Add(std::int32_t code, std::int32_t msgId,
                            std::optional<std::string_view> text,
                            std::optional<std::string_view> cause, std::uint64_t source) {
    {
        std::lock_guard lock(m_lock);
        if (m_queued.empty()) {
            if (m_spare.empty()) {
                m_queued.push_back(std::make_unique<EventBatch>());
            } else {
                m_queued.push_back(std::move(m_spare.back()));
                m_spare.pop_back();
            }
        }
        m_queued.back()->Add(code, msgId, text, cause, source);
        NoteArrivalLocked(1, (text ? text->size() : 0) + (cause ? cause->size() : 0));
    }
    m_published.notify_all();
}

std::unique_ptr<EventBatch> NetworkEventQueue::TakeSpare() {
    {
        std::lock_guard lock(m_lock);
        if (!m_spare.empty()) {
            auto batch = std::move(m_spare.back());
            m_spare.pop_back();
            return batch;
        }
    }
    return std::make_unique<EventBatch>();
}

// A non-empty batch is either copied or handed over, and the caller gets back an empty one to fill
// next. A null or empty batch is left as it is and wakes nobody.
void NetworkEventQueue::Publish(std::unique_ptr<EventBatch>& batch) {
    if (!batch || batch->Empty()) return;
    bool copied = false;
    {
        std::lock_guard lock(m_lock);
        // Read now because the batch may be moved away before NoteArrivalLocked needs the sizes.
        const std::size_t events = batch->Size(), bytes = batch->TextBytes();
        if (!m_queued.empty() && events <= kAppendEvents && bytes <= kAppendBytes) {
            m_queued.back()->Append(*batch);
            copied = true;
        } else {
            std::unique_ptr<EventBatch> spare;
            if (!m_spare.empty()) {
                spare = std::move(m_spare.back());
                m_spare.pop_back();
            }
            // The caller's pointer takes the spare, or null when there was none, which is replaced
            // after the lock.
            m_queued.push_back(std::exchange(batch, std::move(spare)));
        }
        NoteArrivalLocked(events, bytes);
    }
    m_published.notify_all();
    // Outside the lock: the socket thread's next batch, when no spare was waiting.
    if (copied)
        batch->Clear();
    else if (!batch)
        batch = std::make_unique<EventBatch>();
}

// Tells whether the load would reach a limit with these additions: with a limit of 100 events and
// 60 pending, 40 more is full and 39 is not.
bool NetworkEventQueue::Full(std::size_t events, std::size_t bytes) const {
    return m_events.load(std::memory_order_acquire) + events >=
               m_maxEvents.load(std::memory_order_relaxed) ||
           m_bytes.load(std::memory_order_acquire) + bytes >=
               m_maxBytes.load(std::memory_order_relaxed);
}

bool NetworkEventQueue::PauseUntilRoom(const void* owner, std::function<void()> resume) {
    std::lock_guard lock(m_lock);
    // Tested again under the lock: if the queue drained between the caller's own check and this
    // call, a callback stored now could wait with nothing left to release it.
    if (!Full()) return false;
    m_waiters.push_back(Waiter{owner, std::move(resume)});
    return true;
}

void NetworkEventQueue::CancelPause(const void* owner) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(m_lock);
    std::erase_if(m_waiters, [&](Waiter& w) {
        if (w.owner != owner) return false;
        dropped = std::move(w.resume);
        return true;
    });
}

// Needs m_lock. Both counts must be at half or less: with a limit of 65536 events, 32769 pending
// wakes nobody. Callbacks are moved out, so each runs once and a producer must register again to
// pause again.
std::vector<std::function<void()>> NetworkEventQueue::TakeWakeupsLocked() {
    std::vector<std::function<void()>> wake;
    if (m_waiters.empty()) return wake;
    // Half of both bounds: a paused producer then has room for a good run before it pauses
    // again, instead of waking for every few events.
    if (m_events.load(std::memory_order_relaxed) > m_limits.maxEvents / 2 ||
        m_bytes.load(std::memory_order_relaxed) > m_limits.maxBytes / 2)
        return wake;
    for (Waiter& w : m_waiters) wake.push_back(std::move(w.resume));
    m_waiters.clear();
    return wake;
}

// The amounts must match what arrival added, as the unsigned counts would otherwise wrap.
void NetworkEventQueue::Release(std::size_t events, std::size_t bytes) {
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard lock(m_lock);
        m_events.store(m_events.load(std::memory_order_relaxed) - events,
                       std::memory_order_release);
        m_bytes.store(m_bytes.load(std::memory_order_relaxed) - bytes, std::memory_order_release);
        // Batches before m_takingFront are used up. One moved to the pool leaves a null in
        // m_taking until the erase below.
        for (std::size_t i = 0; i < m_takingFront; ++i) {
            if (m_spare.size() >= kMaxSpareBatches) break;
            m_taking[i]->Clear();
            m_spare.push_back(std::move(m_taking[i]));
        }
        wake = TakeWakeupsLocked();
    }
    // Batches beyond the spare pool are freed here, outside the lock.
    m_taking.erase(m_taking.begin(), m_taking.begin() + static_cast<long>(m_takingFront));
    m_takingFront = 0;
    for (auto& w : wake) w();
}

// Handles at most max events; the rest stay in m_taking, ahead of anything taken later. With 15000
// waiting and a max of 10000, the next call starts with the remaining 5000.
std::size_t NetworkEventQueue::Dispatch(std::size_t max,
                                        const std::function<void(const NetworkEventView&)>& f) {
    {
        std::lock_guard lock(m_lock);
        if (!m_queued.empty()) {
            m_swap.swap(m_queued);  // m_queued is now the empty list kept from last time
            for (auto& b : m_swap) m_taking.push_back(std::move(b));
            m_swap.clear();
        }
    }
    std::size_t done = 0, skipped = 0, bytes = 0;
    while (done < max && m_takingFront < m_taking.size()) {
        EventBatch& batch = *m_taking[m_takingFront];
        if (batch.Empty()) {
            ++m_takingFront;
            continue;
        }
        const NetworkEventView event = batch.Front();
        const std::size_t eventBytes =
            (event.text ? event.text->size() : 0) + (event.cause ? event.cause->size() : 0);
        // Source 0 is never dropped. The mark is read for each event, so raising it from inside
        // the handler already affects the next one.
        const bool dropped =
            event.source != 0 && event.source <= m_droppedUpTo.load(std::memory_order_acquire);
        // A dropped event costs no place in the frame's batch: it is released uncounted.
        if (dropped) {
            batch.PopFront();
            ++skipped;
            bytes += eventBytes;
            continue;
        }
        f(event);
        bytes += eventBytes;
        batch.PopFront();
        ++done;
    }
    while (m_takingFront < m_taking.size() && m_taking[m_takingFront]->Empty()) ++m_takingFront;
    // One release covers the whole run, so events count against the limits until the handlers have
    // returned.
    if (done + skipped > 0 || m_takingFront > 0) Release(done + skipped, bytes);
    return done;
}

// Also empties m_taking, which Dispatch reads without the lock, so the two must not overlap. The
// high-water marks and publish count are kept.
void NetworkEventQueue::Clear() {
    std::vector<std::function<void()>> wake;
    std::vector<std::unique_ptr<EventBatch>> dropped;
    {
        std::lock_guard lock(m_lock);
        for (auto& b : m_queued) dropped.push_back(std::move(b));
        for (auto& b : m_taking) dropped.push_back(std::move(b));
        m_queued.clear();
        m_taking.clear();
        m_takingFront = 0;
        m_events.store(0, std::memory_order_release);
        m_bytes.store(0, std::memory_order_release);
        // Both counts are zero here, so every waiting producer is woken.
        wake = TakeWakeupsLocked();
    }
    for (auto& w : wake) w();
}

// The mark only rises: at 7, a call with 5 changes nothing. A failed exchange reloads seen, so the
// larger of two racing values wins. Events already queued keep counting until Dispatch skips them.
void NetworkEventQueue::DropSourcesUpTo(std::uint64_t source) {
    std::uint64_t seen = m_droppedUpTo.load();
    while (seen < source && !m_droppedUpTo.compare_exchange_weak(seen, source)) {
    }
}

std::size_t NetworkEventQueue::MostPending() const {
    std::lock_guard lock(m_lock);
    return m_mostEvents;
}

std::size_t NetworkEventQueue::MostPendingBytes() const {
    std::lock_guard lock(m_lock);
    return m_mostBytes;
}

std::uint64_t NetworkEventQueue::Published() const {
    std::lock_guard lock(m_lock);
    return m_publishCount;
}

// Pass the value Published returned earlier. If something was published since, the condition
// already holds and the call returns true at once; false means the time ran out.
bool NetworkEventQueue::WaitPublished(std::uint64_t seen,
                                      std::chrono::milliseconds deadline) const {
    std::unique_lock lock(m_lock);
    return m_published.wait_for(lock, deadline, [&] { return m_publishCount != seen; });
}
