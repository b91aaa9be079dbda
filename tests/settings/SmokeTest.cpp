/*
 * Reads a document with one entry of each kind, checks its value, and expects the same text when
 * writing it back.
 */
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(Smoke, ReadsAndWritesBack)
{
    const WideString body = u"<a value=\"x\"/>\n<L size=\"2\"> p q </L>\n<N index=\"0\">\n<b value=\"1\"/>\n</N>\n";
    CKivoProjectSettings tree = ReadBody(body);
    WideString a;
    ASSERT_TRUE(tree.GetValue(u"a", a));
    EXPECT_EQ(a, u"x");
    EXPECT_EQ(Narrow(WriteText(tree)), Narrow(Document(body)));
}
