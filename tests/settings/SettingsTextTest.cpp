// The tree's number texts against boost::lexical_cast in the classic locale,
// which they must match text for text, under every locale a host may set.

#include "support/NumericLocale.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace SettingsText = Tessaly::CorvaneUtils::SettingsText;
using TestSupport::GlobalLocale;
using TestSupport::NumericLocale;

// Each char becomes one wide unit with no decoding, so the result has as many units as the text
// has bytes and embedded NULs survive. A UTF-8 character of two bytes arrives as two units, which
// is why wide characters proper are tested with TANDREL_TEXT literals instead.
WideString Widen(const std::string& text)
{
    return WideString(text.begin(), text.end());
}

// The reverse of Widen, one unit to one char. A unit that does not fit a char would be cut down,
// so this suits only texts expected to be ASCII, such as the number texts compared below.
std::string Narrow(const WideString& text)
{
    return std::string(text.begin(), text.end());
}

// Comparing bytes tells -0.0 from 0.0, which == would not. NaNs may differ in their payload bits
// and still count as the same, but their signs must agree, so the results for "nan" and "-nan"
// stay distinct.
bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b));
}

// What lexical_cast makes of a text, with the process in the classic locale.
template <class T> struct Expected {
    bool Converts = false;
    // Meaningful only when Converts is true; the checks then compare it with the tree's result.
    T Value{};
};

// Call this before UnderEveryLocale changes anything, since the expected results are those of the
// classic locale. The try form reports a bad text through its return value instead of throwing.
template <class T> Expected<T> LexicalCast(const std::string& text)
{
    Expected<T> expected;
    expected.Converts = boost::conversion::try_lexical_convert(text, expected.Value);
    return expected;
}

// The locales a host may run us under: LC_NUMERIC with another name or a
// comma, and the C++ global locale (which sets every C category) with a
// comma and digit grouping.
struct LocaleCase {
    const char* Name;
    const char* Numeric; // LC_NUMERIC, set after the global locale
    const char* Global;  // null: the classic one
};

// The last case sets both: the global locale brings comma and grouping to the C++ streams and the
// C categories, then LC_NUMERIC alone is set to something else. C functions and C++ streams thus
// see different number formats at the same time.
const LocaleCase LocaleCases[] = {
    {TestSupport::OtherLocaleName, TestSupport::OtherLocaleName, nullptr},
    {"LC_NUMERIC de_DE", TestSupport::CommaLocaleName, nullptr},
    {"global de_DE", nullptr, TestSupport::CommaLocaleName},
    {"global de_DE, LC_NUMERIC C.utf8", TestSupport::OtherLocaleName, TestSupport::CommaLocaleName},
};

// Runs `check` once under each locale case; the process's locales are as
// they were afterwards. A case whose locale is missing makes the test a
// skipped one (make test installs de_DE.UTF-8).
void UnderEveryLocale(const std::function<void()>& check)
{
    std::string missing;
    for (const LocaleCase& locales : LocaleCases) {
        SCOPED_TRACE(locales.Name);
        // Declared before `numeric` so that it is destroyed after it: LC_NUMERIC, set on top of
        // the global locale, is undone first. This happens at the end of each pass, and on
        // `continue` too.
        std::optional<GlobalLocale> global;
        if (locales.Global != nullptr) {
            global.emplace(locales.Global);
            if (!global->Active) {
                // A name is added once per case that needs it, so one locale that is not installed
                // can appear several times in the message.
                missing += std::string(" ") + locales.Global;
                continue;
            }
        }
        std::optional<NumericLocale> numeric;
        if (locales.Numeric != nullptr) {
            numeric.emplace(locales.Numeric);
            if (!numeric->Active) {
                missing += std::string(" ") + locales.Numeric;
                continue;
            }
        }
        check();
    }
    if (!missing.empty()) {
        // Reached after the installed cases have run, so their failures still count. The macro
        // returns from this function only, not from the test that called it; code after the call
        // still runs.
        GTEST_SKIP() << "not installed:" << missing << " (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
}

// Every text over `alphabet` of up to `length` characters.
std::vector<std::string> AllTexts(const std::string& alphabet, std::size_t length)
{
    std::vector<std::string> texts{""};
    for (std::size_t begin = 0, size = 1; size <= length; ++size) {
        // Fixed before the inner loop appends, so that a pass extends only texts [begin, end) and
        // not those it is adding itself.
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        begin = end;
    }
    return texts;
}

// Only inputs are listed; the expected results come from lexical_cast. The text with an embedded
// NUL needs its explicit length, or it would end up as plain "1". In the range group,
// 2.4703282292062327e-324 and 2.4703282292062328e-324 lie on either side of half the smallest
// denormal, so correct rounding gives zero for one and the denormal for the other.
const std::vector<std::string> DoubleTexts = {
    // signs, points, exponents
    "0",
    "-0",
    "+0",
    "1",
    "-1",
    "+1",
    "1.",
    ".5",
    "-.5",
    "+.5",
    ".",
    "-.",
    "1.5.5",
    "00.5",
    "0.000",
    "1e5",
    "1E5",
    "1e+5",
    "1e-5",
    "-1.5E-3",
    "1e",
    "1e+",
    "1e-",
    "e5",
    ".e5",
    "1.e5",
    "0e5",
    "1e5.5",
    "1e5e5",
    "++1",
    "+-1",
    "--1",
    "-",
    "+",
    // spaces, separators, other notations
    "",
    " 1",
    "1 ",
    " ",
    "\t1",
    "1\n",
    "1,5",
    "1.000,5",
    "12.345",
    "1_000",
    "0x10",
    "0x1p3",
    "0X1P-2",
    "1d5",
    "1f",
    std::string("1\0", 2),
    // words
    "nan",
    "NaN",
    "NAN",
    "-nan",
    "+nan",
    "nan()",
    "nan(123)",
    "nan(x y)",
    "nan((",
    "nan(",
    "nan)",
    "nanx",
    "nan ",
    " nan",
    "-nan(1)",
    "na",
    "inf",
    "INF",
    "Inf",
    "-inf",
    "+inf",
    "infinity",
    "INFINITY",
    "-Infinity",
    "infinit",
    "infinityx",
    "infinite",
    "info",
    "in",
    "-",
    "--inf",
    // range
    "1e308",
    "1.7976931348623157e308",
    "1.7976931348623159e308",
    "1.8e308",
    "-1.8e308",
    "1e309",
    "2.2250738585072014e-308",
    "1e-310",
    "4.9406564584124654e-324",
    "2.4703282292062327e-324",
    "2.4703282292062328e-324",
    "1e-324",
    "1e-400",
    "-1e-400",
    "0.0000000000000000000000000000001e-300",
    "1e99999999999999999999",
    "-1e99999999999999999999",
    "1e-99999999999999999999",
    "0e99999999999999999999",
    "100000000000000000000000000000000000000000000000000e-60",
    // precision
    "0.1",
    "0.10000000000000001",
    "293.5",
    "3600",
    "0.30000000000000004",
    "123456789012345678901234567890",
    "9007199254740993",
    "0.0000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "000000000000000000000000000000000000000000000000000000000001.5",
};

// The limits of 32 bits appear with their neighbours. Larger values catch arithmetic that wraps:
// 4294967297 would become 1 in 32 bits, and 18446744073709551616 would become 0 in 64. Long runs
// of leading zeros show that the number of digits alone does not decide overflow.
const std::vector<std::string> IntegerTexts = {
    "0",
    "-0",
    "+0",
    "12",
    "+12",
    "-12",
    "007",
    "-007",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "+2147483647",
    "4294967295",
    "4294967296",
    "4294967297",
    "-4294967296",
    "99999999999999999999",
    "18446744073709551616",
    "000000000000000000000000000000012",
    "-000000000000000000000000002147483648",
    "",
    "+",
    "-",
    " 1",
    "1 ",
    "1.0",
    "1.",
    "0x1",
    "1e3",
    "12.345",
    "1,000",
    "--1",
    "+-1",
    "-+1",
    "1-",
    "١",
};

void CheckToDouble(const std::vector<std::string>& texts)
{
    // Worked out once up front, while the classic locale is still in force, and then reused for
    // each locale case.
    std::vector<Expected<double>> expected;
    for (const std::string& text : texts) {
        expected.push_back(LexicalCast<double>(text));
    }
    UnderEveryLocale([&] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            double value = 42.0;
            const bool converts = SettingsText::ToDouble(Widen(texts[i]), value);
            EXPECT_EQ(expected[i].Converts, converts) << '"' << texts[i] << '"';
            EXPECT_TRUE(SameDouble(converts ? expected[i].Value : 42.0, value))
                << '"' << texts[i] << "\": " << expected[i].Value << " and " << value;
        }
    });
}

// Works as CheckToDouble does, including the 42 that must survive a failed conversion; plain
// equality is enough for integers.
void CheckToInt32(const std::vector<std::string>& texts)
{
    std::vector<Expected<std::int32_t>> expected;
    for (const std::string& text : texts) {
        expected.push_back(LexicalCast<std::int32_t>(text));
    }
    UnderEveryLocale([&] {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::int32_t value = 42;
            const bool converts = SettingsText::ToInt32(Widen(texts[i]), value);
            EXPECT_EQ(expected[i].Converts, converts) << '"' << texts[i] << '"';
            EXPECT_EQ(converts ? expected[i].Value : 42, value) << '"' << texts[i] << '"';
        }
    });
}

TEST(SettingsText, ToDoubleTakesWhatLexicalCastTakes)
{
    CheckToDouble(DoubleTexts);
}

TEST(SettingsText, ToDoubleTakesWhatLexicalCastTakesForEveryShortText)
{
    // 13 characters up to length 4 make 30941 texts, the empty one included. The alphabet has no
    // "a" or "f", so whole words such as "nan" and "inf" are covered by DoubleTexts alone.
    CheckToDouble(AllTexts("05+-.eE ,xni(", 4));
}

TEST(SettingsText, ToInt32TakesWhatLexicalCastTakes)
{
    CheckToInt32(IntegerTexts);
    // 9 characters up to length 5 make 66430 texts. This call runs even if the first one marked
    // the test as skipped.
    CheckToInt32(AllTexts("019+- .,x", 5));
}

TEST(SettingsText, ANonAsciiTextDoesNotConvert)
{
    UnderEveryLocale([] {
        double number = 1.0;
        std::int32_t integer = 1;
        // A middle dot between digits, then a fullwidth one and an Arabic-Indic one: each is a
        // single wide character that a locale-aware or Unicode-aware parser might accept as part
        // of a number. The outputs must keep their starting values through all the calls.
        EXPECT_FALSE(SettingsText::ToDouble(WideString(TANDREL_TEXT("1\u00B75")), number));
        EXPECT_FALSE(SettingsText::ToDouble(WideString(TANDREL_TEXT("\uFF11")), number));
        EXPECT_FALSE(SettingsText::ToInt32(WideString(TANDREL_TEXT("\u0661")), integer));
        EXPECT_EQ(number, 1.0);
        EXPECT_EQ(integer, 1);
    });
}

TEST(SettingsText, TextsOfNumbersAreLexicalCasts)
{
    std::vector<double> doubles = {0.0,
                                   -0.0,
                                   1.0,
                                   0.5,
                                   0.1,
                                   1e-5,
                                   3600.5,
                                   293.5,
                                   1.0 / 3,
                                   1e21,
                                   1e22,
                                   123456789012345678.0,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   -std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   -std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        // Random bits rather than random values spread the doubles over the whole range of
        // exponents and both signs, and may also yield NaNs, infinities and denormals.
        std::memcpy(&value, &bits, sizeof value);
        doubles.push_back(value);
    }
    const std::vector<long long> integers = {
        std::numeric_limits<long long>::min(), -2147483648LL, -1, 0, 7, 12345, 65535,
        std::numeric_limits<long long>::max()};
    std::vector<std::string> doubleTexts;
    std::vector<std::string> integerTexts;
    for (const double value : doubles) {
        // These texts are made before the locales change, for the same reason as in CheckToDouble.
        doubleTexts.push_back(boost::lexical_cast<std::string>(value));
    }
    for (const long long value : integers) {
        integerTexts.push_back(boost::lexical_cast<std::string>(value));
    }
    // Kept apart from `integers` because 18446744073709551615 does not fit a long long.
    const std::string largestUnsigned =
        boost::lexical_cast<std::string>(std::numeric_limits<unsigned long long>::max());
    UnderEveryLocale([&] {
        for (std::size_t i = 0; i < doubles.size(); ++i) {
            EXPECT_EQ(doubleTexts[i], Narrow(SettingsText::FromDouble(doubles[i])));
        }
        for (std::size_t i = 0; i < integers.size(); ++i) {
            EXPECT_EQ(integerTexts[i], Narrow(SettingsText::FromInteger(integers[i])));
        }
        EXPECT_EQ(largestUnsigned, Narrow(SettingsText::FromUnsigned(std::numeric_limits<unsigned long long>::max())));
    });
}

// The tree's setters and getters, as the pipeline and the goals use them.
TEST(SettingsText, TheTreeKeepsItsNumberTextsUnderAHostsLocale)
{
    UnderEveryLocale([] {
        CKivoProjectSettings node;
        // Five digits, so that grouping would show: a stream using the German locale would write
        // 12.345. Likewise 3600.5 below would turn into 3.600,5 and 1234567 into 1.234.567.
        node.SetValue(TANDREL_TEXT("Node_id"), static_cast<unsigned short>(12345));
        node.SetValue(TANDREL_TEXT("MaxPhysTime"), 3600.5);
        node.SetArray(TANDREL_TEXT("Faces_Keys"), std::vector<std::int32_t>{1234567, -5});
        node.SetValue(TANDREL_TEXT("ExcelParameterValue"), WideString(TANDREL_TEXT("293.5")));
        WideString text;
        std::vector<WideString> words;
        // The numbers are read back as texts, because a number getter could undo the setter's
        // mistake and hide it.
        EXPECT_TRUE(node.GetValue(TANDREL_TEXT("Node_id"), text));
        EXPECT_EQ(TANDREL_TEXT("12345"), text);
        EXPECT_TRUE(node.GetValue(TANDREL_TEXT("MaxPhysTime"), text));
        EXPECT_EQ(TANDREL_TEXT("3600.5"), text);
        EXPECT_TRUE(node.GetArray(TANDREL_TEXT("Faces_Keys"), words));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<WideString>{TANDREL_TEXT("1234567"), TANDREL_TEXT("-5")}), words);
        double value = 0.0;
        // The opposite direction, from stored text to number. A parser expecting a decimal comma
        // would stop at 293 or refuse the text; 293.5 is exact in binary, so plain equality holds.
        EXPECT_TRUE(node.GetValue(TANDREL_TEXT("ExcelParameterValue"), value));
        EXPECT_EQ(293.5, value);
    });
}

} // namespace
