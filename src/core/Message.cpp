/*
 * Builds the message's text form, writing "null" for an absent type but nothing for an empty one.
 */
#include "src/core/Message.h"

std::string Message::ToString() const {
    std::string s = "Notification Name: " + m_name;
    s += "\nBody:";
    s += m_body.IsNone() ? std::string("null") : m_body.ToString();
    s += "\nType:";
    s += m_type ? *m_type : std::string("null");
    return s;
}
