/*
 * Appends literals, wide texts and numbers to one wide string, each call returning the same object
 * so that pieces can be chained. Numbers are formatted as ASCII first and then widened by the
 * literal overload.
 */
#include "check/Message.h"
#include "platform/MessageQuote.h"

#include <cstdio>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Needs a terminated, non-null string; each byte becomes one unit, without any decoding.
Message& Message::operator<<(const char* ascii)
{
    for (; *ascii != '\0'; ++ascii) {
        m_text.push_back(static_cast<WideChar>(static_cast<unsigned char>(*ascii)));
    }
    return *this;
}

Message& Message::operator<<(WideStringView text)
{
    m_text.append(text.data(), text.size());
    return *this;
}

Message& Message::operator<<(std::size_t number)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%zu", number);
    return *this << static_cast<const char*>(digits);
}

Message& Message::operator<<(int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    return *this << static_cast<const char*>(digits);
}

Message& Message::Quoted(WideStringView text)
{
    MessageQuote::AppendQuoted(m_text, text, 60);
    return *this;
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
