#include <memory>
#include <utility>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Log.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "src/bind/BindAll.h"
#include "src/core/Error.h"

namespace Orvex::bind {

// Scripts hold a share of an operation, so it stays readable after its producer is done with
// it. Two references to one operation compare equal (the tracked reference's identity).
void BindAsyncOperation(lua::Registry& r) {
    using engine::AsyncOperation;

    // A class of no members: the builder registers it as it goes, nothing more is added.
    // NOLINTNEXTLINE(bugprone-unused-raii)
    lua::ClassBuilder<engine::TrackedReference>(r, "Engine", "TrackedReference");

    lua::ClassBuilder<AsyncOperation>(r, "Engine", "AsyncOperation")
        .Base<engine::TrackedReference>()
        .Property("isDone", &AsyncOperation::IsDone)
        .Property("progress", &AsyncOperation::Progress)
        // Runs the listener (a System.Action_AsyncOperation or a function) once, with the
        // operation, when it is done: at once when it is done already. Completion comes inside
        // the producer's frame work, where a script error would cut it short: it is logged.
        .Function("AddCompleted",
                  [](AsyncOperation& op, AsyncOperation::Listener listener) {
                      if (!listener) throw Error("AddCompleted: the listener is nil");
                      op.AddCompleted([listener = std::move(listener)](
                                          const std::shared_ptr<AsyncOperation>& done) {
                          try {
                              listener(done);
                          } catch (const lua::Error& e) {
                              engine::Log::Error("AsyncOperation: a completed listener failed: " +
                                                 e.Full());
                          }
                      });
                  })
        .Params("listener");
}

}  // namespace Orvex::bind
