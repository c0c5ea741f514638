#pragma once
// The host of the frame tasks that wait for loads to complete, on the hidden scene object
// "BackgroundWorker", created on first use. Not a thread: its tasks run on the main thread.

#include "src/assets/TSingleton.h"

namespace Orvex {

class BackgroundWorker final : public TMonoSingleton<BackgroundWorker> {
public:
    static constexpr const char* kHostObjectName = "BackgroundWorker";
    const char* TypeName() const override { return "BackgroundWorker"; }

private:
    friend class engine::SceneObject;
    BackgroundWorker() = default;
};

}  // namespace Orvex
