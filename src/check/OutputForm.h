#pragma once

// What the writer's output makes of names and texts: whether the
// configuration file stays well-formed XML, and whether the reader gets the
// same value back from it.

#include "platform/UnitScan.h"
#include <tandrelxml/platform/WideString.h>

#include <cstddef>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Which ASCII units MayBreakXml looks at more closely.
extern const bool SpecialAscii[128];

// Whether a text holds a unit that may break the XML it is written into or
// change how it reads back ("<", ">", "&", a quote, a control unit, U+FFFE,
// U+FFFF); most texts do not, and need no closer look.
inline bool MayBreakXml(WideStringView text) noexcept
{
    if (text.size() >= 8) {
        // Whole steps of eight, then the last eight units again rather than
        // one at a time.
        const WideChar* const end = text.data() + text.size();
        const WideChar* const steps = text.data() + (text.size() & ~std::size_t(7));
        return UnitScan::FindMarkupOrControl(text.data(), steps) != steps ||
               (steps != end && UnitScan::FindMarkupOrControl(end - 8, end) != end);
    }
    for (const WideChar c : text) {
        if (c < 128 ? SpecialAscii[c] : c >= 0xFFFE) {
            return true;
        }
    }
    return false;
}

// An XML name, as the writer needs every element name to be.
bool IsXmlName(WideStringView name) noexcept;

// Why `text` breaks the XML it is written into (an attribute value in
// double quotes, or element content), e.g. "holds \"<\""; null when it does
// not.
const char* ContentFault(WideStringView text, bool inAttribute) noexcept;

// How a value element written by the writer reads back other than it is
// (it holds a NUL, or the reader would take it for another kind of element
// or cut it); null when it reads back the same.
const char* ReadBackChange(WideStringView name, WideStringView value);

} // namespace Tessaly::CorvaneUtils::Check::Detail
