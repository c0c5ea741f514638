// How an HTTP transfer fails when the server misbehaves: each failure reaches the caller as a
// flag and a text, and the log names the address (without its query) and the cause. The server
// here writes raw bytes, so that it can send what no well-behaved server library would.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "TestServer.h"
#include "platform/engine/Log.h"
#include "platform/http/Client.h"

namespace http {
namespace {

using ::testing::HasSubstr;

// Answers each connection with the canned bytes of its request path, then closes it (so every
// answer that a client could reuse its connection after says "Connection: close"). A path
// that is not in the table gets a connection that stays silent until the server stops.
class RawServer {
public:
    explicit RawServer(std::map<std::string, std::string> answers) : m_answers(std::move(answers)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 16);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void Serve() {
        std::vector<int> silent;
        while (!m_stopping) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) break;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            const std::size_t start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            path = path.substr(0, path.find('?'));
            auto it = m_answers.find(path);
            if (it == m_answers.end()) {
                silent.push_back(fd);
                continue;
            }
            std::string answer = it->second;
            for (std::size_t at = answer.find("$PORT"); at != std::string::npos;
                 at = answer.find("$PORT"))
                answer.replace(at, 5, std::to_string(m_port));
            (void)!::write(fd, answer.data(), answer.size());
            ::close(fd);
        }
        for (int fd : silent) ::close(fd);
    }

    std::map<std::string, std::string> m_answers;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

TEST(HttpFailureTest, EachFailureIsReportedToTheCallerAndLoggedWithTheAddressAndTheCause) {
    RawServer server({
        {"/short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"},
        {"/bad-length", "HTTP/1.1 200 OK\r\nContent-Length: twelve\r\n\r\nbody"},
        {"/negative-length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody"},
        {"/status-999",
         "HTTP/1.1 999 Whatever\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbody"},
        {"/loop",
         "HTTP/1.1 302 Found\r\nConnection: close\r\nLocation: "
         "http://127.0.0.1:$PORT/loop?again=1\r\n"
         "Content-Length: 0\r\n\r\n"},
        {"/big", "HTTP/1.1 200 OK\r\nContent-Length: 2048\r\n\r\n" + std::string(2048, 'x')},
        {"/big-unannounced",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4096, 'x')},
    });
    struct Case {
        const char* path;
        bool networkError;
        const char* cause;  // in the error text and the log line
    };
    const Case cases[] = {
        {"/short", true, "transfer closed with 91 bytes remaining to read"},
        {"/bad-length", true, "Content-Length"},
        {"/negative-length", true, "Content-Length"},
        {"/status-999", false, "HTTP status 999"},
        {"/loop", true, "Maximum (5) redirects followed"},
        {"/big", true, "response body larger than 1024 bytes"},
        {"/big-unannounced", true, "response body larger than 1024 bytes"},
        {"/silent", true, "imed out"},
    };
    RequestOptions options;
    options.maxBodyBytes = 1024;
    Client client(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::LogCapture log;
        // The silent connection never answers: only its (short) time-out ends it. The others
        // end on their own and keep the default, so a slow machine cannot time them out.
        RequestOptions these = options;
        if (std::string_view(c.path) == "/silent")
            these.totalTimeout = std::chrono::milliseconds(300);
        auto request = client.Get(server.Url(c.path) + "?player=secret", these);
        ASSERT_TRUE(request->WaitFor(std::chrono::milliseconds(test::kDeadline)));
        EXPECT_EQ(request->IsNetworkError(), c.networkError);
        EXPECT_EQ(request->IsHttpError(), !c.networkError);
        EXPECT_THAT(request->ErrorText(), HasSubstr(c.cause));
        const auto warnings = log.Texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(warnings[0].rfind("HTTP GET " + server.Url(c.path) + " failed: ", 0), 0u)
            << warnings[0];
        EXPECT_THAT(warnings[0], HasSubstr(c.cause));
        EXPECT_THAT(warnings[0], ::testing::Not(HasSubstr("secret")));
    }
}

}  // namespace
}  // namespace http
