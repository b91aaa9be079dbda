#pragma once

// The check's fixture table, tests/data/check/cases.tsv, as every suite that
// runs it reads it: one row a fixture, tab-separated, "-" for no line or path.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport {

// What a fixture gives when it is checked as `Run` says ("steady",
// "transient" or "transient:STEP:DURATION"). Line 0 and an empty path: none.
struct CheckCase {
    std::string Fixture;
    std::string Run;
    std::string Rule;
    std::string Severity;
    std::size_t Line = 0;
    std::string Path;
};

// How a parameterised test names its case.
inline void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.Fixture << " (" << c.Run << ")";
}

// The test's name: the fixture's, as an identifier (the fixture names are
// unique in the table).
struct CheckCaseName {
    template <class ParamInfo> std::string operator()(const ParamInfo& info) const
    {
        std::string name = info.param.Fixture;
        for (char& c : name) {
            if (c == '-') {
                c = '_';
            }
        }
        return name;
    }
};

inline std::vector<CheckCase> ReadCheckCases(const std::filesystem::path& table)
{
    std::ifstream file(table);
    if (!file) {
        throw std::runtime_error(table.string() + ": cannot open");
    }
    std::vector<CheckCase> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) {
            cells.push_back(cell == "-" ? "" : cell);
        }
        if (cells.size() != 6) {
            throw std::runtime_error(table.string() + ": not six cells: " + line);
        }
        cases.push_back(
            {cells[0], cells[1], cells[2], cells[3], cells[4].empty() ? 0 : std::stoul(cells[4]), cells[5]});
    }
    return cases;
}

} // namespace TestSupport
