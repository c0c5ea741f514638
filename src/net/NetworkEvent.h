#pragma once
// One network event: a Protocal code with a message id and a text (none for a connect or a
// disconnect). Queued from any thread, dispatched on the main thread as the body of the bus
// message "DispatchMessage".

#include <cstdint>
#include <optional>
#include <string>

#include "src/core/Value.h"

struct NetworkEvent : Orvex::ValueObject {
    NetworkEvent() = default;
    NetworkEvent(std::int32_t code_, std::int32_t msgId_, std::optional<std::string> text_,
                 std::optional<std::string> cause_ = std::nullopt)
        : code(code_), msgId(msgId_), text(std::move(text_)), cause(std::move(cause_)) {}

    std::int32_t code = 0;
    std::int32_t msgId = 0;
    std::optional<std::string> text;
    // Why the connection failed or ended (Exception and Disconnect only).
    std::optional<std::string> cause;

    // "code,msgId,text" (the text "null" when there is none), for logs and message dumps.
    std::string ToString() const override {
        return std::to_string(code) + "," + std::to_string(msgId) + "," + (text ? *text : "null");
    }
};
