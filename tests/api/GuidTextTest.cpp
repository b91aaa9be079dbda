#include "api/GuidText.h"

#include <tandrelxml/api/Errors.h>

#include <boost/uuid/uuid_io.hpp>
#include <gtest/gtest.h>

using namespace Tessaly::CorvaneUtils;

namespace {

const char* const Expected = "01234567-89ab-cdef-0123-456789abcdef";

std::string Parsed(const WideString& text)
{
    return boost::uuids::to_string(ParseGuidText(text));
}

} // namespace

TEST(GuidText, AcceptsPlainOrHyphenatedDigitsOptionallyInBraces)
{
    const WideString accepted[] = {
        u"01234567-89ab-cdef-0123-456789abcdef", u"01234567-89AB-CDEF-0123-456789ABCDEF",
        u"0123456789abcdef0123456789abcdef",     u"{01234567-89ab-cdef-0123-456789abcdef}",
        u"{0123456789abcdef0123456789abcdef}",
    };
    for (const WideString& text : accepted) {
        EXPECT_EQ(Parsed(text), Expected);
    }
}

TEST(GuidText, RejectsEverythingElse)
{
    const WideString rejected[] = {
        u"",
        u"{}",
        u"(01234567-89ab-cdef-0123-456789abcdef)",
        u"{01234567-89ab-cdef-0123-456789abcdef",
        u"01234567-89ab-cdef-0123-456789abcdef}",
        u"{{01234567-89ab-cdef-0123-456789abcdef}}",
        u"0123456789ab-cdef-0123-456789abcdef",   // hyphens missing in part
        u"01234567-89ab-cdef-0123456789abcdef",   // one hyphen missing
        u"0123456789abcdef-0123456789abcdef",     // hyphen in the wrong place
        u"01234567-89ab-cdef-0123-456789abcde",   // a digit short
        u"01234567-89ab-cdef-0123-456789abcdef0", // a digit too many
        u" 01234567-89ab-cdef-0123-456789abcdef",
        u"01234567-89ab-cdef-0123-456789abcdef ",
        u"01234567-89ab-cdef-0123-456789abcdeg",
        u"01234567-89ab-cdef-0123-456789abcde\xFF10", // a fullwidth digit
        WideString(u"01234567-89ab-cdef-0123-456789abcdef\0", 37),
    };
    for (const WideString& text : rejected) {
        EXPECT_THROW(ParseGuidText(text), GuidFormatError);
    }
}

TEST(GuidText, ErrorNamesTheText)
{
    try {
        ParseGuidText(u"not-a-guid\x00E9");
        FAIL() << "no exception";
    } catch (const GuidFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("\"not-a-guid\\u00E9\""), std::string::npos) << error.what();
    }
}
