#pragma once
// A bus notification: a name fixed at construction, a body and a type (both may be absent).

#include "src/core/IMessage.h"

class Message : public IMessage {
public:
    explicit Message(std::string name) : m_name(std::move(name)) {}
    Message(std::string name, Orvex::Value body)
        : m_name(std::move(name)), m_body(std::move(body)) {}
    Message(std::string name, Orvex::Value body, std::optional<std::string> type)
        : m_name(std::move(name)), m_type(std::move(type)), m_body(std::move(body)) {}

    const std::string& Name() const override { return m_name; }
    const Orvex::Value& Body() const override { return m_body; }
    void SetBody(Orvex::Value body) override { m_body = std::move(body); }
    const std::optional<std::string>& Type() const override { return m_type; }
    void SetType(std::optional<std::string> type) override { m_type = std::move(type); }
    // "Notification Name: " name "\nBody:" body-or-"null" "\nType:" type-or-"null".
    std::string ToString() const override;

private:
    std::string m_name;
    std::optional<std::string> m_type;
    Orvex::Value m_body;
};
