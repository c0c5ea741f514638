#pragma once
// The network event queue between the socket's I/O thread and the main thread.
//
// Design: events are small records kept in batches; a batch holds the texts of its events back
// to back in one arena, so a decoder can write a table text straight into the queue's memory
// and nothing is allocated per event once the batches have grown to the traffic. A producer
// fills a batch of its own without the lock and hands it over whole (Publish); the main thread
// takes the handed-over batches, dispatches from them at most a bounded number of events per
// call (Dispatch) and gives the emptied batches back for reuse. So both threads allocate and
// free nothing in steady state, and a batch always returns to the pool on the main thread.
//
// Bounds: the events and text bytes not yet dispatched are counted. A producer asks Full
// before adding to its batch; when it is full the producer hands over what it has, registers
// a resume callback (PauseUntilRoom) and stops reading, so TCP's flow control holds the server
// back. Dispatch calls the callbacks once the queue is down to half of both bounds. Nothing
// that was queued is ever dropped; Add (scripts, connect and disconnect events) is never
// refused, so those few events may pass the bounds.
//
// Threads: Add, Publish, TakeSpare, Full, PauseUntilRoom, CancelPause from any thread; Dispatch
// and Clear from one consumer thread at a time (the main thread).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One event as the consumer sees it; the text points into the queue's memory and is valid
// during the callback only.
struct NetworkEventView {
    std::int32_t code = 0;
    std::int32_t msgId = 0;
    std::optional<std::string_view> text;
    // Why a connection failed or ended (Exception and Disconnect events); none otherwise.
    std::optional<std::string_view> cause;
    // The connection the event belongs to; 0 for events queued by scripts or by the manager.
    std::uint64_t source = 0;
};

// Events in order, with their texts in one arena. Owned by one thread at a time.
class EventBatch {
public:
    // Appends an event; its text and cause (if any) are copied into the arena.
    void Add(std::int32_t code, std::int32_t msgId, std::optional<std::string_view> text,
             std::optional<std::string_view> cause = std::nullopt, std::uint64_t source = 0);

    // Appends an event whose text the caller writes straight into the arena: BeginText
    // returns the arena (append to it), then either CommitText or AbandonText (which cuts
    // the arena back to where BeginText found it).
    std::string& BeginText();
    void CommitText(std::int32_t code, std::int32_t msgId, std::uint64_t source = 0);
    void AbandonText();

    std::size_t Size() const { return m_records.size() - m_next; }
    std::size_t TextBytes() const { return m_text.size() - m_textStart; }
    bool Empty() const { return Size() == 0; }

    // Appends the events of `other` not yet taken, in order.
    void Append(const EventBatch& other);

    // The next event not yet taken, and taking it (consumer side).
    NetworkEventView Front() const;
    void PopFront();
    // Forgets every event, keeping the memory.
    void Clear();

private:
    // The cause, when there is one, follows the text in the arena; `length` covers both.
    struct Record {
        std::int32_t code;
        std::int32_t msgId;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t causeLength;
        bool hasText;
        bool hasCause;
        std::uint64_t source;
    };
    std::vector<Record> m_records;
    std::string m_text;
    std::size_t m_next = 0;       // first record not yet taken
    std::size_t m_textStart = 0;  // arena bytes of the taken records
    std::size_t m_pending = 0;    // arena size at BeginText
};

// The queue's bounds: events, and bytes of their texts (NetLimits gives the settings' values).
struct EventQueueLimits {
    std::size_t maxEvents = 65536;
    std::size_t maxBytes = 16u << 20;
};

class NetworkEventQueue {
public:
    using Limits = EventQueueLimits;

    explicit NetworkEventQueue(Limits limits = {});
    ~NetworkEventQueue();
    NetworkEventQueue(const NetworkEventQueue&) = delete;
    NetworkEventQueue& operator=(const NetworkEventQueue&) = delete;

    void SetLimits(Limits limits);
    Limits GetLimits() const;

    // --- producer side ---
    // Appends one event at the end of the queue. Never refused.
    void Add(std::int32_t code, std::int32_t msgId, std::optional<std::string_view> text,
             std::optional<std::string_view> cause = std::nullopt, std::uint64_t source = 0);
    // An empty batch for a producer to fill (reused memory when there is some).
    std::unique_ptr<EventBatch> TakeSpare();
    // Appends the batch's events, in order, after everything queued so far, and leaves an
    // empty batch in its place. An empty batch changes nothing.
    void Publish(std::unique_ptr<EventBatch>& batch);
    // Whether the queue, with `events` and `bytes` more that a producer holds, has reached a
    // bound. Lock-free: a hint that PauseUntilRoom confirms.
    bool Full(std::size_t events = 0, std::size_t bytes = 0) const;
    // When the queue is full, keeps `resume` (to be called once it is down to half, from the
    // consumer's thread) under `owner` and returns true: the producer stops. Returns false when
    // there is room after all, and then never calls resume.
    bool PauseUntilRoom(const void* owner, std::function<void()> resume);
    // Forgets the resume callback of `owner` (a producer that ends).
    void CancelPause(const void* owner);

    // --- consumer side ---
    // Calls f(const NetworkEventView&) for each of the first `max` events, in order, and
    // removes them. f must not throw; it may Add (the event goes behind the others, to a later
    // Dispatch). Returns the number dispatched.
    std::size_t Dispatch(std::size_t max, const std::function<void(const NetworkEventView&)>& f);
    // Drops every queued event (and wakes paused producers).
    void Clear();
    // Drops the events of every connection up to `source` (connections are numbered upwards
    // and a new one always replaces the old): those queued now and those a completion still
    // publishes later are never dispatched. Events without a source are kept. Any thread.
    void DropSourcesUpTo(std::uint64_t source);

    // Events and text bytes not yet dispatched. Any thread.
    std::size_t Pending() const { return m_events.load(std::memory_order_acquire); }
    std::size_t PendingBytes() const { return m_bytes.load(std::memory_order_acquire); }
    // The most events and text bytes that were ever waiting at once.
    std::size_t MostPending() const;
    std::size_t MostPendingBytes() const;

    // Counts every Add and non-empty Publish; a consumer waits for it to move.
    std::uint64_t Published() const;
    // Waits until Published() differs from `seen`, or `deadline` passes; returns whether it did.
    bool WaitPublished(std::uint64_t seen, std::chrono::milliseconds deadline) const;

private:
    void NoteArrivalLocked(std::size_t events, std::size_t bytes);
    std::vector<std::function<void()>> TakeWakeupsLocked();
    void Release(std::size_t events, std::size_t bytes);

    struct Waiter {
        const void* owner;
        std::function<void()> resume;
    };

    mutable std::mutex m_lock;
    mutable std::condition_variable m_published;
    Limits m_limits;
    std::atomic<std::size_t> m_maxEvents;
    std::atomic<std::size_t> m_maxBytes;
    std::vector<std::unique_ptr<EventBatch>> m_queued;  // handed over, oldest first
    std::vector<std::unique_ptr<EventBatch>> m_spare;
    std::vector<Waiter> m_waiters;
    std::uint64_t m_publishCount = 0;
    std::size_t m_mostEvents = 0;
    std::size_t m_mostBytes = 0;
    std::atomic<std::size_t> m_events{0};
    std::atomic<std::size_t> m_bytes{0};
    std::atomic<std::uint64_t> m_droppedUpTo{0};

    // Consumer side only: the batches taken out of m_queued, oldest first, and a batch list
    // kept to swap with m_queued without allocating.
    std::vector<std::unique_ptr<EventBatch>> m_taking;
    std::vector<std::unique_ptr<EventBatch>> m_swap;
    std::size_t m_takingFront = 0;
};
