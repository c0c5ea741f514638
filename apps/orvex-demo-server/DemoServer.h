#pragma once
// The demo game server: accepts clients on 127.0.0.1, cuts their streams into packets with the
// framework's framer and answers with the framework's codec (see docs/demo-server.md for the
// conversation). One thread; every session lives as long as its socket has work.

#include <cstdint>
#include <memory>

#include "src/net/Asio.h"

namespace demo {

class DemoServer {
public:
    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting. The definitions must be
    // installed before the first packet arrives. Throws asio::system_error when binding fails.
    DemoServer(asio::io_context& io, std::uint16_t port);

    std::uint16_t Port() const;
    // Stops accepting and closes every session.
    void Stop();

private:
    class Session;
    void Accept();

    asio::io_context& m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::shared_ptr<bool> m_stopped;
    std::uint32_t m_sessions = 0;
};

}  // namespace demo
