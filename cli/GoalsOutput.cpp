#include "GoalsOutput.h"

#include "platform/Utf8.h"

#include <charconv>
#include <cmath>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

bool IsHighSurrogate(WideChar unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(WideChar unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendEscape(std::string& json, unsigned unit)
{
    static const char HexDigits[] = "0123456789abcdef";
    json += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        json.push_back(HexDigits[(unit >> static_cast<unsigned>(shift)) & 0xFu]);
    }
}

void AppendJsonString(std::string& json, const WideString& text)
{
    json.push_back('"');
    std::size_t runStart = 0;
    // Runs of ordinary units go through EncodeCodePoints (pairs become four
    // bytes); quotes, backslashes, controls and unpaired surrogates are
    // escaped one by one.
    auto flush = [&](std::size_t end) {
        if (end > runStart) {
            json += Utf8::EncodeCodePoints(text.substr(runStart, end - runStart));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const WideChar unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        const bool unpaired = IsHighSurrogate(unit) || IsLowSurrogate(unit);
        if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !unpaired) {
            continue;
        }
        flush(i);
        runStart = i + 1;
        switch (unit) {
        case u'"':
            json += "\\\"";
            break;
        case u'\\':
            json += "\\\\";
            break;
        case u'\n':
            json += "\\n";
            break;
        case u'\r':
            json += "\\r";
            break;
        case u'\t':
            json += "\\t";
            break;
        default:
            AppendEscape(json, unit);
        }
    }
    flush(text.size());
    json.push_back('"');
}

} // namespace

std::string FormatShortest(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatGoalLines(const GoalList& goals)
{
    std::string lines;
    for (const auto& [guid, value] : goals) {
        lines += Utf8::EncodeCodePoints(guid);
        lines.push_back('\t');
        lines += FormatShortest(value);
        lines.push_back('\n');
    }
    return lines;
}

std::string FormatGoalsJson(const GoalList& goals)
{
    if (goals.empty()) {
        return "{}\n";
    }
    std::string json = "{\n";
    for (std::size_t i = 0; i < goals.size(); ++i) {
        json += "  ";
        AppendJsonString(json, goals[i].first);
        json += ": ";
        const double value = goals[i].second;
        if (std::isfinite(value)) {
            json += FormatShortest(value);
        } else {
            json += '"' + FormatShortest(value) + '"';
        }
        json += i + 1 < goals.size() ? ",\n" : "\n";
    }
    json += "}\n";
    return json;
}

} // namespace TandrelTool
