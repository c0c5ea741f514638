#include "src/launch/ThreadManager.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/http/Client.h"
#include "src/core/AppFacade.h"
#include "src/core/Error.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/script/Loom.h"

namespace Orvex {

namespace {

// Two decimals, "." as separator: to_chars ignores the process locale.
std::string Fixed2(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.00");
}

}  // namespace

ThreadManager::ThreadManager() = default;

ThreadManager::~ThreadManager() {
    StopWorker();
}

void ThreadManager::Awake() {
    m_self = engine::Handle<ThreadManager>(this);
    // Before the HTTP client, which registers when it is made: a repeatable frame loop waits
    // for the queue to be handed on first, then for the transfers.
    engine::BackgroundWork::Register(*this);
    m_registered = true;
    m_SyncEvent = [this](const NotiData& data) { OnSyncEvent(data); };
    // The client outlives every transfer it runs: a transfer started by the worker goes on after
    // the handler returns and ends, at the latest, when this manager shuts the client down.
    m_http = std::make_unique<http::Client>();
}

void ThreadManager::Start() {
    if (m_thread.joinable()) return;
    m_stop.store(false);
    m_thread = std::thread([this] { OnUpdate(); });
}

void ThreadManager::OnDestroy() {
    StopWorker();
    // Ends transfers in flight (as network errors, which report nothing) and waits for the HTTP
    // thread, so no callback can reach this manager afterwards.
    if (m_http) m_http->Shutdown();
}

void ThreadManager::StopWorker() {
    if (m_registered) engine::BackgroundWork::Unregister(*this);
    m_registered = false;
    m_stop.store(true);
    Wake();
    if (m_thread.joinable()) m_thread.join();
}

void ThreadManager::WaitIdle() {
    if (!m_thread.joinable()) return;  // nothing hands the queue on
    std::unique_lock<std::mutex> dispatching(m_dispatchLock);
    m_dispatched.wait(dispatching, [this] {
        std::lock_guard<std::mutex> lock(m_lockObject);
        return events.empty() || m_stop.load();
    });
}

void ThreadManager::AddEvent(ThreadEvent ev, ThreadSyncEvent callback) {
    {
        std::lock_guard<std::mutex> lock(m_lockObject);
        func = std::move(callback);
        events.push_back(std::move(ev));
    }
    Wake();
}

void ThreadManager::SetTransferLimit(int limit) {
    if (m_http) m_http->SetTransferLimit(limit < 0 ? 0 : static_cast<std::size_t>(limit));
}

void ThreadManager::SetDownloadLimits(const DownloadLimits& limits) {
    std::lock_guard<std::mutex> lock(m_limitsLock);
    m_limits = limits;
}

void ThreadManager::CancelDownloads() {
    std::lock_guard<std::mutex> dispatching(m_dispatchLock);
    {
        std::lock_guard<std::mutex> lock(m_lockObject);
        std::erase_if(events,
                      [](const ThreadEvent& ev) { return ev.Key == NotiConst::UPDATE_DOWNLOAD; });
    }
    if (m_http) m_http->CancelAll();
}

void ThreadManager::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_woken = true;
    }
    m_wake.notify_one();
}

void ThreadManager::OnUpdate() {
    while (!m_stop.load()) {
        // Every queued event is handled in this pass: with several downloads in flight, one
        // event per pass would set the pace of a whole update. The HTTP client keeps to the
        // transfer limit and starts each waiting download as another ends.
        std::unique_lock<std::mutex> dispatching(m_dispatchLock);
        std::deque<ThreadEvent> batch;
        {
            std::lock_guard<std::mutex> lock(m_lockObject);
            batch.swap(events);
        }
        // The handlers run outside the queue lock: a transfer that reports at once (on this
        // thread) reaches OnSyncEvent, which takes that lock to copy the callback.
        for (ThreadEvent& ev : batch) {
            try {
                if (ev.Key == NotiConst::UPDATE_DOWNLOAD)
                    OnDownloadFile(ev.evParams);
                else if (ev.Key == NotiConst::UPDATE_EXTRACT)
                    OnExtractFile(ev.evParams);
            } catch (const std::exception& e) {
                engine::Log::Error(e.what());
            }
        }
        dispatching.unlock();
        m_dispatched.notify_all();
        // The queue is looked at every millisecond, and at once when an event is queued.
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_woken; });
        m_woken = false;
    }
}

void ThreadManager::OnExtractFile(const std::vector<Value>& evParams) {
    engine::Log::Warning("Thread evParams: >>" + std::to_string(evParams.size()));
}

void ThreadManager::OnDownloadFile(const std::vector<Value>& evParams) {
    if (evParams.size() < 2) throw Error("UpdateDownload needs a source address and a local path");
    std::string url = evParams[0].ToString();
    std::string file = evParams[1].ToString();
    {
        std::lock_guard<std::mutex> lock(m_currLock);
        currDownFile = file;
    }
    if (!m_http) throw Error("ThreadManager: no HTTP client (the manager was not created)");
    {
        std::lock_guard<std::mutex> lock(m_lockObject2);
        if (inFlight.try_emplace(file, 0).second)
            if (auto done = downReceive.find(file); done != downReceive.end())
                m_doneNotInFlight -= done->second;
    }
    // Each transfer knows its own file: several may run at once, and a later one must not
    // take over an earlier one's progress or completion.
    http::DownloadCallbacks callbacks;
    callbacks.onProgress = [this, file](const http::DownloadProgress& e) {
        ProgressChanged(file, e);
    };
    callbacks.onComplete = [this, file](const http::Request& request) {
        TransferEnded(file, request);
    };
    http::RequestOptions options = m_http->Defaults();
    {
        std::lock_guard<std::mutex> lock(m_limitsLock);
        options.connectTimeout = m_limits.connectTimeout;
        options.totalTimeout = m_limits.totalTimeout;
        options.minSpeedBytes = m_limits.minSpeedBytes;
        options.minSpeedTime = m_limits.minSpeedTime;
    }
    if (evParams.size() > 2) {
        if (!evParams[2].IsInteger() || evParams[2].AsInteger() < 0)
            throw Error("UpdateDownload: the most bytes of a file must be a count");
        const std::int64_t bound = evParams[2].AsInteger();
        // A file of 0 bytes is bounded too: 0 would mean no bound at all.
        options.maxDownloadBytes = bound > 0 ? static_cast<std::uint64_t>(bound) : 1;
    }
    options.resumeDownload = true;
    // A file flushed one by one costs more than its transfer: the update flushes its staging
    // directory once, before its journal (UpdateStaging.h).
    options.flushDownload = false;
    m_http->Download(std::move(url), std::move(file), std::move(callbacks), options);
}

void ThreadManager::ProgressChanged(const http::DownloadProgress& e) {
    ProgressChanged(CurrDownFile(), e);
}

void ThreadManager::ProgressChanged(const std::string& file, const http::DownloadProgress& e) {
    const auto received = static_cast<std::int64_t>(e.bytesReceived);
    {
        std::lock_guard<std::mutex> lock(m_lockObject2);
        if (auto it = inFlight.find(file); it != inFlight.end()) {
            m_inFlightSum += received - it->second;
            it->second = received;
        }
    }
    engine::Handle<ThreadManager> self = m_self;
    Loom::QueueOnMainThread([self, file, received](const Value&) {
        ThreadManager* manager = self.Get();
        if (!manager) return;
        const std::int64_t total = manager->DownTotal();
        // The sum can fall (a report that arrives after its transfer ended, a try that starts
        // again from nothing); what the player sees only rises, and never past the total.
        if (total != manager->m_shownTotal) {
            manager->m_shownTotal = total;
            manager->m_shownBytes = 0;
        }
        std::int64_t bytes = std::max(manager->BytesSoFar(file, received), manager->m_shownBytes);
        if (total > 0) bytes = std::min(bytes, total);
        manager->m_shownBytes = bytes;
        AppFacade& bus = AppFacade::Instance();
        bus.SendMessageCommand(NotiConst::UPDATE_PROGRESS, DownProgress(bytes, total));
        // Without a total yet the fraction would be infinite or not a number.
        double fraction =
            total != 0 ? static_cast<double>(bytes) / static_cast<double>(total) : 0.0;
        if (!std::isfinite(fraction)) fraction = 0;
        bus.SendMessageCommand(NotiConst::UPDATE_SLIDER, fraction);
    });
}

void ThreadManager::TransferEnded(const std::string& file, const http::Request& request) {
    {
        std::lock_guard<std::mutex> lock(m_lockObject2);
        if (auto it = inFlight.find(file); it != inFlight.end()) {
            m_inFlightSum -= it->second;
            inFlight.erase(it);
            if (auto done = downReceive.find(file); done != downReceive.end())
                m_doneNotInFlight += done->second;
        }
    }
    // Completion is the transfer's own end, not a progress report reaching an announced size,
    // so a server that announces no size still completes; a failure is reported as well. The
    // HTTP layer has logged the failure, with its address and reason, once.
    if (request.IsNetworkError() || request.IsHttpError()) {
        m_SyncEvent(NotiData(kDownloadFailed, file));
        return;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    SetBytesReceived(file, ec ? 0 : static_cast<std::int64_t>(size));
    m_SyncEvent(NotiData(NotiConst::UPDATE_DOWNLOAD, file));
}

std::int64_t ThreadManager::BytesSoFar(const std::string& file, std::int64_t received) {
    // Running sums, not a walk over every file: a report arrives for each chunk of each file.
    std::lock_guard<std::mutex> lock(m_lockObject2);
    std::int64_t sum = received + m_doneNotInFlight + m_inFlightSum;
    if (auto it = inFlight.find(file); it != inFlight.end())
        sum -= it->second;
    else if (auto done = downReceive.find(file); done != downReceive.end())
        sum -= done->second;
    return sum;
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
    ThreadSyncEvent callback;
    {
        std::lock_guard<std::mutex> lock(m_lockObject);
        callback = func;
    }
    if (callback) callback(data);
    // A failure goes to the producer only: the bus carries what the launch view shows.
    if (data.evName == kDownloadFailed) return;
    AppFacade::Instance().SendMessageCommand(data.evName, data.evParam);
}

std::string ThreadManager::DownProgress(std::int64_t bytes) {
    return DownProgress(bytes, DownTotal());
}

std::string ThreadManager::DownProgress(std::int64_t bytes, std::int64_t total) {
    constexpr double kMiB = 1048576.0;
    const double b = static_cast<double>(bytes);
    const double t = static_cast<double>(total);
    if (t / kMiB > 1) return Fixed2(b / kMiB) + "M/" + Fixed2(t / kMiB) + "M";
    return Fixed2(b / 1024.0) + "kb/" + Fixed2(t / 1024.0) + "kb";
}

std::int64_t ThreadManager::GetBytesReceived(const std::string& file) {
    std::lock_guard<std::mutex> lock(m_lockObject2);
    std::int64_t sum = 0;
    for (const auto& [path, bytes] : downReceive)
        if (path != file) sum += bytes;
    return sum;
}

void ThreadManager::SetBytesReceived(const std::string& file, std::int64_t bytes) {
    std::lock_guard<std::mutex> lock(m_lockObject2);
    std::int64_t& recorded = downReceive[file];
    if (!inFlight.count(file)) m_doneNotInFlight += bytes - recorded;
    recorded = bytes;
}

std::string ThreadManager::CurrDownFile() const {
    std::lock_guard<std::mutex> lock(m_currLock);
    return currDownFile;
}

std::int64_t ThreadManager::DownTotal() {
    Orvex::GameManager* game = GameManager();
    return game ? game->downTotal.load() : 0;
}

}  // namespace Orvex
