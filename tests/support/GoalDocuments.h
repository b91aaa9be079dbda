/*
 * Builds settings text from plain structs. Goals and Ambient turn each list element into a
 * numbered node inside two fixed outer nodes, and DocumentText adds the header and the root's end
 * tag. Both results end in a line feed, so they can be joined into one body. Texts go in
 * unescaped.
 */
#pragma once

#include "support/SettingsFixture.h"

#include <optional>
#include <string>
#include <vector>

// Small settings documents with goals and ambient Excel parameters. An
// absent optional leaves the entry out of its node.
namespace GoalDocuments {

struct Goal {
    std::optional<std::string> Parameter;
    std::optional<std::string> Guid;
};

struct ExcelParameter {
    std::optional<std::string> Type;
    std::optional<std::string> Value;
};

inline std::string Entry(const char* name, const std::optional<std::string>& text)
{
    // An empty string is not an absent one: it gives an entry with value="".
    return text ? "<" + std::string(name) + " value=\"" + *text + "\"/>\n" : std::string();
}

inline std::string Indexed(const char* name, std::size_t index, const std::string& content)
{
    // content must be empty or end in a line feed, or the end tag would share its last line.
    return "<" + std::string(name) + " index=\"" + std::to_string(index) + "\">\n" + content + "</" + name + ">\n";
}

inline std::string Goals(const std::vector<Goal>& goals)
{
    std::string list;
    for (std::size_t i = 0; i < goals.size(); ++i) {
        list += Indexed("GoalInfo", i, Entry("Parameter", goals[i].Parameter) + Entry("GUID", goals[i].Guid));
    }
    // An empty list still gives both outer nodes.
    return Indexed("ConvergenceOptions", 0, Indexed("GoalsInfo", 0, list));
}

inline std::string Ambient(const std::vector<ExcelParameter>& parameters)
{
    std::string list;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        list += Indexed("ExcelParameter", i,
                        Entry("ExcelParameterType", parameters[i].Type) +
                            Entry("ExcelParameterValue", parameters[i].Value));
    }
    return Indexed("AmbientParameter", 0, Indexed("ExcelParameterCollection", 0, list));
}

inline WideString DocumentText(const std::string& body)
{
    return TestSupport::Document(TestSupport::W(body));
}

} // namespace GoalDocuments
