#pragma once

// The check's fixtures (tests/data/check): one small settings document per
// rule, with its node map beside it where it needs one, and cases.tsv, the
// finding each gives.

#include <cstddef>
#include <string>
#include <vector>

namespace CliTest {

// A file of the fixtures' folder.
std::string Fixture(const std::string& file);

// A row of cases.tsv: what a fixture gives when it is checked as `Run` says
// ("steady", "transient" or "transient:STEP:DURATION"). Line 0 and an
// empty path: none.
struct CheckCase {
    std::string Name;
    std::string Run;
    std::string Rule;
    std::string Severity;
    std::size_t Line = 0;
    std::string Path;
};

std::vector<CheckCase> ReadCases();

// The options that give a fixture its run: the node map beside it, and the
// time step and duration of a transient run.
std::vector<std::string> RunOptions(const std::string& name, const std::string& run);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace CliTest
