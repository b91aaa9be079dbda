/*
 * Pins down which texts the GUID parser takes and what it reports about the others. Accepted
 * spellings are parsed and turned back into text by Boost, so each is compared in one canonical
 * form. The near misses, each a small change away from a good text, must throw the one error type,
 * and the last test looks into its message.
 */
#include "api/GuidText.h"

#include <tandrelxml/api/Errors.h>

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

using namespace Tessaly::CorvaneUtils;

namespace {

// Boost writes a GUID in lower case with hyphens and without braces, so this one text serves for
// the upper-case, unhyphenated and braced inputs too.
const char* const Expected = "01234567-89ab-cdef-0123-456789abcdef";

std::string Parsed(const WideString& text)
{
    return boost::uuids::to_string(ParseGuidText(text));
}

} // namespace

TEST(GuidText, AcceptsPlainOrHyphenatedDigitsOptionallyInBraces)
{
    const WideString accepted[] = {
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdef"), TANDREL_TEXT("01234567-89AB-CDEF-0123-456789ABCDEF"),
        TANDREL_TEXT("0123456789abcdef0123456789abcdef"),     TANDREL_TEXT("{01234567-89ab-cdef-0123-456789abcdef}"),
        TANDREL_TEXT("{0123456789abcdef0123456789abcdef}"),
    };
    for (const WideString& text : accepted) {
        EXPECT_EQ(Parsed(text), Expected);
    }
}

TEST(GuidText, RejectsEverythingElse)
{
    // The last entry needs its explicit length: 36 characters and the NUL make 37. Built from the
    // literal alone, the text would end at the NUL and be an accepted one.
    const WideString rejected[] = {
        TANDREL_TEXT(""),
        TANDREL_TEXT("{}"),
        TANDREL_TEXT("(01234567-89ab-cdef-0123-456789abcdef)"),
        TANDREL_TEXT("{01234567-89ab-cdef-0123-456789abcdef"),
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdef}"),
        TANDREL_TEXT("{{01234567-89ab-cdef-0123-456789abcdef}}"),
        TANDREL_TEXT("0123456789ab-cdef-0123-456789abcdef"),   // hyphens missing in part
        TANDREL_TEXT("01234567-89ab-cdef-0123456789abcdef"),   // one hyphen missing
        TANDREL_TEXT("0123456789abcdef-0123456789abcdef"),     // hyphen in the wrong place
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcde"),   // a digit short
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdef0"), // a digit too many
        TANDREL_TEXT(" 01234567-89ab-cdef-0123-456789abcdef"),
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdef "),
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdeg"),
        TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcde\xFF10"), // a fullwidth digit
        WideString(TANDREL_TEXT("01234567-89ab-cdef-0123-456789abcdef\0"), 37),
    };
    for (const WideString& text : rejected) {
        EXPECT_THROW(ParseGuidText(text), GuidFormatError);
    }
}

TEST(GuidText, ErrorNamesTheText)
{
    try {
        ParseGuidText(TANDREL_TEXT("not-a-guid\x00E9"));
        FAIL() << "no exception";
    } catch (const GuidFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("\"not-a-guid\\u00E9\""), std::string::npos) << error.what();
    }
}
