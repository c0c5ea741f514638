/*
 * Fills a fresh script runtime's type registry with the framework's bindings and prints that
 * registry as text, so the reference follows the registration itself.
 */
#include "apps/orvex/ApiCommand.h"

#include <cstdio>
#include <exception>

#include "platform/lua/ApiWriters.h"
#include "platform/lua/Registry.h"
#include "platform/lua/State.h"
#include "src/script/bind/BindAll.h"

namespace runner {

int PrintApiReference(const std::string& format) {
    try {
        lua::StateOptions options;
        options.countAllocations = false;
        lua::State state(options);
        Orvex::bind::BindAll(state.Types());
        state.Types().Finish();
        // Classes registered on first use are listed as well.
        state.Types().DefineAllPending();
        // An unrecognized format name falls through to the Markdown reference; it is no error
        // here.
        const std::string reference = format == "luals"      ? lua::LualsAnnotations(state.Types())
                                      : format == "luacheck" ? lua::LuacheckGlobals(state.Types())
                                                             : state.Types().ApiReference();
        std::fwrite(reference.data(), 1, reference.size(), stdout);
        // Output is buffered, so a write error may show up only at the flush; a failed flush gives
        // status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex: %s\n", e.what());
        return 1;
    }
}

}  // namespace runner
