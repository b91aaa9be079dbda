#include "InputEncoding.h"

#include <algorithm>
#include <cstddef>

namespace TandrelTool {
namespace {

// Enough bytes to tell ASCII-range UTF-16 from UTF-8, few enough that a
// NUL later in a UTF-8 text does not count.
constexpr std::size_t SniffedBytes = 64;

// True when every byte at `parity` (0: even offsets, 1: odd) is NUL and at
// least one byte at the other parity is not.
bool NulAtEveryOther(std::string_view bytes, std::size_t parity)
{
    bool otherHasText = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 2 == parity) {
            if (bytes[i] != '\0') {
                return false;
            }
        } else {
            otherHasText = otherHasText || bytes[i] != '\0';
        }
    }
    return otherHasText;
}

} // namespace

std::string UnreadableEncoding(std::string_view firstBytes)
{
    const std::string_view head = firstBytes.substr(0, 4);
    if (head == std::string_view("\xFF\xFE\0\0", 4) || head == std::string_view("\0\0\xFE\xFF", 4)) {
        return std::string("the input is UTF-32 (byte-order mark ") +
               (head[0] == '\0' ? "00 00 FE FF" : "FF FE 00 00") +
               "), which the tool does not read: save it as UTF-8 or UTF-16";
    }
    // Whole units only, and at least two of them.
    const std::string_view window = firstBytes.substr(0, std::min(firstBytes.size(), SniffedBytes) & ~std::size_t(1));
    if (window.size() >= 4 && (NulAtEveryOther(window, 0) || NulAtEveryOther(window, 1))) {
        return "the input looks like UTF-16 without a byte-order mark (every other byte is NUL): save it as UTF-8, "
               "or as UTF-16 with its byte-order mark";
    }
    return std::string();
}

} // namespace TandrelTool
