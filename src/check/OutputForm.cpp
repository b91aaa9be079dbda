/*
 * Judges names and texts against the XML they will be written into, in two ways: by looking at
 * their units, and by a trial pass through the reader. The unit checks rest on one ASCII table for
 * markup and control units and another for name units; units from 128 up are tested by comparison.
 * ContentFault and ReadBackChange return null for a text that passes, otherwise a string literal
 * that completes a message and needs no freeing. Nothing is kept between calls.
 */
#include "check/OutputForm.h"

#include "platform/UnitScan.h"
#include "platform/wmembuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstddef>
#include <cstdint>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Control units, "<", ">", "&" and the quote.
const bool SpecialAscii[128] = {
    true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,
    true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  true,
    false, false, true,  false, false, false, true,  false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  false,
};

namespace {

constexpr bool IsAsciiLetter(WideChar c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool IsDigit(WideChar c) noexcept
{
    return c >= u'0' && c <= u'9';
}

constexpr bool IsHexDigit(WideChar c) noexcept
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

constexpr bool IsNameStart(WideChar c) noexcept
{
    // 0xD7 and 0xF7, the multiplication and division signs, are the two holes in the range
    // accepted from 0xC0 up.
    return IsAsciiLetter(c) || c == u'_' || c == u':' || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

constexpr bool IsNameUnit(WideChar c) noexcept
{
    return IsNameStart(c) || IsDigit(c) || c == u'-' || c == u'.' || c == 0xB7;
}

// A reference that a document without a DTD may hold: a predefined entity
// or a character reference, from the "&" at `at`.
bool IsReference(WideStringView text, std::size_t at) noexcept
{
    // The first semicolon may lie well past the "&", behind unrelated text; the body then fits no
    // form below. "a & b; c" gives the body " b", which lacks the "#" and is refused.
    const std::size_t semicolon = text.find(u';', at);
    if (semicolon == WideStringView::npos) {
        return false;
    }
    const WideStringView body = text.substr(at + 1, semicolon - at - 1);
    if (body == TANDREL_TEXT("amp") || body == TANDREL_TEXT("lt") || body == TANDREL_TEXT("gt") ||
        body == TANDREL_TEXT("quot") || body == TANDREL_TEXT("apos")) {
        return true;
    }
    // Two units are needed before body[1] may be read. "&#x41;" has the body "#x41" and the digits
    // "41", while "&#x;" leaves no digits and is refused. A capital "X" is not taken as the hex
    // mark and then fails as a decimal digit.
    if (body.size() < 2 || body[0] != u'#') {
        return false;
    }
    const bool hex = body[1] == u'x';
    const WideStringView digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return false;
    }
    for (const WideChar c : digits) {
        if (hex ? !IsHexDigit(c) : !IsDigit(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

constexpr std::uint8_t NameStart = 1;
constexpr std::uint8_t NameUnit = 2;

// What each unit may be in a name, by table: every element name of a
// document is looked at.
struct NameUnitTable {
    std::uint8_t Ascii[128] = {};

    constexpr NameUnitTable()
    {
        for (int c = 0; c < 128; ++c) {
            const auto unit = static_cast<WideChar>(c);
            // A unit that may start a name gets both bits, since IsNameUnit takes in IsNameStart:
            // "a" gives 3, "7" gives 2 and a blank 0.
            Ascii[c] =
                static_cast<std::uint8_t>((IsNameStart(unit) ? NameStart : 0) | (IsNameUnit(unit) ? NameUnit : 0));
        }
    }

    constexpr std::uint8_t Of(WideChar c) const noexcept
    {
        if (c < 128) {
            return Ascii[c];
        }
        return static_cast<std::uint8_t>((IsNameStart(c) ? NameStart : 0) | (IsNameUnit(c) ? NameUnit : 0));
    }
};

constexpr NameUnitTable NameUnits;

} // namespace

bool IsXmlName(WideStringView name) noexcept
{
    // The first unit has the stricter rule, so it is tested apart from the rest: "7a" fails here
    // although both units may stand later in a name.
    if (name.empty() || (NameUnits.Of(name.front()) & NameStart) == 0) {
        return false;
    }
    // Most names are ASCII letters and the like: eight units a scan.
    if (name.size() >= 8) {
        // Whole steps of eight, then the last eight units again.
        const WideChar* const end = name.data() + name.size();
        // With 11 units, `steps` lies 8 in: the first scan covers units 0 to 7 and the second
        // units 3 to 10. The overlap does no harm, but `end - 8` would point before a name of
        // fewer than eight units.
        const WideChar* const steps = name.data() + (name.size() & ~std::size_t(7));
        // Only a full pass settles the matter. A scan that stops early leaves the decision to the
        // loop below, whose rule also admits units beyond ASCII.
        if (UnitScan::FindNonAsciiNameUnit(name.data(), steps) == steps &&
            (steps == end || UnitScan::FindNonAsciiNameUnit(end - 8, end) == end)) {
            return true;
        }
    }
    for (const WideChar c : name.substr(1)) {
        if ((NameUnits.Of(c) & NameUnit) == 0) {
            return false;
        }
    }
    return true;
}

namespace {

bool MaybeSpecial(WideChar c) noexcept
{
    // Has to agree with the test in MayBreakXml. SpecialAscii lists 64 values, so the language
    // fills the entries from "@" up with false.
    return c < 128 ? SpecialAscii[c] : c >= 0xFFFE;
}

} // namespace

// Reports the first fault in text order. A special unit is only a candidate: a double quote is
// fine in element content, and a ">" is fine in an attribute.
const char* ContentFault(WideStringView text, bool inAttribute) noexcept
{
    std::size_t first = 0;
    while (first < text.size() && !MaybeSpecial(text[first])) {
        ++first;
    }
    for (std::size_t i = first; i < text.size(); ++i) {
        const WideChar c = text[i];
        if (!MaybeSpecial(c)) {
            continue;
        }
        if (c == u'<') {
            return "holds \"<\"";
        }
        if (c == u'&' && !IsReference(text, i)) {
            return "holds an \"&\" that starts no character or entity reference";
        }
        if (c == u'"' && inAttribute) {
            return "holds a double quote, which ends the attribute";
        }
        // Looks back into the text itself, because MaybeSpecial passes over the "]" units: "a]]>"
        // is caught at i = 3. The test for i >= 2 keeps both look-backs inside the text.
        if (c == u'>' && !inAttribute && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
            return "holds \"]]>\"";
        }
        // Tab, line feed and carriage return are marked in the table like the other control units,
        // so they have to be let through here.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
            return "holds a control character that XML does not allow";
        }
    }
    return nullptr;
}

const char* ReadBackChange(WideStringView name, WideStringView value)
{
    if (value.find(WideChar(0)) != WideStringView::npos) {
        return "holds a NUL: the configuration file gets only the text before it";
    }
    // A text that the reader took from a tag reads back from the writer's
    // tag the same unless a ">" can fall outside the quotes there.
    const auto has = [&name, &value](WideChar c) {
        return name.find(c) != WideStringView::npos || value.find(c) != WideStringView::npos;
    };
    // Both units must occur, though not in the same text: one may be in the name and the other in
    // the value. This spares nearly plain texts the trial read.
    if (!has(u'>') || !has(u'"')) {
        return nullptr;
    }
    // Written as the writer writes it, then read back by the reader itself.
    WideString document = TANDREL_TEXT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n<");
    // Name and value go in unescaped, so that a quote or ">" reaches the reader as raw markup;
    // escaping would hide the very change looked for.
    document.append(name.data(), name.size());
    document += TANDREL_TEXT(" value=\"");
    document.append(value.data(), value.size());
    document += TANDREL_TEXT("\"/>\n</settings>\n");
    wmembuf buffer(document.data(), document.data() + document.size());
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    tree.Read(stream);
    const auto& values = tree.Values();
    // Asked before the values are counted, as an element of another kind could fail that test too
    // and would get the less exact reason.
    if (tree.Arrays().size() != 0 || tree.Children().size() != 0) {
        return "ends in or holds a marker (size=\" or index=\"): the configuration file has another kind of element "
               "in its place";
    }
    // The size test also guards both uses of begin() against an empty list.
    if (values.size() != 1 || values.begin()->first.View() != name) {
        return "makes the reader take the element apart: the configuration file reads back as other elements";
    }
    if (values.begin()->second.View() != value) {
        return "does not read back from the configuration file as it is (the reader cuts it at a quote or \">\")";
    }
    return nullptr;
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
