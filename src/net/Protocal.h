#pragma once
// Codes of the network events that travel from the socket client's I/O threads to the main
// thread through the network manager's queue.

#include <cstdint>

class Protocal {
public:
    static constexpr std::int32_t Connect = 101;     // connection to the game server established
    static constexpr std::int32_t Exception = 102;   // connection failed with an error
    static constexpr std::int32_t Disconnect = 103;  // connection closed
    static constexpr std::int32_t Cmd = 104;         // a message arrived (id and table text)
    static constexpr std::int32_t NetworkChanged =
        105;  // the network state changed (id: new state)
};
