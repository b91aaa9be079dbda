#pragma once

#include "platform/WideString.h"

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
};

} // namespace Tessaly::CorvaneUtils
