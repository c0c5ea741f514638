/*
 * The receiving side of the bus, handed one message per call.
 */
#pragma once

class IMessage;

class IView {
public:
    virtual ~IView() = default;
    virtual void OnMessage(IMessage& message) = 0;
};
