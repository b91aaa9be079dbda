/*
 * Covers the search for a GUID that a mistyped node key probably meant. The first two tests use
 * the pair comparison and the index directly, on GUIDs written as 32 bare digits. The last one
 * runs a whole project check and looks for the resulting hint in the message about an unmatched
 * key.
 */
#include "check/NearGuid.h"
#include "CheckTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace CheckTest;

using Tessaly::CorvaneUtils::Check::Detail::IsOneSlipApart;
using Tessaly::CorvaneUtils::Check::Detail::NearGuidIndex;

const WideString Guid = TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d");

TEST(NearGuid, OneSlipIsOneDigitOtherMissingExtraOrTwoSwapped)
{
    const struct {
        const WideChar* Key;
        bool Near;
    } cases[] = {
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5e"), true},  // last digit other
        {TANDREL_TEXT("01b2c3d4e5f64a7b8c9d0e1f2a3b4c5d"), true},  // first digit other
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4cd5"), true},  // neighbours swapped
        {TANDREL_TEXT("d1b2c3a4e5f64a7b8c9d0e1f2a3b4c5d"), true},  // two apart swapped
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5"), true},   // last missing
        {TANDREL_TEXT("1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d"), true},   // first missing
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5dd"), true}, // one extra
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5d"), false}, // the same is no slip
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4cee"), false}, // two digits other
        {TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c"), false},   // two missing
        {TANDREL_TEXT("f1b2c3d4e5f64a7b8c9d0e1f2a3b4c5a"), false}, // two other, not a swap
    };
    // The entry that is no GUID can match nothing but still counts as position 0, so the GUID is
    // found at 1. Its repetition is not taken as a second candidate that would make the answer
    // ambiguous.
    const NearGuidIndex index({WideString(TANDREL_TEXT("not a guid")), Guid, Guid});
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.Key));
        EXPECT_EQ(c.Near, IsOneSlipApart(c.Key, Guid));
        // The comparison must not depend on which side is the mistyped one, notably for a missing
        // or extra digit.
        EXPECT_EQ(c.Near, IsOneSlipApart(Guid, c.Key));
        // The index finds exactly those, at the first of the GUID's two.
        EXPECT_EQ(c.Near ? std::optional<std::size_t>(1) : std::nullopt, index.Find(c.Key));
    }
}

TEST(NearGuid, TwoGuidsAsNearGiveNoGuess)
{
    const WideString other = TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5f");
    const NearGuidIndex index({Guid, other});
    // The key ends in 5e and differs by one digit from both 5d and 5f, so neither is proposed. The
    // next key ends in f5: swapped digits of the second GUID, but two wrong digits against the
    // first, which leaves one answer.
    EXPECT_EQ(std::nullopt, index.Find(TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4c5e")));
    EXPECT_EQ(std::optional<std::size_t>(1), index.Find(TANDREL_TEXT("a1b2c3d4e5f64a7b8c9d0e1f2a3b4cf5")));
}

TEST(NearGuid, AnUnmatchedKeyNamesTheBoundaryConditionItNearlyIs)
{
    // The first condition has no name and the second has one, so both forms of the hint occur.
    // Keys with and without braces, in upper or lower case, must lead to the same GUID.
    const std::string bcs = "<Features_BC index=\"0\">\n"
                            "<BC index=\"0\">\n<GUID value=\"{11111111-2222-4333-8444-555555555555}\"/>\n</BC>\n"
                            "<BC index=\"1\">\n<GUID value=\"{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}\"/>\n"
                            "<Name value=\"Bypass inlet\"/>\n</BC>\n"
                            "</Features_BC>\n";
    const struct {
        const WideChar* Key;
        const char* Says; // nullptr: no hint
    } cases[] = {
        {TANDREL_TEXT("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E}"),
         "; did you mean BC[1] \"Bypass inlet\" {A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}?"},
        {TANDREL_TEXT("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4cd5"),
         "; did you mean BC[1] \"Bypass inlet\" {A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}?"},
        {TANDREL_TEXT("{11111111-2222-4333-8444-55555555555}"),
         "; did you mean BC[0] {11111111-2222-4333-8444-555555555555}?"},
        // The same GUID written otherwise keeps its own message.
        {TANDREL_TEXT("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"), "the same GUID written otherwise"},
        {TANDREL_TEXT("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4CEE}"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.Key));
        const ProjectCheck check = Check(Document(bcs), {{c.Key, 7}});
        const CheckFinding* finding = FindFinding(check, CheckRule::UnmatchedNodeKey);
        // Stops the test here, because the finding is dereferenced next.
        ASSERT_NE(finding, nullptr) << Describe(check.Findings);
        const std::string message = Narrow(finding->Message);
        if (c.Says == nullptr) {
            EXPECT_EQ(std::string::npos, message.find("did you mean")) << message;
            // Without a related boundary condition there is no place in the document to point to,
            // so the line is 0. A hint, or the same GUID written otherwise, brings a line number.
            EXPECT_EQ(0u, finding->Line);
        } else {
            EXPECT_NE(std::string::npos, message.find(c.Says)) << message;
            EXPECT_NE(0u, finding->Line);
        }
    }
}

} // namespace
