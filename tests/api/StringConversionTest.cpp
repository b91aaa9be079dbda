#include "api/StringConversion.h"

#include <gtest/gtest.h>

using namespace Tessaly::CorvaneUtils;

TEST(StringConversion, ToNativeWStringCopiesEveryCodeUnit)
{
    const WideString texts[] = {WideString(), WideString(u"a\0b", 3), WideString(u"\xD800x\xDFFF", 3), u"plain"};
    for (const WideString& text : texts) {
        EXPECT_EQ(ToNativeWString(text), text);
    }
}

TEST(StringConversion, ToManagedEndsBeforeTheFirstNul)
{
    const struct {
        WideString native;
        WideString managed;
    } cases[] = {
        {u"", u""},
        {u"guid", u"guid"},
        {WideString(u"ab\0cd", 5), u"ab"},
        {WideString(u"\0x", 2), u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToManaged(c.native), c.managed);
    }
}
