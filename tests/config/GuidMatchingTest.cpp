/*
 * Checks how node map keys are coupled to the GUIDs of a settings tree when both spell one GUID
 * differently. The first test fixes which spellings GuidDigits reduces to 32 lower-case digits and
 * which give no value. The second passes one tree and several key sets to MatchNodeMapGuids, which
 * returns the map with some keys replaced by the tree's own text and lists the replaced keys
 * through its last argument.
 */
#include "config/ConfigurationSteps.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using TestSupport::ReadBody;
using TestSupport::W;

TEST(GuidMatching, GuidDigitsTakeOutCaseBracesAndHyphensOnly)
{
    const WideString digits = W("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d");
    for (const char* text : {"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}", "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
                             "A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D", "{a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d}"}) {
        EXPECT_EQ(std::optional<WideString>(digits), GuidDigits(W(text))) << text;
    }
    // Each long text here breaks one rule: a brace that is not closed, one of the four hyphens
    // left out, a leading space, a G as last digit, doubled braces. Hyphens are accepted as a full
    // set or not at all.
    for (const char* text : {"", "{}", "g1", "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
                             "A1B2C3D4-E5F64A7B-8C9D-0E1F2A3B4C5D", " A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D",
                             "A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5G", "{{A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D}}"}) {
        EXPECT_EQ(std::nullopt, GuidDigits(W(text))) << text;
    }
}

TEST(GuidMatching, AKeyWrittenOtherwiseBecomesTheOneTextOfItsGuid)
{
    // BC 0 and 1: one GUID each; BC 2 and 3: one GUID in two texts.
    const auto tree = ReadBody(W("<Features_BC index=\"0\">\n"
                                 "<BC index=\"0\">\n<GUID value=\"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}\"/>\n</BC>\n"
                                 "<BC index=\"1\">\n<GUID value=\"11111111222243338444555555555555\"/>\n</BC>\n"
                                 "<BC index=\"2\">\n<GUID value=\"{CCCCCCCC-0000-4000-8000-000000000001}\"/>\n</BC>\n"
                                 "<BC index=\"3\">\n<GUID value=\"cccccccc-0000-4000-8000-000000000001\"/>\n</BC>\n"
                                 "</Features_BC>\n"));
    // Keys goes in, Matched is the whole map expected back, and Taken is the number of replaced
    // keys. In the case with two keys of one text, 'A' sorts before 'a', so the upper-case key
    // gives its 6 to the braced text, the lower-case key keeps 7, and Taken is 1.
    const struct {
        const char* Name;
        NativeNodeMap Keys;
        NativeNodeMap Matched;
        std::size_t Taken;
    } cases[] = {
        {"case and braces",
         {{W("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"), 3}},
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 3}},
         1},
        {"hyphens and braces added",
         {{W("{11111111-2222-4333-8444-555555555555}"), 4}},
         {{W("11111111222243338444555555555555"), 4}},
         1},
        {"an exact key stays",
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 3}},
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 3}},
         0},
        {"two texts of one GUID: neither",
         {{W("CCCCCCCC000040008000000000000001"), 5}},
         {{W("CCCCCCCC000040008000000000000001"), 5}},
         0},
        {"the text is already a key: the exact one couples",
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 3}, {W("A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D"), 6}},
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 3}, {W("A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D"), 6}},
         0},
        {"two keys of one text: the first in text order",
         {{W("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d"), 7}, {W("A1B2C3D4E5F64A7B8C9D0E1F2A3B4C5D"), 6}},
         {{W("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 6}, {W("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d"), 7}},
         1},
        {"no GUID at all", {{W("g1"), 1}}, {{W("g1"), 1}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TakenGuidKey> taken;
        // The whole maps are compared, so a key lost, doubled or given another node id fails as
        // well as one left unmatched.
        EXPECT_EQ(c.Matched, MatchNodeMapGuids(tree, c.Keys, &taken));
        EXPECT_EQ(c.Taken, taken.size());
    }
}

} // namespace
