// The check that a root's LC_NUMERIC restore took: a restore that failed is
// tried again, and one that cannot be made is out of memory, never a quiet
// "C" left behind.

#include "AllocationFaults.h"
#include "FaultSweep.h"
#include "support/NumericLocale.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

using FaultInjection::FailureMode;
using Tessaly::CorvaneUtils::NumericLocaleCheck;

bool NumericLocaleIs(const char* name)
{
    return std::strcmp(std::setlocale(LC_NUMERIC, nullptr), name) == 0;
}

class NumericLocaleCheckTest : public testing::Test {
protected:
    TestSupport::NumericLocale m_host{FaultSweep::HostNumericLocale()};
    const char* m_name = FaultSweep::HostNumericLocale();
};

TEST_F(NumericLocaleCheckTest, ARestoreThatDidNotTakeIsMadeAgain)
{
    ASSERT_TRUE(m_host.Active);
    NumericLocaleCheck check;
    std::setlocale(LC_NUMERIC, "C"); // a root's restore that failed
    EXPECT_NO_THROW(check.Confirm());
    EXPECT_TRUE(NumericLocaleIs(m_name));
}

TEST_F(NumericLocaleCheckTest, ARestoreThatCannotBeMadeIsOutOfMemory)
{
    ASSERT_TRUE(m_host.Active);
    NumericLocaleCheck check;
    std::setlocale(LC_NUMERIC, "C");
    FaultInjection::Arm(1, FailureMode::FromThenOn);
    bool threw = false;
    try {
        check.Confirm();
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    const FaultInjection::AllocationCounts counts = FaultInjection::Disarm();
    EXPECT_TRUE(threw);
    EXPECT_GT(counts.Failures, 0u);
    EXPECT_TRUE(NumericLocaleIs("C"));
}

TEST_F(NumericLocaleCheckTest, AnExceptionThatPassesGetsOneQuietTry)
{
    ASSERT_TRUE(m_host.Active);
    {
        NumericLocaleCheck check;
        std::setlocale(LC_NUMERIC, "C");
    }
    EXPECT_TRUE(NumericLocaleIs(m_name));
}

TEST_F(NumericLocaleCheckTest, ARootThatCannotSwitchToCIsNotMade)
{
    ASSERT_TRUE(m_host.Active);
    // With another category in the host's locale too, "C" for LC_NUMERIC
    // gives a composite name, which setlocale has to allocate.
    const std::string savedType = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, m_name), nullptr);
    FaultInjection::Arm(1, FailureMode::FromThenOn);
    bool threw = false;
    try {
        CKivoProjectSettings root;
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    FaultInjection::Disarm();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(NumericLocaleIs(m_name));
    std::setlocale(LC_CTYPE, savedType.c_str());
}

} // namespace
