/*
 * The interface through which a command is run on one message.
 */
#pragma once

class IMessage;

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(IMessage& message) = 0;
};
