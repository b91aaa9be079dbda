#pragma once

#include <tandrelxml/platform/WideString.h>

#include <string>
#include <utility>
#include <vector>

namespace TandrelTool {

// Goal GUID text -> initial value, in the order of the library's result.
using GoalList = std::vector<std::pair<WideString, double>>;

// The shortest text that reads back to the same double ("0.1", "1e+20");
// "nan", "inf" and "-inf" for the values that have no digits.
std::string FormatShortest(double value);

// One line per goal: GUID, a tab, the value.
std::string FormatGoalLines(const GoalList& goals);

// The same as one JSON object. JSON has no NaN or infinity, so those values
// are the strings "nan", "inf" and "-inf"; an unpaired surrogate in a key is
// kept as a \uXXXX escape rather than lost.
std::string FormatGoalsJson(const GoalList& goals);

} // namespace TandrelTool
