#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/lua/Call.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/core/AppFacade.h"
#include "src/core/Error.h"
#include "src/core/ManagerName.h"
#include "src/net/ByteBuffer.h"
#include "src/net/MsgValue.h"
#include "src/net/NetworkManager.h"
#include "src/net/SocketCommand.h"
#include "src/script/LuaManager.h"
#include "src/script/LuaValue.h"

namespace Orvex::bind {
namespace {

// Delivers network events to Network.OnSocket(code, msgId, text, cause) in the runtime of the
// script host registered as "LuaScriptMgr". The function is looked up for every event as Lua's own
// indexing finds it (a script may replace it at any time), and the text is pushed straight
// from the event queue's memory. A script error is logged once, with its traceback, and the
// next event goes on. Main thread.
class LuaNetworkReceiver : public NetworkEventReceiver {
public:
    void OnSocket(std::int32_t code, std::int32_t msgId, std::optional<std::string_view> text,
                  std::optional<std::string_view> cause) override {
        LuaManager* host = m_host.Get();
        if (!host) {
            host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
            if (!host) return;
            m_host = host;
        }
        lua::State* state = host->State();
        if (!state || !state->IsOpen()) return;
        lua_State* L = state->L();
        const int top = lua_gettop(L);
        lua::PushTraceback(L);  // kept per runtime: nothing is allocated for it per event
        lua_getfield(L, LUA_GLOBALSINDEX, "Network");
        if (lua_istable(L, -1)) lua_getfield(L, -1, "OnSocket");
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, top);
            engine::Log::Warning("Lua function Network.OnSocket not exists");
            return;
        }
        lua_pushinteger(L, code);
        lua_pushinteger(L, msgId);
        for (const auto& s : {text, cause}) {
            if (s) {
                lua_pushlstring(L, s->data(), s->size());
            } else {
                lua_pushnil(L);
            }
        }
        try {
            lua::PCallWith(L, 4, 0, top + 1);
        } catch (const lua::Error& e) {
            engine::Log::Error(e.Full());
        }
        lua_settop(L, top);
    }

private:
    engine::Handle<LuaManager> m_host;  // found again once it is gone
};

// A message table nests one level per "MT" field; anything deeper is a table that reaches
// itself (or a script fault), which would otherwise recurse until the native stack runs out.
constexpr int kMaxMessageDepth = 16;

// Puts the stack back as it was when an error leaves the reader half-way through a table.
struct TopRestore {
    lua_State* L;
    int top;
    ~TopRestore() { lua_settop(L, top); }
};

std::string KeyText(lua_State* L, int index, const std::string& where) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            return std::string(s, n);
        }
        case LUA_TNUMBER: {
            // Not lua_tostring: converting the key in place would break the traversal.
            const double d = lua_tonumber(L, index);
            if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
                return std::to_string(static_cast<std::int64_t>(d));
            throw Error("SendMessage: " + where + " has a fractional number as a key");
        }
        default:
            throw Error(std::string("SendMessage: ") + where + " has a " + luaL_typename(L, index) +
                        " as a key");
    }
}

// The table at `index` as an encoder map; `where` names it in errors.
MsgValue::Map ReadMap(lua_State* L, int index, int depth, const std::string& where) {
    if (depth > kMaxMessageDepth)
        throw Error("SendMessage: " + where + " nests deeper than " +
                    std::to_string(kMaxMessageDepth) + " levels (does a table hold itself?)");
    if (!lua_checkstack(L, 4)) throw Error("SendMessage: the script stack is exhausted");
    const int table = index < 0 ? lua_gettop(L) + index + 1 : index;
    MsgValue::Map map;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const std::string key = KeyText(L, -2, where);
        const std::string field = where + "." + key;
        switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN:
                map.insert_or_assign(key, MsgValue(lua_toboolean(L, -1) != 0));
                break;
            case LUA_TNUMBER:
                map.insert_or_assign(key, MsgValue(static_cast<double>(lua_tonumber(L, -1))));
                break;
            case LUA_TSTRING: {
                size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                map.insert_or_assign(key, MsgValue(std::string(s, n)));
                break;
            }
            case LUA_TTABLE:
                map.insert_or_assign(key, MsgValue(ReadMap(L, -1, depth + 1, field)));
                break;
            default:
                throw Error("SendMessage: " + field + " holds a " + luaL_typename(L, -1) +
                            ", which no message field can carry");
        }
        lua_pop(L, 1);
    }
    return map;
}

// A script table ("msg" = message id, the other keys the fields) as the encoder reads it.
MsgValue::Map MessageOf(const lua::TableRef& table) {
    lua_State* L = table.State();
    if (!L) throw Error("SendMessage: the message table belongs to a closed script runtime");
    TopRestore restore{L, lua_gettop(L)};
    table.Push(L);
    return ReadMap(L, -1, 0, "message");
}

// true, or false and why the send went nowhere.
using SendAnswer = std::tuple<bool, std::optional<std::string>>;

SendAnswer Answer(SendResult result) {
    if (result == SendResult::Sent) return {true, std::nullopt};
    return {false, std::string(SendResultText(result))};
}

SendAnswer SendTable(NetworkManager& net, const lua::TableRef& table) {
    if (!table.Valid()) throw Error("SendMessage: the message table is nil");
    return Answer(net.SendMessage(MessageOf(table)));
}

// true, or false and the reason no attempt was made.
SendAnswer Connect(NetworkManager& net, const std::string& host, std::int32_t port) {
    auto ignored = net.SendConnect(host, port);
    if (!ignored) return {true, std::nullopt};
    return {false, std::move(ignored)};
}

lua::Value CallNetworkMethod(NetworkManager& net, const std::string& func,
                             const lua::TableRef& args) {
    std::vector<Value> list;
    for (const lua::Value& v : ArrayOf(args)) list.push_back(ToValue(v));
    const auto results = net.CallMethod(func, list);
    lua_State* L = args.State();
    if (!L || !results) return {};
    return ResultTable(L, ToLuaValues(L, *results));
}

// HttpRequest's callback: (status, body, headers, cause), status 0 and cause set when no
// response arrived.
using ScriptHttpCallback =
    std::function<void(std::int32_t, const std::string&, lua::Value, lua::Value)>;

std::string TextField(const lua::TableRef& request, const char* key, const char* fallback) {
    const lua::Value v = request.Get(key);
    if (v.IsNil()) {
        if (fallback) return fallback;
        throw Error(std::string("HttpRequest: request.") + key + " is missing");
    }
    if (!v.IsString()) throw Error(std::string("HttpRequest: request.") + key + " is not a string");
    return v.AsString();
}

NetworkManager::HttpRequestFields RequestOf(const lua::TableRef& request) {
    if (!request.Valid()) throw Error("HttpRequest: the request table is nil");
    NetworkManager::HttpRequestFields s;
    s.url = TextField(request, "url", nullptr);
    s.method = TextField(request, "method", "GET");
    if (const lua::Value body = request.Get("body"); !body.IsNil())
        s.body = TextField(request, "body", "");
    if (const lua::Value t = request.Get("timeout"); !t.IsNil()) {
        if (!t.IsNumber()) throw Error("HttpRequest: request.timeout is not a number");
        s.timeoutSeconds = t.AsNumber();
    }
    const lua::Value headers = request.Get("headers");
    if (headers.IsNil()) return s;
    if (!headers.IsTable()) throw Error("HttpRequest: request.headers is not a table");
    lua_State* L = request.State();
    lua::StackGuard guard(L);
    headers.Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING) {
            lua_pop(L, 3);
            throw Error("HttpRequest: request.headers must map names to strings");
        }
        s.headers.push_back({lua_tostring(L, -2), lua_tostring(L, -1)});
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // lua_next's order is the table's: sent sorted, so that a request is the same every run.
    std::sort(s.headers.begin(), s.headers.end(),
              [](const http::Header& a, const http::Header& b) { return a.name < b.name; });
    return s;
}

void HttpRequestFromScript(NetworkManager& net, const lua::TableRef& request,
                           ScriptHttpCallback func) {
    net.HttpRequest(RequestOf(request), [request, func = std::move(func)](
                                            const NetworkManager::HttpAnswer& answer) {
        lua_State* L = request.State();
        if (!func || !L) return;
        lua::TableRef headers;
        {
            lua::StackGuard guard(L);
            lua_createtable(L, 0, static_cast<int>(answer.headers.size()));
            // A name sent twice keeps its values joined, as HTTP allows; names are lower-cased
            // so that a script finds them whatever case the server used.
            for (const http::Header& h : answer.headers) {
                std::string name = h.name;
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                lua_pushlstring(L, name.data(), name.size());
                lua_rawget(L, -2);
                std::string value = lua_isstring(L, -1)
                                        ? std::string(lua_tostring(L, -1)) + ", " + h.value
                                        : h.value;
                lua_pop(L, 1);
                lua_pushlstring(L, name.data(), name.size());
                lua_pushlstring(L, value.data(), value.size());
                lua_rawset(L, -3);
            }
            headers = lua::TableRef(lua::Ref::Pop(L));
        }
        func(static_cast<std::int32_t>(answer.status), answer.body, lua::Value(headers),
             answer.cause.empty() ? lua::Value() : lua::Value(answer.cause));
    });
}

}  // namespace

// The two operations that hand back an unstarted frame task are started here, on the manager:
// scripts have no way to start a native task, so one handed to them would never run.
void BindNetworkManager(lua::Registry& r) {
    // The events the network manager dispatches reach the scripts through this receiver.
    static LuaNetworkReceiver receiver;
    SocketCommand::SetReceiver(&receiver);
    lua::ClassBuilder<NetworkManager>(r, "Orvex", "NetworkManager")
        .Base<::Manager>()
        .Function("OnInit", &NetworkManager::OnInit)
        .Function("Unload", &NetworkManager::Unload)
        // CallMethod(func [, args]): the results as one array table, nil for none.
        .Function("CallMethod", &CallNetworkMethod, lua::Defaults(lua::TableRef()))
        // SendConnect(host, port): true, or false and "throttled" / "no network".
        .Function("SendConnect", &Connect)
        // SendMessage(...): true, or false and "not connected" / "send queue full" / ...
        .Function("SendMessage",
                  [](NetworkManager& n, ByteBuffer& b) { return Answer(n.SendMessage(b)); })
        .Function("SendMessage", [](NetworkManager& n, std::int32_t cmd,
                                    const lua::Bytes& data) { n.SendMessage(cmd, data); })
        .Function("SendMessage", &SendTable)
        .Function("SendHttpMessage",
                  [](NetworkManager& n, const std::string& url, const std::string& data,
                     NetworkManager::HttpCallback func) {
                      n.SendHttpMessage(url, data, std::move(func));
                  })
        .Function("SendPostMessage",
                  [](NetworkManager& n, NetworkManager::HttpCallback func, const std::string& url,
                     const std::string& postData) {
                      n.StartTask(n.SendPostMessage(std::move(func), url, postData));
                  })
        .Function("NetworkTime",
                  [](NetworkManager& n, const std::string& url, NetworkManager::TimeCallback func) {
                      n.NetworkTime(url, std::move(func));
                  })
        .Function("NetworkTime",
                  [](NetworkManager& n, NetworkManager::TimeCallback func, const std::string& url) {
                      n.StartTask(n.NetworkTime(std::move(func), url));
                  })
        .Function("HttpRequest", &HttpRequestFromScript)
        .Function("CloseSocket", &NetworkManager::CloseSocket)
        .Function("IsConnected", &NetworkManager::IsConnected)
        .Function("DroppedSends",
                  [](NetworkManager& n) { return static_cast<double>(n.DroppedSends()); })
        .Function("HasMsgDef",
                  [](NetworkManager&, std::int32_t id) { return NetworkManager::HasMsgDef(id); })
        .Function("InitMsgDef", &NetworkManager::InitMsgDef)
        // AddEvent(code, msgId [, text]): a connect or disconnect carries no text.
        .Static("AddEvent", &NetworkManager::AddEvent, lua::Defaults(std::optional<std::string>()))
        .StaticProperty("GetNetworkState", &NetworkManager::GetNetworkState);
}

}  // namespace Orvex::bind
