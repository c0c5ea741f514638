#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/launch/ThreadEvent.h"
#include "src/launch/ThreadManager.h"
#include "src/script/Loom.h"
#include "src/script/LuaValue.h"

namespace Orvex::bind {

namespace {

using Completion = ThreadManager::ThreadSyncEvent;

// The worker reports completions on its own threads, but a script may only run, and its
// function handle may only be released, on the main thread. The script's callback is kept in
// one shared holder whose last owner may be a worker: the release is then handed to the
// dispatcher, and each report is queued there instead of being run in place.
class MainThreadCompletion {
public:
    explicit MainThreadCompletion(Completion f)
        : m_main(std::this_thread::get_id()), m_f(new Completion(std::move(f)), Release{m_main}) {}

    void operator()(const NotiData& data) const {
        if (std::this_thread::get_id() == m_main) {
            Run(*m_f, data);
            return;
        }
        Loom::QueueOnMainThread([f = m_f, data](const Value&) { Run(*f, data); });
    }

private:
    struct Release {
        std::thread::id main;
        void operator()(Completion* f) const {
            if (std::this_thread::get_id() == main) {
                delete f;
                return;
            }
            Loom::QueueOnMainThread([f](const Value&) { delete f; });
        }
    };

    static void Run(const Completion& f, const NotiData& data) {
        try {
            f(data);
        } catch (const lua::Error& e) {
            engine::Log::Error("ThreadManager: the script completion callback failed: " + e.Full());
        }
    }

    std::thread::id m_main;
    std::shared_ptr<const Completion> m_f;
};

}  // namespace

void BindThreadManager(lua::Registry& r) {
    lua_State* L = r.L();
    // The parameters read as a new array table and are written from one; values without a
    // framework form (tables, functions) become nil. No constructor: scripts have no business
    // making work for the download thread (it would write wherever a path told it).
    lua::ClassBuilder<ThreadEvent>(r, "Orvex", "ThreadEvent")
        .Property("Key", &ThreadEvent::Key)
        .Property(
            "evParams",
            [L](const ThreadEvent& e) { return ResultTable(L, ToLuaValues(L, e.evParams)); },
            [](ThreadEvent& e, const lua::TableRef& params) {
                e.evParams.clear();
                for (const lua::Value& v : ArrayOf(params)) e.evParams.push_back(ToValue(v));
            });

    lua::ClassBuilder<ThreadManager>(r, "Orvex", "ThreadManager")
        .Base<::Manager>()
        .Function("AddEvent", [](ThreadManager& m, const ThreadEvent& ev, Completion func) {
            Completion call;
            if (func) call = MainThreadCompletion(std::move(func));
            m.AddEvent(ev, std::move(call));
        });
}

}  // namespace Orvex::bind
