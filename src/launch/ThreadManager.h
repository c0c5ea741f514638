#pragma once
// Owns the download worker: one thread that takes events from a queue and starts file downloads
// over the HTTP layer. Progress goes to the launch screen through the main-thread dispatcher;
// a completed file is reported to the completion callback and on the bus, on the HTTP thread.
//
// Locking: m_lockObject guards `events` and `func`; m_lockObject2 guards `downReceive` and
// `inFlight`; currDownFile has a lock of its own. No callback and no bus message ever runs while
// one of these is held, so an HTTP layer that reports on the calling thread cannot deadlock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/BackgroundWork.h"
#include "src/core/Manager.h"
#include "src/core/NotiData.h"
#include "src/launch/ThreadEvent.h"

namespace http {
class Client;
class Request;
struct DownloadProgress;
}  // namespace http

namespace Orvex {

class ThreadManager : public Manager, public engine::BackgroundSource {
public:
    using ThreadSyncEvent = std::function<void(const NotiData&)>;

    ThreadManager();
    ~ThreadManager() override;

    // Replaces the completion callback with `func` and queues `ev`. Returns at once; any thread.
    void AddEvent(ThreadEvent ev, ThreadSyncEvent func);

    // At most `limit` transfers run at once (0: no limit, the default); queued downloads start
    // on the HTTP thread as earlier ones end, without waiting for the producer or the worker.
    // Any thread after Awake.
    void SetTransferLimit(int limit);

    // What bounds each download of the worker: the connect and total time-outs, and the lowest
    // speed kept up for `minSpeedTime` (0 turns that check off).
    struct DownloadLimits {
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
        std::chrono::milliseconds totalTimeout{0};
        std::uint64_t minSpeedBytes = 0;
        std::chrono::seconds minSpeedTime{0};
    };
    // For the downloads started from now on. Any thread.
    void SetDownloadLimits(const DownloadLimits& limits);

    // Ends every download posted before the call, running, waiting in the HTTP client or still
    // queued here, each reported as failed (kDownloadFailed) unless it is dropped from the
    // queue before it started (then nothing is reported for it). Any thread but the worker's.
    void CancelDownloads();

    // Calls the completion callback (a copy taken under m_lockObject, called outside it), then
    // sends the bus message data.evName with body data.evParam. Runs on the reporting thread.
    void OnSyncEvent(const NotiData& data);

    // "<bytes>M/<total>M" when the total (GameManager.downTotal) is above 1 MiB, otherwise
    // "<bytes>kb/<total>kb"; two decimals with "." whatever the process locale. Main thread
    // (it reads the game manager through the registry).
    std::string DownProgress(std::int64_t bytes);
    // The same for an explicit total; pure.
    static std::string DownProgress(std::int64_t bytes, std::int64_t total);

    // The bytes of every completed transfer except the one recorded for `file`. Any thread.
    std::int64_t GetBytesReceived(const std::string& file);

    // The download handler (worker thread): starts the transfer of evParams[0] into
    // evParams[1] and returns; an optional evParams[2] is the most bytes the file may have (a
    // longer body fails the transfer). Throws Orvex::Error for missing parameters.
    void OnDownloadFile(const std::vector<Value>& evParams);
    // Progress of the current transfer (HTTP thread).
    void ProgressChanged(const http::DownloadProgress& e);
    // Progress of the transfer into `file` (HTTP thread): records its bytes and queues the
    // "UpdateProgress" and "UpdateSlider" messages for the main thread, where the bytes so far
    // are the completed transfers plus every transfer in flight.
    void ProgressChanged(const std::string& file, const http::DownloadProgress& e);

    // The name of the completion report of a failed transfer (its parameter is the local
    // path); it reaches the completion callback only, not the bus.
    static constexpr const char* kDownloadFailed = "UpdateDownloadFailed";

    // The local path of the transfer started last ("" before the first). Any thread.
    std::string CurrDownFile() const;
    // Records a completed transfer; for producers and tests. Any thread.
    void SetBytesReceived(const std::string& file, std::int64_t bytes);

    // Blocks until every event queued so far has been handed on (a download to the HTTP
    // client, which a repeatable frame loop waits for next). Main thread.
    void WaitIdle() override;

    // Whether the worker thread is running (started and not yet stopped).
    bool WorkerRunning() const { return m_thread.joinable(); }

    const char* TypeName() const override { return "ThreadManager"; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnUpdate();
    void Wake();
    void TransferEnded(const std::string& file, const http::Request& request);
    std::int64_t BytesSoFar(const std::string& file, std::int64_t received);
    void OnExtractFile(const std::vector<Value>& evParams);
    void StopWorker();
    std::int64_t DownTotal();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Held while the worker hands a batch of events to the HTTP client, so that a cancel sees
    // each event either queued or handed over. Taken before the HTTP client's own lock.
    std::mutex m_dispatchLock;
    std::condition_variable m_dispatched;  // with m_dispatchLock: a batch was handed on
    bool m_registered = false;
    mutable std::mutex m_limitsLock;
    DownloadLimits m_limits;
    // Main thread: the progress shown last and its total, so that a report that arrives late
    // (its transfer ended meanwhile) or a try that starts again never moves the text back.
    std::int64_t m_shownBytes = 0;
    std::int64_t m_shownTotal = 0;
    std::mutex m_wakeLock;  // guards m_woken; never held with another lock
    std::condition_variable m_wake;
    bool m_woken = false;
    ThreadSyncEvent func;
    ThreadSyncEvent m_SyncEvent;
    mutable std::mutex m_currLock;
    std::string currDownFile;
    std::map<std::string, std::int64_t> downReceive;
    std::map<std::string, std::int64_t> inFlight;  // bytes of each running transfer
    // Under m_lockObject2: the sum of downReceive over the files not in flight, and the sum
    // of inFlight.
    std::int64_t m_doneNotInFlight = 0;
    std::int64_t m_inFlightSum = 0;
    std::unique_ptr<http::Client> m_http;
    engine::Handle<ThreadManager> m_self;

    static inline std::mutex m_lockObject;
    static inline std::mutex m_lockObject2;
    static inline std::deque<ThreadEvent> events;
};

}  // namespace Orvex
