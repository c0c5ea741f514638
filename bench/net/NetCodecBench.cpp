// EncodeMsg and DecodeMsg of the worked example and of a 50-field message with a 20-element
// list. Baselines in the same run: a memcpy of the body (bytes per second), the scripts' own
// evaluation of the table text (luaL_loadbuffer + lua_pcall), and lua-cjson decoding the same
// message as JSON text. The goal: DecodeMsg costs no more than a quarter of the evaluation.

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/net/XNetWorkMsgDecoder.h"

// Measures encoding and decoding on two prepared messages that the benchmarks share. A benchmark
// first calls Setup, which installs the definitions, then Pick, which builds the chosen message on
// first use by encoding its values once and decoding the result. That order matters, because
// building a message already needs its definition. The timed loops then only read the finished
// message. Throughput is counted in bytes of the encoded body everywhere, even where the input is
// table text or JSON, so the rates compare directly.
extern "C" int luaopen_cjson(lua_State* L);

namespace {

using Map = MsgValue::Map;

// prefix followed by n in decimal (built by appending; GCC 12 at -O3 misreads "x" + to_string).
std::string Cat(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

// One message in each form a benchmark takes as input. Make derives body, tableText and json from
// id and values, so the forms describe the same content.
struct Message {
    std::uint16_t id;
    Map values;
    std::vector<std::uint8_t> body;
    std::string tableText;
    std::string json;
};

// Message 2000 gets n, items and f0 to f47, which makes 50 fields. The MT entries name the id of
// the element's definition: 1500 refers to 1501, and 2000 to 2001.
std::string Definitions() {
    nlohmann::json doc = nlohmann::json::parse(R"([
      {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
      {"id": 1501, "def": [["x", "w", 0]]},
      {"id": 2001, "def": [["id", "i", 0], ["count", "w", 0], ["label", "s", 0]]}
    ])");
    static const char* codes[] = {"b", "w", "W", "i", "I", "d", "s", "S", "N"};
    nlohmann::json big = nlohmann::json::array();
    big.push_back({"n", "B", 0});
    big.push_back({"items", "MT", 2001});
    for (int k = 0; k < 48; ++k) {
        std::string code = codes[k % 9];
        // The codes repeat every nine fields: k = 7 gives ["f7", "S", 12], k = 8 gives ["f8", "N",
        // 4], and k = 9 starts again at "b".
        big.push_back({Cat("f", k), code, code == "S" ? 12 : code == "N" ? 4 : 0});
    }
    // Braces holding only pairs that start with a string become a JSON object here, while the
    // three-element rows above become arrays.
    doc.push_back({{"id", 2000}, {"def", big}});
    return doc.dump();
}

// Recurses into lists, whose elements are messages themselves. A field that is neither integer nor
// text is taken to be a list.
nlohmann::json ToJson(const DecodedMsg& m) {
    nlohmann::json o = nlohmann::json::object();
    for (const DecodedField& f : m.fields) {
        if (f.IsInteger())
            o[f.name] = f.Integer();
        else if (f.IsText())
            o[f.name] = f.Text();
        else {
            // Starting from array() makes an empty list come out as [] and not as null.
            nlohmann::json list = nlohmann::json::array();
            for (const DecodedMsg& sub : f.List()) list.push_back(ToJson(sub));
            o[f.name] = list;
        }
    }
    return o;
}

Message Make(std::uint16_t id, Map values) {
    Message m{id, std::move(values), {}, {}, {}};
    // Reads m.values, since the parameter was moved from on the line above. value() throws if
    // encoding fails, so a bad definition or value stops the run before any timing.
    auto packet = XNetWorkMsgDecoder::EncodeMsg(id, m.values).value();
    // The first 10 bytes of the packet are its header. The decoder takes the body without them,
    // but a size that includes them.
    m.body.assign(packet.begin() + 10, packet.end());
    auto decoded = XNetWorkMsgDecoder::DecodeMsg(id, static_cast<std::int32_t>(packet.size()),
                                                 m.body, m.tableText);
    m.json = ToJson(decoded.value()).dump();
    return m;
}

// The n of 2 matches the two list entries, which are keyed by their index as text.
const Message& Worked() {
    static const Message m = Make(
        1500,
        Map{{"n", 2}, {"list", Map{{"0", Map{{"x", 5}}}, {"1", Map{{"x", -1}}}}}, {"name", "ab"}});
    return m;
}

const Message& Big() {
    static const Message m = [] {
        // Must keep the same codes in the same order as Definitions, because field f<k> gets a
        // value of the kind that its code there calls for.
        static const char* codes[] = {"b", "w", "W", "i", "I", "d", "s", "S", "N"};
        Map v{{"n", 20}};
        Map items;
        for (int i = 0; i < 20; ++i)
            items[std::to_string(i)] =
                Map{{"id", 100000 + i}, {"count", i * 3}, {"label", Cat("item", i)}};
        v["items"] = items;
        for (int k = 0; k < 48; ++k) {
            std::string code = codes[k % 9];
            std::string name = Cat("f", k);
            if (code == "s")
                v[name] = Cat("text field ", k);
            else if (code == "S")
                v[name] = Cat("fixed", k);
            else if (code == "N")
                v[name] = "abcd";
            else if (code == "d")
                v[name] = 1234567.0 * k;
            else
                v[name] = k * 5;
        }
        return Make(2000, v);
    }();
    return m;
}

// Only the requested message is built; any argument other than 0 selects the large one.
const Message& Pick(int which) {
    return which == 0 ? Worked() : Big();
}

void Setup() {
    // The comma expression discards the result of the install and stores true, so the static's
    // initialization runs the install once however many benchmarks call Setup.
    static const bool done = (XNetWorkMsgDecoder::InstallMsgDef(Definitions()), true);
    (void)done;
}

void BM_EncodeMsg(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto packet = XNetWorkMsgDecoder::EncodeMsg(m.id, m.values);
        benchmark::DoNotOptimize(packet);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

// The text alone, as the socket client decodes.
void BM_DecodeMsgText(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    std::string text;
    // Adds the header back: a body of 8 bytes is passed with size 18.
    auto size = static_cast<std::int32_t>(m.body.size() + 10);
    for (auto _ : state) {
        // Empties the string but keeps its buffer, so later iterations don't pay for growing it
        // again.
        text.clear();
        bool ok = XNetWorkMsgDecoder::DecodeMsgText(m.id, size, m.body, text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

// Text and values.
void BM_DecodeMsg(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    std::string text;
    auto size = static_cast<std::int32_t>(m.body.size() + 10);
    for (auto _ : state) {
        text.clear();
        // The decoded values are destroyed within the iteration, so the time includes building and
        // freeing them.
        auto decoded = XNetWorkMsgDecoder::DecodeMsg(m.id, size, m.body, text);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

void BM_MemcpyBody(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    // Source and destination far apart, away from the back-to-back copy trap of this libc.
    auto src = std::make_unique<std::uint8_t[]>(m.body.size() + 4096);
    auto spacer = std::make_unique<std::uint8_t[]>(1 << 20);
    auto dst = std::make_unique<std::uint8_t[]>(m.body.size() + 4096);
    benchmark::DoNotOptimize(spacer.get());
    std::memcpy(src.get(), m.body.data(), m.body.size());
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), m.body.size());
        benchmark::DoNotOptimize(dst.get());
        // Makes the compiler treat the copied bytes as read, so it can't drop the repeated memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

// Owns one Lua state and closes it at the end of the benchmark, also after a break on error.
struct Lua {
    Lua() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~Lua() { lua_close(L); }
    lua_State* L;
};

void BM_LuaEvalTableText(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    Lua lua;
    for (auto _ : state) {
        // Compiles and runs the text anew in each iteration. Whichever call fails leaves its
        // message on top of the stack, where the next line reads it.
        if (luaL_loadbuffer(lua.L, m.tableText.data(), m.tableText.size(), "=msg") != 0 ||
            lua_pcall(lua.L, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(lua.L, -1));
            break;
        }
        // Removes the one result; otherwise the stack would grow by a slot per iteration.
        lua_pop(lua.L, 1);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

void BM_CjsonDecode(benchmark::State& state) {
    Setup();
    const Message& m = Pick(static_cast<int>(state.range(0)));
    Lua lua;
    luaopen_cjson(lua.L);
    lua_getfield(lua.L, -1, "decode");
    // Keeps the function in the registry under an integer, so the timed loop fetches it without a
    // lookup by name.
    int decode = luaL_ref(lua.L, LUA_REGISTRYINDEX);
    // Drops the module table, so the loop starts on an empty stack.
    lua_settop(lua.L, 0);
    for (auto _ : state) {
        lua_rawgeti(lua.L, LUA_REGISTRYINDEX, decode);
        lua_pushlstring(lua.L, m.json.data(), m.json.size());
        if (lua_pcall(lua.L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(lua.L, -1));
            break;
        }
        lua_pop(lua.L, 1);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.body.size()));
}

// Arg 0: the worked example; arg 1: the 50-field message. Variants interleave per message.
#define NET_BENCH(fn) BENCHMARK(fn)->ArgName("big")
NET_BENCH(BM_MemcpyBody)->Arg(0);
NET_BENCH(BM_EncodeMsg)->Arg(0);
NET_BENCH(BM_DecodeMsgText)->Arg(0);
NET_BENCH(BM_DecodeMsg)->Arg(0);
NET_BENCH(BM_LuaEvalTableText)->Arg(0);
NET_BENCH(BM_CjsonDecode)->Arg(0);
// Registering each function again, instead of giving one registration both arguments, keeps all
// six runs of a message next to each other.
NET_BENCH(BM_MemcpyBody)->Arg(1);
NET_BENCH(BM_EncodeMsg)->Arg(1);
NET_BENCH(BM_DecodeMsgText)->Arg(1);
NET_BENCH(BM_DecodeMsg)->Arg(1);
NET_BENCH(BM_LuaEvalTableText)->Arg(1);
NET_BENCH(BM_CjsonDecode)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
