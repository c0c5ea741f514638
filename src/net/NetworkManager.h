#pragma once
// The scripts' door to the game server and to HTTP: owns the socket client, carries its events
// from the I/O thread to the main thread (a static queue drained onto the bus once per frame as
// "DispatchMessage"), and offers two HTTP operations of its own: a request whose answer text
// goes to a callback, and the server's time from an HTTP "Date" header.
//
// Dispatch: at most Limits().dispatchBatch events a frame, in queue order; the rest wait for
// the next frame, so a flood cannot stall the frame loop. When the bus routes
// "DispatchMessage" to SocketCommand (as the start-up registers it), each event is handed to
// it directly, which is the delivery the bus would make, without building a message per event.
//
// Threads: AddEvent / AddEvents from any thread; everything else on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/FrameTask.h"
#include "platform/http/Headers.h"
#include "platform/http/Options.h"
#include "platform/http/Request.h"
#include "src/core/Manager.h"
#include "src/core/Value.h"
#include "src/net/MsgValue.h"
#include "src/net/NetLimits.h"
#include "src/net/NetworkEvent.h"
#include "src/net/NetworkEventQueue.h"
#include "src/net/NetworkStateWatch.h"
#include "src/net/SocketClient.h"

class ByteBuffer;

namespace http {
class Client;
}

namespace Orvex {

class NetworkManager : public Manager {
public:
    // Called with the answer text of SendHttpMessage.
    using HttpCallback = std::function<void(const std::string&)>;
    // Called with the seconds since 1970 (decimal text) and "net" or "local".
    using TimeCallback = std::function<void(const std::string&, const std::string&)>;

    static constexpr float ConnectInterval = 2.0f;  // seconds between two connect attempts
    static constexpr const char* HttpNoNetwork = "{\"msg\":\"error-1\"}";
    static constexpr const char* HttpFailed = "{\"msg\":\"error0\"}";

    NetworkManager();
    ~NetworkManager() override;

    // Calls the script function Network.Start with no arguments.
    void OnInit();
    // Nothing to release beyond what destruction releases; kept for the game manager's call.
    void Unload() {}
    // Calls the script function "Network." + func with args through the script host; none when
    // no script host is registered, otherwise its results.
    std::optional<std::vector<Value>> CallMethod(const std::string& func,
                                                 const std::vector<Value>& args);

    // Appends one network event to the queue. Any thread.
    static void AddEvent(std::int32_t _event, std::int32_t msgId, std::optional<std::string> text);
    // Appends events in order. Any thread.
    static void AddEvents(std::vector<NetworkEvent>&& events);
    // The process-wide event queue (it exists before any manager and outlives them).
    static NetworkEventQueue& Queue();
    // Events waiting for dispatch. Any thread.
    static std::size_t PendingEvents();
    // Takes every queued event out, in queue order, as the dispatch would (for tests and
    // benchmarks standing in for the frame loop). One consumer thread at a time.
    static std::deque<NetworkEvent> TakeEvents();
    // Drops every queued event; for tests that share the process-wide queue.
    static void ClearEventsForTesting();

    // The limits in force: read from the application settings when the manager is created.
    // SetLimits applies new ones to the queue, the codec and the next connection.
    const NetLimits& Limits() const { return m_limits; }
    void SetLimits(const NetLimits& limits);

    // Why a SendConnect made no attempt.
    static constexpr const char* Throttled = "throttled";
    static constexpr const char* NoNetwork = "no network";

    // Connects the socket client, unless there is no network or the last attempt was at most
    // 2 seconds ago (real time since start-up): then returns the reason ("no network",
    // "throttled") and logs it, and no event follows, since no attempt was made. Otherwise
    // returns none and the attempt ends in Connect or in Exception with its cause. A port
    // outside 1..65535 throws Orvex::Error and is no attempt.
    std::optional<std::string> SendConnect(const std::string& host, std::int32_t port);
    // Sends the buffer's bytes through the socket client and closes the buffer.
    SendResult SendMessage(ByteBuffer& buffer);
    // Does nothing: there is no such message form.
    void SendMessage(std::int32_t cmd, const std::vector<std::uint8_t>& data);
    // Encodes a script table ("msg" = message id, the other keys the fields) and sends it;
    // encoding errors throw Orvex::Error.
    SendResult SendMessage(MsgValue::Map table);
    // Sends dropped while not connected or refused for a full send queue.
    std::uint64_t DroppedSends() const { return socket ? socket->DroppedSends() : 0; }
    // Whether the installed definitions have the message id.
    static bool HasMsgDef(std::int32_t msgId);

    // Without a network, func gets "{\"msg\":\"error-1\"}" at once. Otherwise starts a POST of
    // url + "?" + the escaped strPost (hosted by this manager); func gets the answer text, or
    // "{\"msg\":\"error0\"}" for any failure (network, HTTP status, time-out, scheme other than
    // http/https). func may be empty.
    void SendHttpMessage(const std::string& url, const std::string& strPost, HttpCallback func);
    // The POST task of SendHttpMessage, not yet started; postData is already escaped.
    engine::FrameTask SendPostMessage(HttpCallback func, std::string url, std::string postData);
    // strPost with every character that may not stand in a URI query percent-encoded ("#"
    // included; reserved characters such as "&", "=" and "?" stay). Pure.
    static std::string EscapeUriString(const std::string& strPost);

    // A request a game shapes itself, beside the two calls above that only POST.
    struct HttpRequestFields {
        std::string method = "GET";  // any letters, sent upper-cased
        std::string url;             // http:// or https://
        std::vector<http::Header> headers;
        std::optional<std::string> body;  // none: no body (an empty form for POST)
        double timeoutSeconds = 0;        // the whole transfer; 0: the http_total_timeout setting
    };
    // Any response, whatever its status, is an answer; `cause` is set only when no response
    // arrived (refused, timed out, a body over http_max_body_bytes, no network, ...).
    struct HttpAnswer {
        long status = 0;
        std::string body;
        std::vector<http::Header> headers;
        std::string cause;
    };
    using HttpAnswerCallback = std::function<void(const HttpAnswer&)>;
    // Checks the request (throws Orvex::Error for a method, header or time-out that cannot be
    // sent) and starts its task on this manager: func is called once, on the main thread, in
    // a later frame. func may be empty.
    void HttpRequest(HttpRequestFields request, HttpAnswerCallback func);

    // Starts the network-time task: func gets the "Date" header of a GET of url as seconds
    // since 1970 and "net", or the device's time and "local" on any failure.
    void NetworkTime(const std::string& url, TimeCallback func);
    // The network-time task, not yet started.
    engine::FrameTask NetworkTime(TimeCallback func, std::string url);
    // Seconds since 1970-01-01 UTC of an HTTP date (IMF-fixdate, RFC 850 or asctime form);
    // none when the text is no such date. Pure.
    static std::optional<std::int64_t> ParseHttpDate(const std::string& text);

    // Closes the socket client's connection and forgets the last connect attempt.
    void CloseSocket();
    bool IsConnected() const;
    // 0 local-area network, 1 carrier network only, 2 no network: what the running manager's
    // watch saw last (at most net_state_poll_interval old), or a look now when none runs.
    static std::int32_t GetNetworkState();

    // Parses a definition document (JSON text), clears the definitions and installs it. Throws
    // Orvex::Error naming what is wrong.
    void InitMsgDef(const std::string& jsonText);

    SocketClient& Socket() { return *socket; }
    float ConnectTime() const { return connect_time; }
    // Replaces where the network state comes from (tests); empty restores GetNetworkState.
    // The watch that queues NetworkChanged (105) looks at the new source from now on. The
    // source is called on the watch's thread too.
    void SetNetworkStateSource(std::function<std::int32_t()> source);

    const char* TypeName() const override { return "NetworkManager"; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::int32_t NetworkState() const;
    void StartStateWatch();
    http::Client& HttpClient();
    engine::FrameTask HttpRequestTask(http::RequestOptions options, http::Method method,
                                      std::string url, HttpAnswerCallback func);
    void DispatchEvent(const NetworkEventView& event);
    bool SocketCommandIsTheRoute();

    std::unique_ptr<SocketClient> socket;
    float connect_time = 0;
    bool hasConnectTime = false;  // connect_time may legitimately be 0 s after start-up
    std::function<std::int32_t()> m_networkState;
    std::unique_ptr<http::Client> m_http;
    NetLimits m_limits;
    NetworkStateWatch m_stateWatch;
    // What the bus's route for "DispatchMessage" was when its registrations last changed.
    std::uint64_t m_routeGeneration = ~std::uint64_t{0};
    bool m_routeIsSocketCommand = false;
};

}  // namespace Orvex
