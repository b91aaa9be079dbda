#include "check/Message.h"

#include <cstdio>

namespace Tessaly::CorvaneUtils::Check::Detail {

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
    constexpr std::size_t MaxUnits = 60;
    m_text.push_back(u'"');
    for (std::size_t i = 0; i < text.size() && i < MaxUnits; ++i) {
        const WideChar unit = text[i];
        if (unit < 0x20 || unit == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            *this << static_cast<const char*>(escaped);
        } else {
            m_text.push_back(unit);
        }
    }
    if (text.size() > MaxUnits) {
        *this << "...";
    }
    m_text.push_back(u'"');
    return *this;
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
