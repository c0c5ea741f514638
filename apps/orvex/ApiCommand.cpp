/*
 * Fills a script runtime's type registry with the framework's bindings and writes a reference
 * drawn from that registry to standard output, so the text follows what is registered.
 */
#include "apps/orvex/ApiCommand.h"

#include <cstdio>
#include <exception>

#include "apps/tools/ApiWriters.h"
#include "platform/lua/ApiView.h"
#include "platform/lua/Registry.h"
#include "platform/lua/State.h"
#include "src/bind/BindAll.h"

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
        const lua::ApiView view(state.Types());
        // A format other than "luals" and "luacheck", a misspelt one included, gets the Markdown
        // reference.
        const std::string reference = format == "luals"      ? tools::LualsAnnotations(view)
                                      : format == "luacheck" ? tools::LuacheckGlobals(view)
                                                             : tools::MarkdownReference(view);
        std::fwrite(reference.data(), 1, reference.size(), stdout);
        // Standard output is buffered, so a write error may show only at the flush.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex: %s\n", e.what());
        return 1;
    }
}

}  // namespace runner
