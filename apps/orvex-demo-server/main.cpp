// orvex-demo-server: the demo game server (see docs/demo-server.md).

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "apps/orvex-demo-server/DemoServer.h"
#include "platform/engine/WholeFile.h"
#include "src/net/XNetWorkMsgDecoder.h"

namespace {

constexpr const char* kUsage =
    "usage: orvex-demo-server [--port PORT] [--defs FILE]\n"
    "       orvex-demo-server PORT\n"
    "\n"
    "Serves the demo game protocol on 127.0.0.1:PORT (0, the default, picks a free port) and\n"
    "prints \"listening on 127.0.0.1:PORT\" once it accepts connections. FILE is the message\n"
    "definition document (default: demo-msgdefs.json next to this program). SIGTERM or SIGINT\n"
    "end it cleanly.\n";

// The default definitions file sits next to the program, so its folder is looked up through the
// link to the running executable; the working directory stands in when that link cannot be read.
std::filesystem::path ProgramDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is kept free for it.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::filesystem::current_path();
    path[n] = '\0';
    return std::filesystem::path(path).parent_path();
}

// `port` keeps its value on failure. The length and digit tests come first, so stoul can neither
// throw nor overflow: "65536" fails the range test, "123456" already the length test.
bool ParsePort(const std::string& text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long value = std::stoul(text);
    if (value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::filesystem::path defs = ProgramDirectory() / "demo-msgdefs.json";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // An option given last has no value and falls through to ParsePort, which refuses it as an
        // unexpected argument.
        if ((arg == "--port" || arg == "--defs") && i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--defs") {
                defs = value;
            } else if (!ParsePort(value, port)) {
                std::cerr << "orvex-demo-server: bad port \"" << value << "\"\n" << kUsage;
                return 2;
            }
        } else if (!ParsePort(arg, port)) {
            std::cerr << "orvex-demo-server: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }

    try {
        XNetWorkMsgDecoder::InstallMsgDef(engine::ReadWholeFile(defs));

        asio::io_context io;
        demo::DemoServer server(io, port);
        asio::signal_set signals(io, SIGTERM, SIGINT);
        // Runs inside io.run(), so the captured locals are still alive; stop() makes run() return
        // and the program exits with 0.
        signals.async_wait([&](asio::error_code, int) {
            server.Stop();
            io.stop();
        });
        // The socket is bound and listening by now, so a script that waits for this line can
        // connect at once; endl flushes it even into a pipe.
        std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
        io.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "orvex-demo-server: " << e.what() << "\n";
        return 1;
    }
}
