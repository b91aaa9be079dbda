#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>

namespace Tessaly::CorvaneUtils {

// A wide stream buffer over text that already exists in memory: the range
// becomes the get area without a copy. Everything else keeps the standard
// base's behaviour (no refill, no seeking, no put area), so the owner must
// keep the text alive and unchanged while the buffer is in use.
struct wmembuf : WideStreamBuf {
    wmembuf(const WideChar* first, const WideChar* last)
    {
        // The base only reads through these pointers; there is no put area.
        auto* begin = const_cast<WideChar*>(first);
        setg(begin, begin, const_cast<WideChar*>(last));
    }
    ~wmembuf() override = default;

    // The unread rest of the text, for a reader that scans it in place, and
    // the way to mark units as read by such a reader.
    const WideChar* Next() const noexcept { return gptr(); }
    const WideChar* End() const noexcept { return egptr(); }
    void Consume(std::size_t count) noexcept { setg(eback(), gptr() + count, egptr()); }
};

} // namespace Tessaly::CorvaneUtils
