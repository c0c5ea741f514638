#include "src/net/NetworkManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/http/Client.h"
#include "platform/http/Reachability.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/Controller.h"
#include "src/core/Error.h"
#include "src/core/NotiConst.h"
#include "src/net/ByteBuffer.h"
#include "src/net/Protocal.h"
#include "src/net/SocketCommand.h"
#include "src/net/XNetWorkMsgDecoder.h"
#include "src/util/Util.h"

using engine::Log;

namespace Orvex {

namespace {

// The state the running manager's watch saw last; -1 when no watch runs. A script may read
// the state every frame: it gets this instead of a system call on the main thread.
std::atomic<std::int32_t> g_watchedState{-1};

std::int32_t LookAtNetworkState() {
    return static_cast<std::int32_t>(http::GetNetworkState());
}

// The HTTP settings are read for every request, so a changed setting takes effect at once.
http::RequestOptions RequestOptionsFromSettings() {
    // Gives the reference below a live object to bind to when no settings object is current.
    engine::AppSettings environmentOnly;
    const engine::AppSettings* current = engine::AppSettings::Current();
    const engine::AppSettings& settings = current ? *current : environmentOnly;
    http::RequestOptions options;
    options.connectTimeout = std::chrono::seconds(settings.GetIntOr(
        engine::AppSettings::kHttpConnectTimeout, engine::AppSettings::kDefaultHttpConnectTimeout));
    options.totalTimeout = std::chrono::seconds(settings.GetIntOr(
        engine::AppSettings::kHttpTotalTimeout, engine::AppSettings::kDefaultHttpTotalTimeout));
    options.maxRedirects = 5;
    // The HTTP layer can also read file:// for the launch; scripts must not reach it here.
    options.allowedSchemes = {"http", "https"};
    return options;
}

// The options, or none after logging why: a time-out setting that does not read must end the
// request as failed (its callback told), not leave the script waiting for an answer.
std::optional<http::RequestOptions> RequestOptionsOrLog() {
    try {
        return RequestOptionsFromSettings();
    } catch (const engine::AppSettingsError& e) {
        Log::Error(std::string("HTTP request not sent: ") + e.what());
        return std::nullopt;
    }
}

// Days from 1970-01-01 to a Gregorian date, negative before it. Counting years from March puts the
// leap day last, so no month length depends on it. For 1970-01-01, y becomes 1969, era 4, yoe 369,
// doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero; this
    // keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March counts as month 0 and February as 11. For m above 2 the unsigned sum with -3 wraps
    // round to the right small number.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Case-sensitive lookup giving 1 to 12; 0 means no such month, which ParseHttpDate refuses.
int MonthIndex(const char* name) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (std::string_view(name) == kMonths[i]) return i + 1;
    return 0;
}

// Offset east of UTC in seconds for the zone names an HTTP date may carry.
std::optional<int> ZoneOffset(const char* zone) {
    std::string_view z(zone);
    if (z == "GMT" || z == "UTC" || z == "UT" || z == "Z") return 0;
    if (z.size() == 5 && (z[0] == '+' || z[0] == '-')) {
        for (std::size_t i = 1; i < 5; ++i)
            if (z[i] < '0' || z[i] > '9') return std::nullopt;
        int hh = (z[1] - '0') * 10 + (z[2] - '0');
        int mm = (z[3] - '0') * 10 + (z[4] - '0');
        if (hh > 23 || mm > 59) return std::nullopt;
        // "+0530" gives 19800 and "-0800" gives -28800.
        int offset = hh * 3600 + mm * 60;
        return z[0] == '-' ? -offset : offset;
    }
    // Other zone names make the whole date unreadable instead of being taken as UTC.
    return std::nullopt;
}

}  // namespace

NetworkManager::NetworkManager() = default;
// Defined here because the header only forward-declares http::Client, and unique_ptr needs the
// complete type to delete it.
NetworkManager::~NetworkManager() = default;

void NetworkManager::Awake() {
    connect_time = 0;
    hasConnectTime = false;
    m_limits = NetLimits::Current();
    Queue().SetLimits({m_limits.eventQueueMaxEvents, m_limits.eventQueueMaxBytes});
    XNetWorkMsgDecoder::SetLimits(m_limits);
    socket = std::make_unique<SocketClient>(Queue(), m_limits);
    socket->OnRegister();
    StartStateWatch();
}

void NetworkManager::StartStateWatch() {
    std::function<std::int32_t()> source = m_networkState;
    if (!source) source = &LookAtNetworkState;
    m_stateWatch.Start(m_limits.statePollInterval, std::move(source), [](std::int32_t state) {
        g_watchedState = state;
        Queue().Add(Protocal::NetworkChanged, state, std::nullopt);
    });
    g_watchedState = m_stateWatch.Last();
}

void NetworkManager::SetLimits(const NetLimits& limits) {
    m_limits = limits;
    Queue().SetLimits({limits.eventQueueMaxEvents, limits.eventQueueMaxBytes});
    XNetWorkMsgDecoder::SetLimits(limits);
    if (socket) socket->SetLimits(limits);
    if (socket) StartStateWatch();
}

void NetworkManager::OnDestroy() {
    m_stateWatch.Stop();
    g_watchedState = -1;
    if (socket) socket->OnRemove();
    m_http.reset();
    Log::Info("~NetworkManager was destroy");
}

void NetworkManager::OnInit() {
    CallMethod("Start", {});
}

std::optional<std::vector<Value>> NetworkManager::CallMethod(const std::string& func,
                                                             const std::vector<Value>& args) {
    return Util::CallMethod("Network", func, args);
}

// The language runs the static's initialisation once, even if the first calls come from several
// threads together.
NetworkEventQueue& NetworkManager::Queue() {
    // Lives to the end of the process, like the events queued after a manager is gone.
    static NetworkEventQueue* queue = new NetworkEventQueue();
    return *queue;
}

void NetworkManager::AddEvent(std::int32_t _event, std::int32_t msgId,
                              std::optional<std::string> text) {
    // A missing text stays distinct from an empty one. The view borrows from text, which lives
    // until this call returns.
    Queue().Add(_event, msgId, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void NetworkManager::AddEvents(std::vector<NetworkEvent>&& events) {
    for (const NetworkEvent& e : events)
        Queue().Add(e.code, e.msgId,
                    e.text ? std::optional<std::string_view>(*e.text) : std::nullopt);
}

std::size_t NetworkManager::PendingEvents() {
    return Queue().Pending();
}

std::deque<NetworkEvent> NetworkManager::TakeEvents() {
    std::deque<NetworkEvent> events;
    Queue().Dispatch(Queue().Pending(), [&](const NetworkEventView& e) {
        events.emplace_back(e.code, e.msgId,
                            e.text ? std::optional<std::string>(*e.text) : std::nullopt,
                            e.cause ? std::optional<std::string>(*e.cause) : std::nullopt);
    });
    return events;
}

void NetworkManager::ClearEventsForTesting() {
    Queue().Clear();
}

// Caches the bus's answer, so a run of events costs one number comparison each. The route is
// looked up again only when the bus's generation differs from the remembered one; no registered
// command counts as another route.
bool NetworkManager::SocketCommandIsTheRoute() {
    Controller& bus = Controller::Instance();
    const std::uint64_t generation = bus.Generation();
    if (generation != m_routeGeneration) {
        const auto command = bus.CommandFor(NotiConst::DISPATCH_MESSAGE);
        m_routeIsSocketCommand = command && *command == CommandType::Of<SocketCommand>();
        m_routeGeneration = generation;
    }
    return m_routeIsSocketCommand;
}

void NetworkManager::DispatchEvent(const NetworkEventView& e) {
    // One failing handler must not swallow the events queued behind it.
    try {
        if (SocketCommandIsTheRoute()) {
            SocketCommand::Deliver(e);
            return;
        }
        std::optional<std::string> text, cause;
        if (e.text) text.emplace(*e.text);
        if (e.cause) cause.emplace(*e.cause);
        AppFacade::Instance().SendMessageCommand(
            NotiConst::DISPATCH_MESSAGE, Value(std::make_shared<const NetworkEvent>(
                                             e.code, e.msgId, std::move(text), std::move(cause))));
    } catch (const std::exception& ex) {
        Log::Error(std::string("DispatchMessage--->>>") + ex.what());
    }
}

void NetworkManager::Update() {
    NetworkEventQueue& queue = Queue();
    // The batch limit spreads a backlog over frames: with a limit of 100, 250 waiting events take
    // three frames.
    if (queue.Pending() == 0) return;
    // Events queued while these run (a handler may queue one) go to a later frame.
    queue.Dispatch(m_limits.dispatchBatch, [this](const NetworkEventView& e) { DispatchEvent(e); });
}

std::int32_t NetworkManager::GetNetworkState() {
    const std::int32_t watched = g_watchedState;
    return watched >= 0 ? watched : LookAtNetworkState();
}

std::int32_t NetworkManager::NetworkState() const {
    return m_networkState ? m_networkState() : LookAtNetworkState();
}

void NetworkManager::SetNetworkStateSource(std::function<std::int32_t()> source) {
    m_networkState = std::move(source);
    if (socket) StartStateWatch();
}

std::optional<std::string> NetworkManager::SendConnect(const std::string& host, std::int32_t port) {
    // A script that retries every frame would write a line a frame: one line, then a count.
    auto ignored = [&](const char* reason) {
        Log::WarningThrottled(std::string("SendConnect ignored: ") + reason,
                              std::string("SendConnect--->>>") + host + ":" + std::to_string(port) +
                                  " ignored (" + reason + ")");
        return std::optional<std::string>(reason);
    };
    if (NetworkState() == 2) return ignored(NoNetwork);
    const auto now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (hasConnectTime && now <= connect_time + ConnectInterval) return ignored(Throttled);
    // A call that fails on its arguments throws before this and must not swallow the next,
    // valid one; a lookup that fails later is an attempt and ends in Exception.
    socket->SendConnect(host, port);
    connect_time = now;
    hasConnectTime = true;
    return std::nullopt;
}

SendResult NetworkManager::SendMessage(ByteBuffer& buffer) {
    return socket->SendMessage(buffer);
}

void NetworkManager::SendMessage(std::int32_t, const std::vector<std::uint8_t>&) {}

SendResult NetworkManager::SendMessage(MsgValue::Map table) {
    return socket->SendMessage(std::move(table));
}

bool NetworkManager::HasMsgDef(std::int32_t msgId) {
    return msgId >= 0 && msgId <= 65535 &&
           XNetWorkMsgDecoder::HasMsgDef(static_cast<std::uint16_t>(msgId));
}

// A deliberate close queues no Disconnect event, and events already queued are still dispatched.
// Clearing the attempt lets a reconnect follow at once.
void NetworkManager::CloseSocket() {
    socket->Close();
    connect_time = 0;
    hasConnectTime = false;
}

bool NetworkManager::IsConnected() const {
    return socket && socket->IsConnected();
}

void NetworkManager::InitMsgDef(const std::string& jsonText) {
    // The socket client picks up the new definitions at its next read; packets of a read already
    // in progress use the old ones.
    XNetWorkMsgDecoder::InstallMsgDef(jsonText);
}

http::Client& NetworkManager::HttpClient() {
    if (!m_http) m_http = std::make_unique<http::Client>();
    return *m_http;
}

// Works byte by byte, so in UTF-8 "a b#é" becomes "a%20b%23%C3%A9". "%" is escaped as well: text
// that is already escaped, such as "%20", turns into "%2520", so this must be applied once.
std::string NetworkManager::EscapeUriString(const std::string& strPost) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto keep = [](unsigned char c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
        // Unreserved and reserved characters may stand in a URI. "#" is reserved too, but in a
        // query it would end the query and start a fragment, so it is escaped.
        return std::string_view("-._~:/?[]@!$&'()*+,;=").find(static_cast<char>(c)) !=
               std::string_view::npos;
    };
    std::string out;
    out.reserve(strPost.size());
    // The unsigned type keeps bytes above 127 positive, as the shift and the table index below
    // need.
    for (unsigned char c : strPost) {
        if (keep(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

void NetworkManager::SendHttpMessage(const std::string& url, const std::string& strPost,
                                     HttpCallback func) {
    if (NetworkState() == 2) {
        // Runs before SendHttpMessage returns, unlike the answers of a started request.
        if (func) func(HttpNoNetwork);
        return;
    }
    StartTask(SendPostMessage(std::move(func), url, EscapeUriString(strPost)));
}

engine::FrameTask NetworkManager::SendPostMessage(HttpCallback func, std::string url,
                                                  std::string postData) {
    const std::optional<http::RequestOptions> options = RequestOptionsOrLog();
    if (!options) {
        if (func) func(HttpFailed);
        co_return;
    }
    auto request = HttpClient().Post(url + "?" + postData, *options);
    // A named awaiter: GCC 12 destroys some temporaries of a co_await expression twice, which
    // here released the request under the task's feet. Checked from the next frame on, so that a
    // transfer that happens to be over already never answers inside the call.
    auto done = engine::UntilDoneLater(*request);
    co_await done;
    if (!func) co_return;
    if (request->IsNetworkError() || request->IsHttpError()) {
        func(HttpFailed);
    } else {
        func(request->BodyText());
    }
}

void NetworkManager::HttpRequest(HttpRequestFields request, HttpAnswerCallback func) {
    const std::optional<http::RequestOptions> settings = RequestOptionsOrLog();
    if (!settings) throw Error("HttpRequest: the HTTP settings do not read (see the log)");
    http::RequestOptions options = *settings;
    for (char& c : request.method)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (request.method.empty()) throw Error("HttpRequest: the method is empty");
    if (!(request.timeoutSeconds >= 0) || request.timeoutSeconds > 24 * 3600)
        throw Error("HttpRequest: the time-out must be 0 to 86400 seconds");
    if (request.timeoutSeconds > 0) {
        options.totalTimeout = std::chrono::milliseconds(
            std::max<long long>(1, static_cast<long long>(request.timeoutSeconds * 1000)));
    }
    const http::Method method = request.method == "POST" ? http::Method::Post : http::Method::Get;
    if (request.method != "GET" && request.method != "POST") options.method = request.method;
    options.headers = std::move(request.headers);
    options.body = std::move(request.body);
    try {
        http::ValidateOptions(options);
    } catch (const std::exception& e) {
        throw Error(std::string("HttpRequest: ") + e.what());
    }
    StartTask(HttpRequestTask(std::move(options), method, std::move(request.url), std::move(func)));
}

engine::FrameTask NetworkManager::HttpRequestTask(http::RequestOptions options, http::Method method,
                                                  std::string url, HttpAnswerCallback func) {
    HttpAnswer answer;
    if (NetworkState() == 2) {
        // Answered a frame later like every other outcome, never inside the call.
        co_await engine::EndOfFrame();
        answer.cause = "no network";
    } else {
        auto request = method == http::Method::Post ? HttpClient().Post(url, options)
                                                    : HttpClient().Get(url, options);
        // A named awaiter: GCC 12 destroys some temporaries of a co_await expression twice.
        auto done = engine::UntilDoneLater(*request);
        co_await done;
        if (request->IsNetworkError()) {
            answer.cause = request->ErrorText().empty() ? "network error" : request->ErrorText();
        } else {
            answer.status = request->StatusCode();
            answer.body = request->BodyText();
            answer.headers = request->Headers();
        }
    }
    if (func) func(answer);
}

void NetworkManager::NetworkTime(const std::string& url, TimeCallback func) {
    // The argument order picks the overload: callback first is the coroutine, url first is this
    // starter.
    StartTask(NetworkTime(std::move(func), url));
}

engine::FrameTask NetworkManager::NetworkTime(TimeCallback func, std::string url) {
    // Without options the request fails before it is sent: the answer is the fallback below.
    if (const std::optional<http::RequestOptions> options = RequestOptionsOrLog()) {
        auto request = HttpClient().Get(url, *options);
        // A named awaiter: GCC 12 destroys some temporaries of a co_await expression twice,
        // which here released the request under the task's feet. From the next frame on, as
        // for the other requests.
        auto done = engine::UntilDoneLater(*request);
        co_await done;
        if (!func) co_return;
        if (!request->IsNetworkError() && !request->IsHttpError()) {
            // HTTP/2 and many servers send the name in lower case: the first match in any case.
            if (auto date = request->FindHeader("Date")) {
                if (auto seconds = ParseHttpDate(*date)) {
                    func(std::to_string(*seconds), "net");
                    co_return;
                }
            }
        }
    }
    if (!func) co_return;
    // The device clock is the documented fallback, so this is the one wall-clock read.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    func(std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()), "local");
}

// Tries three date forms in turn and then checks the fields. "Fri, 02 Jan 1970 01:00:05 +0100" is
// day 1, so 86400 + 3605 - 3600 gives 86405. The weekday must be present but is not compared with
// the date.
std::optional<std::int64_t> NetworkManager::ParseHttpDate(const std::string& text) {
    // Each array is one longer than the width in its sscanf format, leaving room for the
    // terminating zero.
    char wday[16] = {}, mon[4] = {}, zone[8] = {};
    int day = 0, year = 0, hh = 0, mm = 0, ss = 0, used = 0;
    std::string_view t(text);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // sscanf needs a terminated string, which the trimmed view is not.
    const std::string s(t);
    const char* c = s.c_str();
    // sscanf does not count %n, so used shows separately that the format was read to its end;
    // comparing it with the length refuses trailing text. It is set back to 0 before each further
    // form.
    auto whole = [&](int matched, int expected) {
        return matched == expected && used == static_cast<int>(s.size());
    };

    bool twoDigitYear = false;
    std::optional<int> offset;
    if (whole(std::sscanf(c, "%15[A-Za-z], %2d %3s %4d %2d:%2d:%2d %7s%n", wday, &day, mon, &year,
                          &hh, &mm, &ss, zone, &used),
              8)) {
        offset = ZoneOffset(zone);  // IMF-fixdate (RFC 1123)
    } else if (used = 0; whole(std::sscanf(c, "%15[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %7s%n", wday,
                                           &day, mon, &year, &hh, &mm, &ss, zone, &used),
                               8)) {
        offset = ZoneOffset(zone);  // RFC 850
        twoDigitYear = true;
    } else if (used = 0; whole(std::sscanf(c, "%3[A-Za-z] %3s %2d %2d:%2d:%2d %4d%n", wday, mon,
                                           &day, &hh, &mm, &ss, &year, &used),
                               7)) {
        offset = 0;  // asctime
    }
    // Empty both when no form matched and when the zone is unknown.
    if (!offset) return std::nullopt;
    // 69 becomes 2069 and 70 becomes 1970.
    if (twoDigitYear) year += year < 70 ? 2000 : 1900;
    const int month = MonthIndex(mon);
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month test must come first, as month 0 would index before the table. Second 60 is let
    // through for leap seconds and equals the start of the next minute.
    if (month == 0 || day < 1 || day > kDays[month - 1] || year < 1 || hh > 23 || mm > 59 ||
        ss > 60 || hh < 0 || mm < 0 || ss < 0)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           static_cast<long>(hh) * 3600 + static_cast<long>(mm) * 60 + ss - *offset;
}

}  // namespace Orvex
