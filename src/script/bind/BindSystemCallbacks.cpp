#include "platform/lua/ClassBuilder.h"
#include "src/script/bind/BindAll.h"

namespace Orvex::bind {

// Callback constructors of module System; the others of that module come with the classes
// that take them.
void BindSystemCallbacks(lua::Registry& r) { lua::RegisterCallback<void()>(r, "System", "Action"); }

}  // namespace Orvex::bind
