#pragma once
// Shared by the SDK tests: an SdkCallback that records what it forwards to the scripts (and
// then forwards it for real), and a behaviour that runs one action inside a frame.

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/World.h"
#include "src/sdk/SdkCallback.h"

namespace sdktest {

struct ScriptCall {
    std::string func;
    std::vector<std::string> args;
    long long frame = 0;
    std::thread::id thread;
};

class RecordingSdkCallback : public SdkCallback {
public:
    std::vector<ScriptCall> calls;

protected:
    void CallSdkManager(const std::string& func, const std::vector<Orvex::Value>& args) override {
        ScriptCall call{
            func, {}, engine::World::Current().FrameCount(), std::this_thread::get_id()};
        for (const Orvex::Value& arg : args) call.args.push_back(arg.ToString());
        calls.push_back(std::move(call));
        // With no script runtime this does nothing; it must not fail either.
        SdkCallback::CallSdkManager(func, args);
    }
};

// Runs `action` once, in the Update of the next frame.
class RunInFrame : public engine::Behaviour {
public:
    std::function<void()> action;

protected:
    void Update() override {
        if (action) std::exchange(action, {})();
    }
};

}  // namespace sdktest
