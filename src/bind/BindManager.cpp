#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/core/Base.h"
#include "src/core/Manager.h"

namespace Orvex::bind {

// No members of their own: present so that every manager's base chain reaches the engine's
// behaviour class.
void BindManager(lua::Registry& r) {
    lua::ClassBuilder<::Manager>(r, "", "Manager").Base<::Base>();
    lua::ClassBuilder<::Base>(r, "", "Base").Base<engine::Behaviour>();
}

}  // namespace Orvex::bind
