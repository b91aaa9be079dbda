#pragma once

#include <string>
#include <string_view>

namespace TandrelTool {

// Tells, from the first bytes of an input, an encoding that the tool does
// not read but that would otherwise decode into a text without meaning: a
// UTF-32 byte-order mark, and UTF-16 without its byte-order mark (a NUL in
// every other byte). Returns the message for such an input, empty for any
// other. Looks at the first bytes only, so it runs before decoding starts.
std::string UnreadableEncoding(std::string_view firstBytes);

} // namespace TandrelTool
