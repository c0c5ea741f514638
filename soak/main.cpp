// orvex-soak: runs the real client for a while against a loopback game server and checks that it
// neither grows nor loses anything. The client (the runner, on the soak package: a script that
// counts every packet per connection while it loads, pools and releases assets every frame)
// hears small packets at 5,000 a second, one compressed envelope a second, and an orderly close
// every 30 seconds, after which it connects again. At the end its resident memory must be
// within 10% of what it was after the first minute, and every packet the server sent on a
// connection before closing it must have reached the script. Prints the figures; exits 1 when a
// check fails, 2 on bad usage.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "soak/ClientProcess.h"
#include "soak/SoakServer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: orvex-soak --client ORVEX --package DIR [--data DIR] [--minutes M] [--log FILE]\n"
    "  --client   the client runner (build/release/bin/orvex)\n"
    "  --package  the packed soak game (orvex-pack soak/game DIR)\n"
    "  --data     the client's data directory, emptied first (default: a temporary one)\n"
    "  --minutes  how long the client runs, at least 1 (default: ORVEX_SOAK_MINUTES, else 10)\n"
    "  --log      where the client's log goes (default: soak-client.log in the data directory's\n"
    "             parent)\n";

struct Options {
    std::string client, package, data, log;
    double minutes = 10;
};

std::optional<Options> Parse(int argc, char** argv) {
    Options o;
    if (const char* env = std::getenv("ORVEX_SOAK_MINUTES"); env && *env)
        o.minutes = std::atof(env);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return std::nullopt;
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--client") {
            o.client = value;
        } else if (arg == "--package") {
            o.package = value;
        } else if (arg == "--data") {
            o.data = value;
        } else if (arg == "--minutes") {
            o.minutes = std::atof(value.c_str());
        } else if (arg == "--log") {
            o.log = value;
        } else {
            return std::nullopt;
        }
    }
    if (o.client.empty() || o.package.empty() || !(o.minutes >= 1)) return std::nullopt;
    if (o.data.empty())
        o.data =
            (fs::temp_directory_path() / ("orvex-soak-" + std::to_string(::getpid()))).string();
    if (o.log.empty()) o.log = (fs::path(o.data).parent_path() / "soak-client.log").string();
    return o;
}

// What the client's log says.
class ClientLog {
public:
    explicit ClientLog(const std::string& path) : m_file(path) {}

    void Line(const std::string& line) {
        static const std::regex report(R"(soak: connection (\d+) dispatched (\d+) packets)");
        std::smatch m;
        std::lock_guard lock(m_mutex);
        m_file << line << '\n';
        if (std::regex_search(line, m, report)) {
            m_dispatched[static_cast<std::uint32_t>(std::stoul(m[1]))] = std::stoull(m[2]);
            m_changed.notify_all();
        }
        // Once the server has stopped, the script's attempts to connect again fail, as they
        // should: only what came before counts.
        const bool error = m_counting && line.find(" error] ") != std::string::npos;
        const bool warning = m_counting && line.find(" warning] ") != std::string::npos;
        if (error) ++m_errors;
        if (warning) ++m_warnings;
        if ((error || warning) && m_notable.size() < 10) m_notable.push_back(line);
        if (const auto at = line.find("soak: assets: "); at != std::string::npos)
            m_assets = line.substr(at + 6);
        if (line.find("soak: the script is running") != std::string::npos) {
            m_started = true;
            m_changed.notify_all();
        }
    }

    // Waits until the script reported connection `number` (or started, for number 0), at most
    // `seconds`.
    bool WaitFor(std::uint32_t number, int seconds) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            return number == 0 ? m_started : m_dispatched.count(number) > 0;
        });
    }

    // The script's last account of its asset work ("assets: ... instances, ..."), or empty.
    std::string Assets() {
        std::lock_guard lock(m_mutex);
        return m_assets;
    }

    void StopCounting() {
        std::lock_guard lock(m_mutex);
        m_counting = false;
    }

    std::map<std::uint32_t, std::uint64_t> Dispatched() {
        std::lock_guard lock(m_mutex);
        return m_dispatched;
    }
    int Errors() {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }
    int Warnings() {
        std::lock_guard lock(m_mutex);
        return m_warnings;
    }
    std::vector<std::string> Notable() {
        std::lock_guard lock(m_mutex);
        return m_notable;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::ofstream m_file;
    std::map<std::uint32_t, std::uint64_t> m_dispatched;
    int m_errors = 0, m_warnings = 0;
    bool m_started = false, m_counting = true;
    std::vector<std::string> m_notable;
    std::string m_assets;
};

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = Parse(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::error_code ec;
    fs::remove_all(options->data, ec);
    fs::create_directories(options->data);

    soak::SoakServer server({});
    server.Start();
    // The script reads its server's port from the environment, as the game's settings allow.
    ::setenv("ORVEX_SOAK_PORT", std::to_string(server.Port()).c_str(), 1);
    ::setenv("ORVEX_SOAK_DEFS", soak::kMessageDefinitions, 1);
    // Every report line is its own: none may be folded into a count of repeats.
    ::setenv("ORVEX_LOG_REPEAT_INTERVAL", "0", 1);

    ClientLog log(options->log);
    std::printf("orvex-soak: %.1f minutes, server on 127.0.0.1:%u, client log %s\n",
                options->minutes, server.Port(), options->log.c_str());
    std::fflush(stdout);
    soak::ClientProcess client({options->client, "run", "--package", options->package, "--data",
                                options->data, "--display", "none", "--audio", "none"},
                               [&log](const std::string& line) { log.Line(line); });
    if (!log.WaitFor(0, 120)) {
        std::fprintf(stderr, "orvex-soak: the client's script did not start (see %s)\n",
                     options->log.c_str());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto total = std::chrono::duration<double>(options->minutes * 60);
    long rssFirstMinute = -1, rssEnd = -1;
    for (int minute = 1; Clock::now() - start < total; ++minute) {
        const auto next = start + std::chrono::minutes(minute);
        std::this_thread::sleep_until(
            std::min(next, start + std::chrono::duration_cast<Clock::duration>(total)));
        if (!client.Running()) break;
        const long rss = client.RssKiB();
        if (minute == 1) rssFirstMinute = rss;
        rssEnd = rss;
        const auto connections = server.Connections();
        std::uint64_t sent = 0;
        for (const auto& c : connections) sent += c.sent;
        std::printf(
            "  minute %d: RSS %.1f MiB, %zu connections closed, %llu packets sent on them\n",
            minute, MiB(rss), connections.size(), static_cast<unsigned long long>(sent));
        std::fflush(stdout);
    }
    const bool clientRan = client.Running();
    if (clientRan) rssEnd = client.RssKiB();

    // The last connection is closed in order too, and its report awaited.
    log.StopCounting();
    server.Finish();
    server.Join();
    const auto connections = server.Connections();
    if (clientRan && !connections.empty()) log.WaitFor(connections.back().number, 60);
    const int exitStatus = client.Stop(30);

    // The figures.
    const auto dispatched = log.Dispatched();
    std::uint64_t sent = 0, received = 0, envelopes = 0, heldBack = 0;
    double seconds = 0;
    std::vector<std::string> failures;
    for (const auto& c : connections) {
        sent += c.sent;
        envelopes += c.envelopes;
        heldBack += c.heldBack;
        seconds += c.seconds;
        auto it = dispatched.find(c.number);
        const std::uint64_t got = it == dispatched.end() ? 0 : it->second;
        received += got;
        if (it == dispatched.end())
            failures.push_back("connection " + std::to_string(c.number) +
                               ": the script never reported it");
        else if (got != c.sent)
            failures.push_back("connection " + std::to_string(c.number) + ": " +
                               std::to_string(c.sent) + " packets sent, " + std::to_string(got) +
                               " dispatched");
        if (!c.closed)
            failures.push_back("connection " + std::to_string(c.number) +
                               ": ended by the client or an error, not by the server");
    }
    if (!clientRan) failures.push_back("the client ended before the soak did");
    if (connections.size() < 2) failures.push_back("fewer than two connections");
    if (heldBack > 0)
        failures.push_back(std::to_string(heldBack) +
                           " packets held back: the client did not keep up with the server");
    const double change =
        rssFirstMinute > 0 ? (static_cast<double>(rssEnd) / static_cast<double>(rssFirstMinute) - 1)
                           : 0;
    if (rssFirstMinute <= 0 || rssEnd <= 0)
        failures.push_back("the client's memory could not be read");
    else if (std::abs(change) > 0.10)
        failures.push_back("RSS changed by more than 10% after the first minute");
    if (log.Errors() > 0) failures.push_back("the client logged errors");
    if (log.Assets().empty() || log.Assets().rfind("assets: 0 instances", 0) == 0)
        failures.push_back("the script made no instances");

    std::printf("orvex-soak figures:\n");
    std::printf("  client RSS after the first minute  %.1f MiB\n", MiB(rssFirstMinute));
    std::printf("  client RSS at the end              %.1f MiB (%+.1f%%)\n", MiB(rssEnd),
                change * 100);
    std::printf("  connections                        %zu (closed by the server every 30 s)\n",
                connections.size());
    std::printf("  packets sent                       %llu (%llu in envelopes), %.0f a second\n",
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(envelopes),
                seconds > 0 ? static_cast<double>(sent) / seconds : 0.0);
    std::printf("  packets dispatched to the script   %llu\n",
                static_cast<unsigned long long>(received));
    std::printf("  the script's asset work            %s\n", log.Assets().c_str());
    std::printf("  client log                         %d errors, %d warnings; exit status %d\n",
                log.Errors(), log.Warnings(), exitStatus);
    for (const std::string& line : log.Notable()) std::printf("    %s\n", line.c_str());
    for (const std::string& f : failures) std::printf("FAILED: %s\n", f.c_str());
    if (failures.empty()) std::printf("orvex-soak: passed\n");
    return failures.empty() ? 0 : 1;
}
