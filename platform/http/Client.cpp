#include "platform/http/Client.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Log.h"
#include "platform/http/Error.h"
#include "platform/http/Transfer.h"

namespace http {
namespace {

constexpr const char* kShutDown = "HTTP client shut down";
constexpr const char* kCancelled = "HTTP transfer cancelled";

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw Error("cannot initialise the HTTP library");
        }
    });
}

}  // namespace

// The HTTP thread and its queue. Callers hand requests over under m_mutex; everything else
// (the multi handle's transfers, m_active) belongs to the thread alone. The multi handle is
// only woken while m_mutex is held, so that Stop can never free it under a waker.
class Client::Worker final : public engine::BackgroundSource {
public:
    Worker() { engine::BackgroundWork::Register(*this); }
    ~Worker() override {
        engine::BackgroundWork::Unregister(*this);
        Stop();
    }

    // Blocks until every request handed over so far has ended.
    void WaitIdle() override {
        std::unique_lock lock(m_idleMutex);
        m_idle.wait(lock, [this] { return m_outstanding == 0; });
    }

    // Hands `request` to the HTTP thread, starting it if needed. Returns false once the worker
    // is stopping; the request is then untouched.
    bool Enqueue(std::shared_ptr<Request> request) {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        if (m_multi == nullptr) {
            m_multi = curl_multi_init();
            if (m_multi == nullptr) throw Error("cannot create the HTTP transfer set");
            m_thread = std::thread([this] { Run(); });
        }
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(request));
        {
            std::lock_guard idleLock(m_idleMutex);
            ++m_outstanding;
        }
        // A queue that held requests already has a wake-up on its way, and the thread takes
        // the whole queue at once: one system call per batch, not per request.
        if (wasEmpty) curl_multi_wakeup(m_multi);
        return true;
    }

    void Cancel() {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        if (m_multi != nullptr) curl_multi_wakeup(m_multi);
    }

    void SetLimit(std::size_t limit) {
        std::lock_guard lock(m_mutex);
        m_limit = limit;
        if (m_multi != nullptr) curl_multi_wakeup(m_multi);
    }

    void Stop() {
        std::lock_guard stopLock(m_stopMutex);
        {
            std::lock_guard lock(m_mutex);
            if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
                throw Error("the HTTP client cannot be shut down from its own thread");
            }
            m_stopping = true;
            if (m_multi != nullptr) curl_multi_wakeup(m_multi);
        }
        if (m_thread.joinable()) m_thread.join();
        if (m_multi != nullptr) {
            curl_multi_cleanup(m_multi);
            m_multi = nullptr;
        }
    }

private:
    void Run() {
        for (;;) {
            bool stopping = false;
            bool cancel = false;
            std::size_t limit = 0;
            {
                std::lock_guard lock(m_mutex);
                for (auto& request : m_queue) m_waiting.push_back(std::move(request));
                m_queue.clear();
                stopping = m_stopping;
                cancel = std::exchange(m_cancel, false);
                limit = m_limit;
            }
            if (stopping) {
                AbortAll(m_waiting, kShutDown);
                return;
            }
            if (cancel) AbortAll(m_waiting, kCancelled);
            // Started here, as transfers end, rather than by whoever queued them: a limited
            // client keeps its slots busy without a round trip through another thread.
            while (!m_waiting.empty() && (limit == 0 || m_active.size() < limit)) {
                std::shared_ptr<Request> request = std::move(m_waiting.front());
                m_waiting.pop_front();
                const std::shared_ptr<Request> kept = request;
                try {
                    Start(std::move(request));
                } catch (const std::exception& e) {
                    // Ended here, or the request would never be done; the failure's own log
                    // line gives the reason.
                    Guarded([&] {
                        detail::Transfer(kept).Fail(std::string("cannot start the transfer: ") +
                                                    e.what());
                    });
                    Ended();
                }
            }
            Guarded([&] { Step(); });
        }
    }

    void Start(std::shared_ptr<Request> request) {
        auto transfer = std::make_unique<detail::Transfer>(std::move(request));
        if (transfer->ReadLocalFile()) {
            Ended();
            return;
        }
        if (!transfer->Prepare()) {
            transfer->Fail();
            Ended();
            return;
        }
        const CURLMcode added = curl_multi_add_handle(m_multi, transfer->Easy());
        if (added != CURLM_OK) {
            transfer->Fail(std::string("cannot start the transfer: ") + curl_multi_strerror(added));
            Ended();
            return;
        }
        m_active.emplace(transfer->Easy(), std::move(transfer));
    }

    // Moves every transfer on and ends those that are complete, then sleeps until there is
    // socket activity, a curl timer is due, or a caller wakes the thread; not when an ended
    // transfer freed a slot for a waiting one.
    void Step() {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        bool ended = false;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            auto found = m_active.find(easy);
            curl_multi_remove_handle(m_multi, easy);
            if (found == m_active.end()) continue;
            std::unique_ptr<detail::Transfer> transfer = std::move(found->second);
            m_active.erase(found);
            Guarded([&] { transfer->Finish(result); });
            Ended();
            ended = true;
        }
        if (ended && !m_waiting.empty()) return;
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }

    void AbortAll(std::deque<std::shared_ptr<Request>>& incoming, const char* reason) {
        for (auto& entry : m_active) {
            curl_multi_remove_handle(m_multi, entry.first);
            auto& transfer = entry.second;
            Guarded([&] { transfer->Fail(reason); });
            Ended();
        }
        m_active.clear();
        for (auto& request : incoming) {
            Guarded([&] { detail::Transfer(std::move(request)).Fail(reason); });
            Ended();
        }
        incoming.clear();
    }

    void Ended() {
        std::lock_guard lock(m_idleMutex);
        if (--m_outstanding == 0) m_idle.notify_all();
    }

    // The HTTP thread logs what goes wrong and goes on.
    template <typename F>
    static void Guarded(F&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("HTTP thread: ") + e.what());
        } catch (...) {
            engine::Log::Error("HTTP thread: unknown error");
        }
    }

    std::mutex m_stopMutex;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<Request>> m_queue;
    std::size_t m_limit = 0;  // guarded by m_mutex
    bool m_stopping = false;
    bool m_cancel = false;  // guarded by m_mutex
    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::unordered_map<CURL*, std::unique_ptr<detail::Transfer>> m_active;
    std::deque<std::shared_ptr<Request>> m_waiting;  // handed over, not started: HTTP thread
    std::mutex m_idleMutex;
    std::condition_variable m_idle;
    std::size_t m_outstanding = 0;  // handed over and not ended
};

Client::Client(RequestOptions defaults)
    : m_defaults(std::move(defaults)), m_worker(std::make_unique<Worker>()) {
    ValidateOptions(m_defaults);
    InitialiseCurlOnce();
}

Client::~Client() {
    Shutdown();
}

void Client::SetTransferLimit(std::size_t limit) {
    m_worker->SetLimit(limit);
}

void Client::CancelAll() {
    m_worker->Cancel();
}

void Client::Shutdown() {
    m_worker->Stop();
}

std::shared_ptr<Request> Client::Get(std::string url) {
    return Get(std::move(url), m_defaults);
}

std::shared_ptr<Request> Client::Get(std::string url, const RequestOptions& options) {
    return Submit(Method::Get, std::move(url), options, std::nullopt, {});
}

std::shared_ptr<Request> Client::Get(std::string url, const RequestOptions& options,
                                     std::function<void(const Request&)> onComplete) {
    DownloadCallbacks callbacks;
    callbacks.onComplete = std::move(onComplete);
    return Submit(Method::Get, std::move(url), options, std::nullopt, std::move(callbacks));
}

std::shared_ptr<Request> Client::Post(std::string url) {
    return Post(std::move(url), m_defaults);
}

std::shared_ptr<Request> Client::Post(std::string url, const RequestOptions& options) {
    return Submit(Method::Post, std::move(url), options, std::nullopt, {});
}

std::shared_ptr<Request> Client::Download(std::string url, std::filesystem::path file,
                                          DownloadCallbacks callbacks) {
    return Download(std::move(url), std::move(file), std::move(callbacks), m_defaults);
}

std::shared_ptr<Request> Client::Download(std::string url, std::filesystem::path file,
                                          DownloadCallbacks callbacks,
                                          const RequestOptions& options) {
    return Submit(Method::Get, std::move(url), options, std::move(file), std::move(callbacks));
}

std::shared_ptr<Request> Client::Submit(Method method, std::string url,
                                        const RequestOptions& options,
                                        std::optional<std::filesystem::path> file,
                                        DownloadCallbacks callbacks) {
    ValidateOptions(options);
    std::shared_ptr<Request> request(
        new Request(method, std::move(url), options, std::move(file), std::move(callbacks)));
    if (!m_worker->Enqueue(request)) detail::Transfer(request).Fail(kShutDown);
    return request;
}

}  // namespace http
