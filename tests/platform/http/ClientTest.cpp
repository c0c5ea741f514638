/*
 * Runs the HTTP client against a local test server and checks what a finished request reports:
 * body, headers, status, and whether it failed as a network error or as an HTTP error. The fixture
 * registers its routes and then starts the server; a test sends a request, waits for it with
 * Finished, and only then reads the results. A shared gate holds some handlers back, which lets
 * tests catch requests in flight for timeouts, shutdown and the transfer limit. Fields shared with
 * server threads are atomic or guarded by one mutex.
 */
#include "platform/http/Client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "platform/http/Error.h"

namespace http {
namespace {

using test::Gate;
using test::kDeadline;
using test::TestServer;
using ::testing::HasSubstr;

// The process id keeps parallel test processes apart, and anything left under the same name is
// removed first, so the directory starts empty. The caller has to remove it afterwards.
std::filesystem::path TempDirectory(const std::string& name) {
    auto path = std::filesystem::temp_directory_path() /
                ("orvex-http-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// Drops the headers the server adds by itself so that a test can compare the whole remaining list,
// order and duplicates included. The prefix is 7 characters long and compared without regard to
// case; a shorter name is taken whole and does not match.
std::vector<Header> OnlyTestHeaders(const std::vector<Header>& headers) {
    std::vector<Header> result;
    for (const Header& header : headers) {
        if (HeaderNameEquals(header.name.substr(0, 7), "X-Test-")) result.push_back(header);
    }
    return result;
}

// The route handlers capture this and run on server threads, so TearDown has to stop the server
// before the fixture's members are destroyed.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& server = m_server.Server();
        server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            // The server writes headers sorted by name; duplicates keep their order.
            res.set_header("X-Test-Alpha", "1");
            res.set_header("x-test-beta", "first");
            res.set_header("x-test-beta", "second");
            res.set_header("X-Test-Gamma", "  padded  ");
            res.set_content("hello body", "text/plain");
        });
        server.Post("/post", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread while the test reads these fields on its own, so
            // both sides take the lock.
            std::lock_guard lock(m_seenMutex);
            m_seenBody = req.body;
            m_seenTarget = req.target;
            m_seenContentType = req.get_header_value("Content-Type");
            m_seenContentLength = req.get_header_value("Content-Length");
            res.set_content("posted", "text/plain");
        });
        server.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status page", "text/plain");
        });
        // Counts down by redirecting to itself: /hop/2 leads to /hop/1, then /hop/0, which answers
        // "arrived". The number in the path is therefore the number of redirects needed.
        server.Get("/hop/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        server.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_seenMutex);
            res.set_redirect("file://" + m_localFile.string());
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_gate.Wait();
            res.set_content("late", "text/plain");
        });
        server.Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
            const int now = ++m_concurrent;
            // Raises the stored maximum without a lock. A failed exchange reloads seen with the
            // current maximum, and the loop ends once that is at least now. With 1 stored and now
            // 2, the swap writes 2 while seen stays 1; the next pass fails, loads 2 into seen and
            // stops.
            for (int seen = m_mostConcurrent.load(); now > seen;)
                m_mostConcurrent.compare_exchange_weak(seen, now);
            m_gate.Wait();
            // Counted down before the response is filled in, so a request the client starts after
            // this one finishes cannot be counted as overlapping with it.
            --m_concurrent;
            res.set_content("counted", "text/plain");
        });
        m_server.Start();
    }

    void TearDown() override {
        m_gate.Open();  // never leave a handler holding the server
        m_server.Stop();
    }

    // Bounds every wait by the shared deadline so a stuck transfer fails the test instead of
    // hanging it. Tests assert the result, because reading an unfinished request throws.
    static bool Finished(const std::shared_ptr<Request>& request) {
        return request->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline));
    }

    TestServer m_server;
    Gate m_gate;
    std::filesystem::path m_localFile;
    std::atomic<int> m_concurrent{0}, m_mostConcurrent{0};
    // Guards m_localFile as well as the strings recorded by the /post handler.
    std::mutex m_seenMutex;
    std::string m_seenBody, m_seenTarget, m_seenContentType, m_seenContentLength;
};

TEST_F(HttpClientTest, GetGivesBodyAndHeadersAsSentInOrder) {
    Client client;
    auto request = client.Get(m_server.Url("/hello"));
    ASSERT_TRUE(Finished(request));
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->BodyText(), "hello body");
    const std::string text = "hello body";
    EXPECT_EQ(request->Body(), std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(request->ErrorText(), "");
    // The padded value loses its surrounding spaces, while the two x-test-beta entries stay
    // separate and in the order they were set.
    const std::vector<Header> expected{{"X-Test-Alpha", "1"},
                                       {"x-test-beta", "first"},
                                       {"x-test-beta", "second"},
                                       {"X-Test-Gamma", "padded"}};
    EXPECT_EQ(OnlyTestHeaders(request->Headers()), expected);
    // The lookup ignores case and gives the first of several headers with the same name.
    EXPECT_EQ(request->FindHeader("X-TEST-BETA"), "first");
    // "hello body" is ten bytes long.
    EXPECT_EQ(request->FindHeader("content-length"), "10");
    EXPECT_EQ(request->FindHeader("X-Absent"), std::nullopt);
}

TEST_F(HttpClientTest, PostSendsAnEmptyFormBodyAndKeepsTheQuery) {
    Client client;
    auto request = client.Post(m_server.Url("/post?x%20y"));
    ASSERT_TRUE(Finished(request));
    EXPECT_FALSE(request->IsNetworkError()) << request->ErrorText();
    EXPECT_EQ(request->BodyText(), "posted");
    std::lock_guard lock(m_seenMutex);
    EXPECT_EQ(m_seenBody, "");
    // The empty body is announced with an explicit length of 0 rather than by leaving the header
    // out.
    EXPECT_EQ(m_seenContentLength, "0");
    EXPECT_EQ(m_seenContentType, "application/x-www-form-urlencoded");
    // The escaped space reaches the server still escaped: the client neither decodes the query nor
    // encodes it a second time.
    EXPECT_EQ(m_seenTarget, "/post?x%20y");
}

TEST_F(HttpClientTest, ErrorStatusIsAnHttpErrorWithItsBody) {
    Client client;
    for (int status : {404, 500}) {
        auto request = client.Get(m_server.Url("/status/" + std::to_string(status)));
        ASSERT_TRUE(Finished(request));
        EXPECT_TRUE(request->IsHttpError()) << status;
        EXPECT_FALSE(request->IsNetworkError()) << status;
        EXPECT_EQ(request->StatusCode(), status);
        EXPECT_EQ(request->BodyText(), "status page");
        EXPECT_THAT(request->ErrorText(), HasSubstr(std::to_string(status)));
    }
    // 399 is the last status below the error range, so it must count as success although 404 and
    // 500 do not. The route sends no Location header, so there is nothing to follow.
    auto below = client.Get(m_server.Url("/status/399"));
    ASSERT_TRUE(Finished(below));
    EXPECT_FALSE(below->IsHttpError());
    EXPECT_EQ(below->StatusCode(), 399);
}

TEST_F(HttpClientTest, RefusedConnectionIsANetworkError) {
    Client client;
    // Nothing should listen on this port, so the connection fails before any response arrives and
    // the status stays 0.
    auto request =
        client.Get("http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/nothing");
    ASSERT_TRUE(Finished(request));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(request->IsHttpError());
    EXPECT_EQ(request->StatusCode(), 0);
    EXPECT_FALSE(request->ErrorText().empty());
}

TEST_F(HttpClientTest, TotalTimeOutIsANetworkError) {
    RequestOptions quick;
    quick.totalTimeout = std::chrono::milliseconds(200);
    // Options passed to the constructor become the defaults for calls that bring none. The gate
    // stays closed until TearDown, so only the 200 ms limit can end this request.
    Client client(quick);
    auto request = client.Get(m_server.Url("/slow"));
    ASSERT_TRUE(Finished(request));
    EXPECT_TRUE(request->IsNetworkError());
    // The first letter is left out so the check accepts the text with or without a capital.
    EXPECT_THAT(request->ErrorText(), HasSubstr("imed out"));
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimit) {
    struct Case {
        long limit;
        int hops;
        bool networkError;
        long status;
    };
    // A limit of 5 lets five hops arrive, while a sixth is a network error with status 0. A limit
    // of 0 turns following off: the 302 itself is the result and not an error.
    for (const Case& c : {Case{5, 5, false, 200}, Case{5, 6, true, 0}, Case{1, 1, false, 200},
                          Case{0, 1, false, 302}}) {
        RequestOptions options;
        options.maxRedirects = c.limit;
        Client client;
        auto request = client.Get(m_server.Url("/hop/" + std::to_string(c.hops)), options);
        ASSERT_TRUE(Finished(request));
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", hops " + std::to_string(c.hops));
        EXPECT_EQ(request->IsNetworkError(), c.networkError) << request->ErrorText();
        EXPECT_EQ(request->StatusCode(), c.status);
        if (c.status == 200) {
            EXPECT_EQ(request->BodyText(), "arrived");
        }
    }
}

TEST_F(HttpClientTest, FileUrlsAreReadWhenAllowed) {
    const auto directory = TempDirectory("read");
    const auto packaged = directory / "packaged.txt";
    // The explicit length of 8 (4 letters, the NUL, 3 letters) keeps the part after the NUL, which
    // would otherwise be cut off.
    std::ofstream(packaged, std::ios::binary) << std::string("line\0two", 8);
    RequestOptions files;
    files.allowedSchemes = {"file"};
    Client client;

    auto present = client.Get("file://" + packaged.string(), files);
    ASSERT_TRUE(Finished(present));
    EXPECT_FALSE(present->IsNetworkError()) << present->ErrorText();
    EXPECT_FALSE(present->IsHttpError());
    EXPECT_EQ(present->BodyText(), std::string("line\0two", 8));

    // Percent-encoded names, and "localhost" as the host, name the same local files.
    std::ofstream(directory / "a b%.txt") << "spaced";
    // The space is written as %20 and the percent sign itself as %25, so the path decodes to "a
    // b%.txt".
    std::string encoded = "file://localhost" + directory.string() + "/a%20b%25.txt";
    auto spaced = client.Get(encoded, files);
    ASSERT_TRUE(Finished(spaced));
    EXPECT_FALSE(spaced->IsNetworkError()) << spaced->ErrorText();
    EXPECT_EQ(spaced->BodyText(), "spaced");

    // A missing file, a directory, and a name with an encoded NUL, which no file name can contain,
    // all have to end as network errors with no body.
    for (const std::string& bad :
         {"file://" + (directory / "missing.txt").string(), "file://" + directory.string(),
          "file://" + directory.string() + "/a%00b.txt"}) {
        auto failed = client.Get(bad, files);
        ASSERT_TRUE(Finished(failed));
        EXPECT_TRUE(failed->IsNetworkError()) << bad;
        EXPECT_TRUE(failed->Body().empty());
    }
    RequestOptions small = files;
    // The file holds 8 bytes against a limit of 4. Exceeding the limit fails the request instead
    // of handing back a shortened body.
    small.maxBodyBytes = 4;
    auto large = client.Get("file://" + packaged.string(), small);
    ASSERT_TRUE(Finished(large));
    EXPECT_TRUE(large->IsNetworkError());
    std::filesystem::remove_all(directory);
}

TEST_F(HttpClientTest, SchemesOutsideTheAllowedListAreRefused) {
    const auto directory = TempDirectory("schemes");
    {
        std::lock_guard lock(m_seenMutex);  // the server's thread reads it
        m_localFile = directory / "secret.txt";
    }
    std::ofstream(m_localFile) << "secret";
    RequestOptions httpAndFile;
    // With "file" on the list, a direct file URL would be allowed, so the last case can fail only
    // because the address came from a redirect.
    httpAndFile.allowedSchemes = {"http", "file"};
    Client client;  // defaults: http and https only

    struct Case {
        std::string url;
        RequestOptions options;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"file://" + m_localFile.string(), client.Defaults(), "not allowed: file"},
        {"ftp://127.0.0.1/x", client.Defaults(), "not allowed: ftp"},
        {"127.0.0.1/no-scheme", client.Defaults(), "malformed URL"},
        {"", client.Defaults(), "malformed URL"},
        // A server must never be able to point the client at a local file.
        {m_server.Url("/to-file"), httpAndFile, ""},
    };
    for (const Case& c : cases) {
        auto request = client.Get(c.url, c.options);
        ASSERT_TRUE(Finished(request));
        SCOPED_TRACE(c.url);
        EXPECT_TRUE(request->IsNetworkError());
        // The scheme cases also have to name the refused scheme, which shows they failed for that
        // reason and not for a missing file or host.
        EXPECT_THAT(request->ErrorText(), HasSubstr(c.reason));
        EXPECT_THAT(request->BodyText(), ::testing::Not(HasSubstr("secret")));
    }
    std::filesystem::remove_all(directory);
}

TEST(HttpClientOptionsTest, OutOfRangeOptionsThrow) {
    // Starts from default options and applies one change, so each entry below is invalid for a
    // single reason.
    auto with = [](auto change) {
        RequestOptions options;
        change(options);
        return options;
    };
    // One unsupported scheme spoils a list that also holds a valid one, and scheme names have to
    // be in lower case.
    const std::vector<RequestOptions> bad{
        with([](RequestOptions& o) { o.connectTimeout = std::chrono::milliseconds(-1); }),
        with([](RequestOptions& o) { o.totalTimeout = std::chrono::milliseconds(-1); }),
        with([](RequestOptions& o) { o.maxRedirects = -1; }),
        with([](RequestOptions& o) { o.allowedSchemes = {}; }),
        with([](RequestOptions& o) {
            o.allowedSchemes = {"http", "ftp"};
        }),
        with([](RequestOptions& o) { o.allowedSchemes = {"HTTP"}; }),
    };
    Client client;
    // Bad options are rejected both as client defaults and per request. The exception comes from
    // the call itself; it is not reported later through a failed request.
    for (const RequestOptions& options : bad) {
        EXPECT_THROW(Client{options}, Error);
        EXPECT_THROW(client.Get("http://127.0.0.1:1/", options), Error);
    }
}

TEST_F(HttpClientTest, ResultsCannotBeReadBeforeTheRequestIsDone) {
    Client client;
    auto request = client.Get(m_server.Url("/slow"));
    // Waiting until the handler has arrived proves the request is in flight, not merely queued,
    // when the checks below run.
    ASSERT_TRUE(m_gate.WaitArrivals(1));
    EXPECT_FALSE(request->IsDone());
    // Reading too early throws rather than blocking or giving a default that could pass for a real
    // result.
    EXPECT_THROW(request->IsNetworkError(), Error);
    EXPECT_THROW(request->BodyText(), Error);
    EXPECT_THROW(request->Headers(), Error);
    m_gate.Open();
    ASSERT_TRUE(Finished(request));
    EXPECT_EQ(request->BodyText(), "late");
}

TEST_F(HttpClientTest, DroppedRequestStaysAliveUntilItsTransferEnds) {
    Client client;
    // A weak pointer watches the request's lifetime without extending it.
    std::weak_ptr<Request> watched;
    {
        auto request = client.Get(m_server.Url("/slow"));
        watched = request;
    }
    ASSERT_TRUE(m_gate.WaitArrivals(1));
    {
        // The locked pointer must go out of scope before the final check, since it would itself
        // keep the request alive.
        auto stillThere = watched.lock();
        ASSERT_NE(stillThere, nullptr) << "the transfer must hold its request";
        EXPECT_FALSE(stillThere->IsDone());
    }
    m_gate.Open();
    // Shutdown joins the HTTP thread: whether the transfer ended or was cut short, it has let
    // go of the request by then.
    client.Shutdown();
    EXPECT_TRUE(watched.expired());
}

TEST_F(HttpClientTest, ShutdownEndsTransfersInFlightAsNetworkErrors) {
    Client client;
    auto inFlight = client.Get(m_server.Url("/slow"));
    ASSERT_TRUE(m_gate.WaitArrivals(1));
    // The gate is still closed, so the server cannot answer: Shutdown has to cut the transfer
    // short, and the request is already done when it returns.
    client.Shutdown();
    ASSERT_TRUE(inFlight->IsDone());
    EXPECT_TRUE(inFlight->IsNetworkError());
    EXPECT_EQ(inFlight->ErrorText(), "HTTP client shut down");

    // A request made after shutdown does not throw; it comes back already done and failed with the
    // same text, so callers need just one error path.
    auto late = client.Get(m_server.Url("/hello"));
    ASSERT_TRUE(late->IsDone());
    EXPECT_TRUE(late->IsNetworkError());
    EXPECT_EQ(late->ErrorText(), "HTTP client shut down");
    client.Shutdown();  // idempotent
}

TEST_F(HttpClientTest, ManyThreadsShareOneClient) {
    Client client;
    // Fewer requests than the test server has threads: it holds a thread per open connection.
    constexpr int kThreads = 3;
    constexpr int kEach = 4;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<std::shared_ptr<Request>> requests;
            // Each thread sends its four requests before waiting for the first, so up to 12 can be
            // outstanding on the one client.
            for (int i = 0; i < kEach; ++i) requests.push_back(client.Get(m_server.Url("/hello")));
            for (const auto& request : requests) {
                if (Finished(request) && !request->IsNetworkError() &&
                    request->BodyText() == "hello body") {
                    ++succeeded;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(succeeded.load(), kThreads * kEach);
}

TEST_F(HttpClientTest, ATransferLimitHoldsLaterRequestsUntilEarlierOnesEnd) {
    Client client;
    client.SetTransferLimit(2);
    std::vector<std::shared_ptr<Request>> requests;
    for (int i = 0; i < 5; ++i) requests.push_back(client.Get(m_server.Url("/counted")));
    // Two arrivals fill the limit, and both handlers are held at the gate while the other three
    // requests wait their turn. Opening the gate then lets all five finish.
    ASSERT_TRUE(m_gate.WaitArrivals(2));
    m_gate.Open();
    for (const auto& request : requests) {
        ASSERT_TRUE(Finished(request));
        EXPECT_EQ(request->BodyText(), "counted");
    }
    // Exactly 2 proves both halves: the limit was never exceeded, and two transfers really ran
    // side by side.
    EXPECT_EQ(m_mostConcurrent.load(), 2);
}

TEST_F(HttpClientTest, ACompletionCallbackCanChainTheNextRequest) {
    // Opened up front so /slow answers at once; here its "late" body only tells the chained
    // response from the first one.
    m_gate.Open();
    Client client;
    // Carries the chained request from the callback to the test. A null pointer means the first
    // request was not done, or had the wrong body, when the callback ran.
    std::promise<std::shared_ptr<Request>> chained;
    std::atomic<int> calls{0};
    auto first = client.Get(m_server.Url("/hello"), client.Defaults(), [&](const Request& done) {
        ++calls;
        // Done before the callback runs: its body can decide what comes next.
        chained.set_value(done.IsDone() && done.BodyText() == "hello body"
                              ? client.Get(m_server.Url("/slow"))
                              : nullptr);
    });
    auto future = chained.get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    const std::shared_ptr<Request> next = future.get();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(Finished(next));
    EXPECT_EQ(next->BodyText(), "late");
    // The chained request was sent without a callback, so the count shows that the first one's ran
    // just once.
    EXPECT_EQ(calls.load(), 1);
}

TEST(HttpClientLifetimeTest, ClientThatNeverSentAnythingShutsDownCleanly) {
    Client client;
    client.Shutdown();
    // No wait is needed: after Shutdown the request is returned already failed.
    auto request = client.Get("http://127.0.0.1:1/");
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
}

}  // namespace
}  // namespace http
