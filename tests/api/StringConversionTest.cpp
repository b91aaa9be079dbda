#include "api/StringConversion.h"

#include <gtest/gtest.h>

using namespace Tessaly::CorvaneUtils;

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
