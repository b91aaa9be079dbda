#include "check/Message.h"
#include "platform/MessageQuote.h"

#include <cstdio>
#include <cstring>

namespace Tessaly::CorvaneUtils::Check::Detail {

Message& Message::operator<<(const char* ascii)
{
    // Room made once and the bytes widened in one loop, not a unit pushed
    // at a time: a message is mostly such pieces.
    const std::size_t size = std::strlen(ascii);
    const std::size_t at = m_text.size();
    m_text.resize(at + size);
    WideChar* const out = m_text.data() + at;
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<WideChar>(static_cast<unsigned char>(ascii[i]));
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
