#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <string>
#include <string_view>

// How a text from outside (a document's, a host's, a user's) is quoted in a
// one-line message, in double quotes, so that nothing in it can break the
// line. The forms differ only in what their readers take:
// - a finding, UTF-16 as all the library hands out: control units (below
//   U+0020, and U+007F) as \uXXXX, every other unit as it is;
// - an exception's what(), which has no encoding: every unit outside
//   printable ASCII as \uXXXX;
// both cut after `maxUnits` units with "..." inside the quotes;
// - the tool's messages, UTF-8: JSON string syntax (\" \\ \n ..., other
//   control characters as \u00xx), bytes that are no UTF-8 as U+FFFD.
namespace Tessaly::CorvaneUtils::MessageQuote {

void AppendQuoted(WideString& message, WideStringView text, std::size_t maxUnits);
std::string QuotedAscii(WideStringView text, std::size_t maxUnits);
std::string QuotedUtf8(std::string_view utf8);

} // namespace Tessaly::CorvaneUtils::MessageQuote
