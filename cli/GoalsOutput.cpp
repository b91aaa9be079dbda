/*
 * Turns a list of goals into tab-separated lines or one JSON object, both in the list's order.
 */
#include "GoalsOutput.h"

#include "JsonOutput.h"
#include "platform/Utf8.h"

#include <charconv>
#include <cmath>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

} // namespace

std::string FormatShortest(double value)
{
    // Tested before any sign, so a negative NaN gives "nan" too.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The longest shortest form of a double has 24 characters, as in "-1.7976931348623157e+308",
    // so the buffer cannot run out and the result's error code needs no test.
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
        AppendJsonNumber(json, goals[i].second);
        json += i + 1 < goals.size() ? ",\n" : "\n";
    }
    json += "}\n";
    return json;
}

} // namespace TandrelTool
