#pragma once
// Delivers network events to the scripts: Network.OnSocket(code, msgId, text) in the runtime
// of the script host registered as "LuaScriptMgr". The function is looked up for every event,
// as Lua's own indexing finds it (a script may replace it at any time), and the text is pushed
// straight from the event queue's memory. A script error is logged once, with its traceback,
// and the next event goes on. Main thread.

#include "platform/engine/Object.h"
#include "src/net/SocketCommand.h"

namespace Orvex {

class LuaManager;

class LuaNetworkReceiver : public NetworkEventReceiver {
public:
    // The one receiver, installed by the registration of the network manager.
    static LuaNetworkReceiver& Instance();

    void OnSocket(std::int32_t code, std::int32_t msgId,
                  std::optional<std::string_view> text) override;

private:
    engine::Handle<LuaManager> m_host;  // found again once it is gone
};

}  // namespace Orvex
