/*
 * Checks that ToManaged cuts a text at its first NUL, so a leading NUL gives an empty text, and
 * keeps a text without one whole.
 */
#include "api/StringConversion.h"

#include <gtest/gtest.h>

using namespace Tessaly::CorvaneUtils;

TEST(StringConversion, ToManagedEndsBeforeTheFirstNul)
{
    const struct {
        WideString native;
        WideString managed;
    } cases[] = {
        {TANDREL_TEXT(""), TANDREL_TEXT("")},
        {TANDREL_TEXT("guid"), TANDREL_TEXT("guid")},
        {WideString(TANDREL_TEXT("ab\0cd"), 5), TANDREL_TEXT("ab")},
        {WideString(TANDREL_TEXT("\0x"), 2), TANDREL_TEXT("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToManaged(c.native), c.managed);
    }
}
