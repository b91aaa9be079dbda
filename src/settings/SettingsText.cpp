// The tree's number texts. They are the texts boost::lexical_cast gives and
// takes in the classic locale, made here without any locale: lexical_cast
// follows the C++ global locale (a host's std::locale::global would group
// 12345 as 12.345 and refuse 293.5), and printf and strtod follow LC_NUMERIC.

#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace Tessaly::CorvaneUtils::SettingsText {
namespace {

// Room for any double in "%.17g" ("-1.2345678901234567e-308").
constexpr std::size_t NumberRoom = 32;

WideString Widen(const char* first, const char* last)
{
    return WideString(first, last);
}

template <class Integer> WideString FromIntegral(Integer value)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    static_cast<void>(error); // 24 characters hold every 64-bit value
    return Widen(digits, end);
}

constexpr bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

char Lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view text, std::string_view lowercase) noexcept
{
    if (text.size() != lowercase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lowercase[i]) {
            return false;
        }
    }
    return true;
}

// lexical_cast's own words for the values without digits: an optional sign,
// then "nan" (and then nothing, or anything in parentheses), "inf" or
// "infinity", in any letter case.
bool ParseInfinityOrNan(std::string_view text, double& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    if (text.size() < 3) {
        return false;
    }
    if (EqualIgnoringCase(text.substr(0, 3), "nan")) {
        const std::string_view rest = text.substr(3);
        if (!rest.empty() && (rest.size() < 2 || rest.front() != '(' || rest.back() != ')')) {
            return false;
        }
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
        return true;
    }
    if (EqualIgnoringCase(text, "inf") || EqualIgnoringCase(text, "infinity")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

// The decimal texts that lexical_cast's stream reads whole in the classic
// locale: [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]. `order`
// tells a huge text from a tiny one: the power of ten just above its first
// nonzero digit (5 and 0.5e1: 1; 0.05: -1).
bool IsDecimalText(std::string_view text, long long& order) noexcept
{
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    long long integerOrder = 0;  // integer digits from the first nonzero one
    long long fractionZeros = 0; // zeros after the point before a nonzero digit
    bool nonzero = false;
    for (; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
        nonzero = nonzero || text[at] != '0';
        integerOrder += nonzero ? 1 : 0;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && IsDigit(text[at]); ++at, ++digits) {
            nonzero = nonzero || text[at] != '0';
            fractionZeros += nonzero ? 0 : 1;
        }
    }
    if (digits == 0) {
        return false;
    }
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const std::size_t exponentStart = at;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            // Saturates, far beyond any double's range.
            exponent = exponent < 100000000 ? exponent * 10 + (text[at] - '0') : exponent;
        }
        if (at == exponentStart) {
            return false;
        }
        exponent = negative ? -exponent : exponent;
    }
    order = exponent + (integerOrder > 0 ? integerOrder : -fractionZeros);
    return at == text.size();
}

} // namespace

WideString FromInteger(long long value)
{
    return FromIntegral(value);
}

WideString FromUnsigned(unsigned long long value)
{
    return FromIntegral(value);
}

WideString FromDouble(double value)
{
    char text[NumberRoom];
    // The "%.17g" of the classic locale.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    static_cast<void>(error);
    return Widen(text, end);
}

bool ToInt32(WideStringView text, std::int32_t& value)
{
    // An optional sign, then decimal digits only.
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        at = 1;
    }
    if (at == text.size()) {
        return false;
    }
    constexpr std::uint64_t Limit = std::uint64_t(1) << 31;
    std::uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') {
            return false;
        }
        // Leading zeros are no overflow; once past the limit the value only
        // needs to stay past it.
        magnitude = magnitude > Limit ? magnitude : magnitude * 10 + static_cast<std::uint64_t>(text[at] - u'0');
    }
    if (magnitude > (negative ? Limit : Limit - 1)) {
        return false;
    }
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

bool ToDouble(WideStringView text, double& value)
{
    std::string narrow;
    if (!Text::NarrowAscii(text, narrow)) {
        return false;
    }
    if (ParseInfinityOrNan(narrow, value)) {
        return true;
    }
    long long order = 0;
    if (!IsDecimalText(narrow, order)) {
        return false;
    }
    // from_chars takes no "+".
    const char* first = narrow.data() + (narrow[0] == '+' ? 1 : 0);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, narrow.data() + narrow.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        // As strtod: too large fails, too small is a zero of its sign.
        if (order > 0) {
            return false;
        }
        parsed = narrow[0] == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != narrow.data() + narrow.size()) {
        return false;
    }
    value = parsed;
    return true;
}

bool ToInt32(const WideString& text, std::int32_t& value)
{
    return ToInt32(WideStringView(text), value);
}

bool ToDouble(const WideString& text, double& value)
{
    return ToDouble(WideStringView(text), value);
}

} // namespace Tessaly::CorvaneUtils::SettingsText
