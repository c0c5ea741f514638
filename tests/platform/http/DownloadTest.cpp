/*
 * Runs real downloads against a local server and checks the file on disk, the state of the request
 * and the callbacks. The fixture gives the server one path per behaviour, such as a known size, a
 * chunked body, a cut connection or a stall that a gate holds. Reports collects what the callbacks
 * see on the HTTP thread, and the test thread waits on it before looking at results. Tests that
 * inspect the collected reports take its mutex, and the directory listing shows whether a partial
 * file was left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "platform/engine/Log.h"
#include "platform/http/Client.h"

namespace http {
namespace {

using test::Gate;
using test::TestServer;

constexpr std::size_t kChunk = 16 * 1024;
constexpr std::size_t kSize = 16 * kChunk + 123;  // several chunks, the last one short

// The i / 251 term keeps the data from repeating every 256 bytes. With i * 7 alone all full chunks
// would be equal, and one written at the wrong offset would go unnoticed; as it is, byte 0 is 0
// while byte 16384, the start of the second chunk, is 65.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return data;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Everything a download reported, gathered from the HTTP thread.
struct Reports {
    // Guards the lists, the counter and the flag, which the HTTP thread writes while the test may
    // read them.
    std::mutex mutex;
    std::vector<DownloadProgress> progress;
    std::vector<std::thread::id> threads;
    int completions = 0;
    // Starts true and is only ever cleared, so a single bad report is remembered.
    bool fileCompleteAtHundred = true;
    // Must be set before the download starts, since the progress callback reads it.
    std::filesystem::path target;
    // Can be fulfilled once and waited on once, so each download needs a Reports of its own.
    std::promise<void> completed;
    std::condition_variable progressed;

    // The callbacks keep a pointer to this object, which therefore has to outlive the download.
    // The expected size matters only for the check at 100%; tests that leave it at 0 do not look
    // at that flag.
    DownloadCallbacks Callbacks(std::size_t expectedSize = 0) {
        DownloadCallbacks callbacks;
        callbacks.onProgress = [this, expectedSize](const DownloadProgress& p) {
            std::lock_guard lock(mutex);
            progress.push_back(p);
            threads.push_back(std::this_thread::get_id());
            if (p.percentage == 100) {
                std::error_code error;
                // The error overload does not throw for a missing file but returns the largest
                // value, which cannot equal the expected size, so a missing file clears the flag
                // as well.
                fileCompleteAtHundred = fileCompleteAtHundred &&
                                        std::filesystem::file_size(target, error) == expectedSize;
            }
            progressed.notify_all();
        };
        callbacks.onComplete = [this](const Request& request) {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
            // The request must already count as done when its completion is reported; the same
            // flag records a breach.
            if (!request.IsDone()) fileCompleteAtHundred = false;
            // Fulfilling the promise a second time would throw, so further completions are merely
            // counted and the test can check for exactly one.
            if (++completions == 1) completed.set_value();
        };
        return callbacks;
    }

    // Waits for the first progress report; false only when it never comes.
    bool WaitProgress() {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so a report that came earlier is not missed.
        return progressed.wait_for(lock, test::kDeadline, [this] { return !progress.empty(); });
    }

    bool WaitCompleted() {
        // get_future may be called once per promise, so this may be called once per Reports.
        return completed.get_future().wait_for(test::kDeadline) == std::future_status::ready;
    }
};

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; clearing the
        // directory next removes what an earlier process with the same id may have left.
        m_directory = std::filesystem::temp_directory_path() /
                      ("orvex-download-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_directory);
        std::filesystem::create_directories(m_directory);
        m_target = m_directory / "bundle.dat";
        m_reports.target = m_target;

        auto& server = m_server.Server();
        server.Get("/sized", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kSize, "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Hands out at most one chunk per call; the server library calls again with
                    // the next offset until the announced size is reached.
                    return sink.write(m_data.data() + offset, std::min(length, kChunk));
                });
        });
        server.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    // No size was announced, so the end must be signalled with done(); returning
                    // true alone would only ask for another call.
                    if (offset >= kSize) {
                        sink.done();
                        return true;
                    }
                    return sink.write(m_data.data() + offset, std::min(kSize - offset, kChunk));
                });
        });
        server.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
            // Announces the full size, then drops the connection half way.
            res.set_content_provider(
                kSize, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Half of 262267 is 131133, so the chunk at offset 131072 still goes out and
                    // the call at 147456 fails: nine chunks arrive out of seventeen.
                    if (offset >= kSize / 2) return false;
                    return sink.write(m_data.data() + offset, kChunk);
                });
        });
        server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kSize, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first chunk goes out at once, so a client sees progress before the
                    // transfer is held.
                    if (offset > 0) m_gate.Wait();
                    return sink.write(m_data.data() + offset, std::min(kSize - offset, kChunk));
                });
        });
        server.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // A chunked body that goes on until the client hangs up.
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](std::size_t, httplib::DataSink& sink) {
                                                 // Ignores the offset and sends the same chunk again
                                                 // and again; a failed write, once the client is
                                                 // gone, ends it.
                                                 return sink.write(m_data.data(), kChunk);
                                             });
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such bundle", "text/plain");
        });
        m_server.Start();
    }

    void TearDown() override {
        // Opened before the server stops, so that a handler still held in /stall can go on. The
        // directory goes last, when the server no longer runs.
        m_gate.Open();
        m_server.Stop();
        std::filesystem::remove_all(m_directory);
    }

    // Names in the download directory other than the target: leftovers of a partial file.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory)) {
            // Counts every other name, whatever a partial file is called, so a test that puts
            // further files here cannot expect an empty list.
            if (entry.path() != m_target) names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const std::string m_data = Pattern(kSize);
    std::filesystem::path m_directory;
    std::filesystem::path m_target;
    TestServer m_server;
    Gate m_gate;
    Reports m_reports;
};

TEST_F(HttpDownloadTest, ReportsProgressPerChunkThenCompletion) {
    Client client;
    auto request = client.Download(m_server.Url("/sized"), m_target, m_reports.Callbacks(kSize));
    ASSERT_TRUE(m_reports.WaitCompleted());
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->StatusCode(), 200);
    // The content went to the file and is not kept in memory as well.
    EXPECT_TRUE(request->Body().empty());
    EXPECT_EQ(ReadAll(m_target), m_data);
    EXPECT_THAT(Leftovers(), ::testing::IsEmpty());

    // The client is still alive here, and with it the HTTP thread that shares these lists.
    std::lock_guard lock(m_reports.mutex);
    const auto& progress = m_reports.progress;
    ASSERT_GE(progress.size(), 3u) << "one report per chunk expected";
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].totalBytes, kSize);
        // Integer division rounds down: a first report of 16384 bytes gives 6, and 100 is reached
        // only with the very last byte.
        EXPECT_EQ(progress[i].percentage,
                  static_cast<int>(progress[i].bytesReceived * 100 / kSize));
        if (i > 0) {
            EXPECT_GT(progress[i].bytesReceived, progress[i - 1].bytesReceived);
        }
        if (i + 1 < progress.size()) {
            // Only the last report may say 100, since a caller may take that as the sign that the
            // file is ready.
            EXPECT_LT(progress[i].percentage, 100);
        }
    }
    EXPECT_EQ(progress.back().bytesReceived, kSize);
    EXPECT_EQ(progress.back().percentage, 100);
    EXPECT_TRUE(m_reports.fileCompleteAtHundred) << "100% reported before the file was in place";
    EXPECT_EQ(m_reports.completions, 1);
    // Every report comes from the one HTTP thread, never from the caller's.
    for (const auto& id : m_reports.threads) {
        EXPECT_EQ(id, m_reports.threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(HttpDownloadTest, UnannouncedSizeReportsZeroTotal) {
    Client client;
    auto request = client.Download(m_server.Url("/chunked"), m_target, m_reports.Callbacks());
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_EQ(ReadAll(m_target), m_data);
    std::lock_guard lock(m_reports.mutex);
    ASSERT_FALSE(m_reports.progress.empty());
    for (const auto& p : m_reports.progress) {
        // Without an announced size there is nothing to take a percentage of, so it stays 0 even
        // in the last report; completion is the only sign of the end.
        EXPECT_EQ(p.totalBytes, 0u);
        EXPECT_EQ(p.percentage, 0);
    }
    EXPECT_EQ(m_reports.progress.back().bytesReceived, kSize);
}

TEST_F(HttpDownloadTest, FailedDownloadLeavesTheOldFileAndNoPartialFile) {
    struct Case {
        const char* name;
        std::string url;
        bool httpError;
    };
    const std::vector<Case> cases{
        {"not found", m_server.Url("/missing"), true},
        {"cut off", m_server.Url("/cut"), false},
        {"refused", "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the download starts. It is written anew for each case.
        std::ofstream(m_target, std::ios::binary) << "previous version";
        Reports reports;
        reports.target = m_target;
        // Declared after reports and so destroyed before it, while the object its callbacks point
        // to still exists.
        Client client;
        auto request = client.Download(c.url, m_target, reports.Callbacks(kSize));
        ASSERT_TRUE(reports.WaitCompleted());
        EXPECT_EQ(request->IsHttpError(), c.httpError);
        EXPECT_EQ(request->IsNetworkError(), !c.httpError);
        EXPECT_EQ(ReadAll(m_target), "previous version");
        EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
        std::lock_guard lock(reports.mutex);
        // The cut transfer does report progress, but must stop short of 100.
        for (const auto& p : reports.progress) EXPECT_LT(p.percentage, 100);
        // The body of an error answer is kept in the request for the caller to read; it neither
        // touches the target nor counts as download progress.
        if (c.httpError) {
            EXPECT_EQ(request->BodyText(), "no such bundle");
            EXPECT_THAT(reports.progress, ::testing::IsEmpty());
        }
    }
}

TEST_F(HttpDownloadTest, MissingDirectoryIsAFailureNotCreated) {
    Client client;
    // The parent directory does not exist. The failure is local, yet it is reported through the
    // network error flag with its own text.
    const auto target = m_directory / "absent" / "bundle.dat";
    auto request = client.Download(m_server.Url("/sized"), target, m_reports.Callbacks());
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_THAT(request->ErrorText(), ::testing::HasSubstr("cannot create"));
    EXPECT_FALSE(std::filesystem::exists(m_directory / "absent"));
}

TEST_F(HttpDownloadTest, DroppedRequestStillCompletesTheFile) {
    Client client;
    // The returned request is dropped at once. The gate still holds the transfer after its first
    // chunk, so it cannot have finished before the handle is gone.
    client.Download(m_server.Url("/stall"), m_target, m_reports.Callbacks(kSize));
    m_gate.Open();
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_EQ(ReadAll(m_target), m_data);
    EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
}

TEST_F(HttpDownloadTest, ShutdownMidDownloadReportsFailureAndLeavesNoFile) {
    Client client;
    auto request = client.Download(m_server.Url("/stall"), m_target, m_reports.Callbacks(kSize));
    // Both waits are needed: this one shows that the server is held before the second chunk, the
    // next that the client has taken in the first. Only then does the shutdown surely hit a
    // transfer under way.
    ASSERT_TRUE(m_gate.WaitArrivals(1));
    ASSERT_TRUE(m_reports.WaitProgress()) << "the first chunk should arrive before the stall";
    client.Shutdown();
    std::lock_guard lock(m_reports.mutex);
    // Read without waiting for completion, so a Shutdown that returned too early would be caught
    // here.
    EXPECT_EQ(m_reports.completions, 1) << "Shutdown returns after the completion report";
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->ErrorText(), "HTTP client shut down");
    EXPECT_FALSE(std::filesystem::exists(m_target));
    EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
}

TEST_F(HttpDownloadTest, FileUrlDownloadsWhenAllowed) {
    // Lies in the download directory, where Leftovers would list it, so this test does not ask for
    // an empty list.
    const auto source = m_directory / "packaged.bin";
    std::ofstream(source, std::ios::binary) << m_data;
    RequestOptions files;
    files.allowedSchemes = {"file"};
    Client client;
    auto request =
        client.Download("file://" + source.string(), m_target, m_reports.Callbacks(kSize), files);
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_EQ(ReadAll(m_target), m_data);
    std::lock_guard lock(m_reports.mutex);
    ASSERT_FALSE(m_reports.progress.empty());
    EXPECT_EQ(m_reports.progress.back().percentage, 100);
}

TEST_F(HttpDownloadTest, ThrowingCallbacksAreLoggedAndTheDownloadGoesOn) {
    engine::LogCapture log;
    std::promise<void> completed;
    DownloadCallbacks callbacks;
    callbacks.onProgress = [](const DownloadProgress&) { throw std::runtime_error("bad view"); };
    callbacks.onComplete = [&](const Request&) {
        // Fulfilled before the throw, as nothing after the throw would run and the test would wait
        // until its deadline.
        completed.set_value();
        throw std::runtime_error("bad finish");
    };
    Client client;
    auto request = client.Download(m_server.Url("/sized"), m_target, callbacks);
    ASSERT_EQ(completed.get_future().wait_for(test::kDeadline), std::future_status::ready);
    client.Shutdown();  // the completion callback has returned once the thread is gone
    // The progress callback threw at each report, and still every byte was written.
    EXPECT_EQ(ReadAll(m_target), m_data);
    EXPECT_TRUE(log.Contains("HTTP download progress callback failed: bad view"));
    EXPECT_TRUE(log.Contains("HTTP download completion callback failed: bad finish"));
}

TEST_F(HttpDownloadTest, ABodyPastTheExpectedSizeIsCutAndLeavesNoPartialFile) {
    struct Case {
        const char* name;
        const char* path;
        // The first bound, 49152 bytes, falls exactly between two chunks of a body that announces
        // no size, so the excess shows only as data arrives. The second is one byte less than the
        // size announced.
        std::uint64_t bound;
    } cases[] = {
        {"an endless chunked body", "/endless", 3 * kChunk},
        {"a declared length over the bound", "/sized", kSize - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestOptions options;
        options.resumeDownload = true;  // a resumable partial file goes as well
        options.maxDownloadBytes = c.bound;
        Reports reports;
        reports.target = m_target;
        Client client;
        auto request =
            client.Download(m_server.Url(c.path), m_target, reports.Callbacks(), options);
        ASSERT_TRUE(reports.WaitCompleted());
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_EQ(request->ErrorText(), "the file would be longer than the " +
                                            std::to_string(c.bound) + " bytes expected");
        // No earlier file was put there, so any file at the target would have come from the
        // refused download.
        EXPECT_FALSE(std::filesystem::exists(m_target));
        EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
        std::lock_guard lock(reports.mutex);
        // Holds for both cases: bytes beyond the bound are never reported as received.
        for (const auto& p : reports.progress) EXPECT_LE(p.bytesReceived, c.bound);
    }
    // Within the bound the same download completes.
    RequestOptions options;
    // The bound is inclusive: a file of exactly this many bytes is accepted.
    options.maxDownloadBytes = kSize;
    Client client;
    auto request =
        client.Download(m_server.Url("/sized"), m_target, m_reports.Callbacks(kSize), options);
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_EQ(ReadAll(m_target), m_data);
}

TEST_F(HttpDownloadTest, ATransferBelowTheMinimumSpeedEnds) {
    // The first chunk, then nothing until the test ends: without the minimum speed this
    // transfer would never end, and the wait below would run into its deadline.
    RequestOptions options;
    // Zero switches the total time limit off, which leaves the minimum speed as the one thing that
    // can end the transfer.
    options.totalTimeout = std::chrono::milliseconds(0);
    // Below 1000 bytes per second for one second ends the transfer; the stall after the first
    // chunk brings the rate down to nothing.
    options.minSpeedBytes = 1000;
    options.minSpeedTime = std::chrono::seconds(1);
    Client client;
    auto request =
        client.Download(m_server.Url("/stall"), m_target, m_reports.Callbacks(kSize), options);
    ASSERT_TRUE(m_reports.WaitCompleted());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(std::filesystem::exists(m_target));
}

TEST_F(HttpDownloadTest, CancelEndsRunningAndWaitingTransfersAndTheClientGoesOn) {
    Client client;
    // One transfer at a time, so the second request has to wait while the first is held at the
    // gate.
    client.SetTransferLimit(1);
    Reports waiting;
    waiting.target = m_directory / "second.dat";
    auto running = client.Download(m_server.Url("/stall"), m_target, m_reports.Callbacks(kSize));
    auto queued = client.Download(m_server.Url("/sized"), waiting.target, waiting.Callbacks());
    // Makes sure the first transfer is running, and so holds the only place, when both are
    // cancelled.
    ASSERT_TRUE(m_gate.WaitArrivals(1));
    client.CancelAll();
    ASSERT_TRUE(m_reports.WaitCompleted());
    ASSERT_TRUE(waiting.WaitCompleted());
    // The request that never started ends with the same flag and text as the one cut off midway.
    for (const auto& request : {running, queued}) {
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_EQ(request->ErrorText(), "HTTP transfer cancelled");
    }
    // second.dat would be listed too, so this also shows that the waiting request created no file.
    EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
    m_gate.Open();
    Reports later;
    later.target = m_target;
    // The same client, still limited to one transfer, has to take this request, so the cancelled
    // ones must have given up their place.
    auto after = client.Download(m_server.Url("/sized"), m_target, later.Callbacks(kSize));
    ASSERT_TRUE(later.WaitCompleted());
    EXPECT_FALSE(after->IsNetworkError()) << after->ErrorText();
    EXPECT_EQ(ReadAll(m_target), m_data);
}

}  // namespace
}  // namespace http
