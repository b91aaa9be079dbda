#pragma once

// How the check's messages are put together: UTF-16 text, as everything
// the library hands out.

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <utility>

namespace Tessaly::CorvaneUtils::Check::Detail {

// A message built from pieces: literals, document texts and numbers.
class Message {
public:
    Message& operator<<(const char* ascii);
    Message& operator<<(WideStringView text);
    Message& operator<<(std::size_t number);
    Message& operator<<(int number);
    // A document's text in double quotes: control units as \uXXXX, cut
    // after 60 units.
    Message& Quoted(WideStringView text);

    WideString Take() { return std::move(m_text); }

private:
    WideString m_text;
};

} // namespace Tessaly::CorvaneUtils::Check::Detail
