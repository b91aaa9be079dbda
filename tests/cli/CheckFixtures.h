#pragma once

// The check's fixtures (tests/data/check): one small settings document per
// rule, with its node map beside it where it needs one, and cases.tsv, the
// finding each gives.

#include "support/CheckCases.h"

#include <string>
#include <vector>

namespace CliTest {

// A file of the fixtures' folder.
std::string Fixture(const std::string& file);

using CheckCase = TestSupport::CheckCase;

std::vector<CheckCase> ReadCases();

// The options that give a fixture its run: the node map beside it, and the
// time step and duration of a transient run.
std::vector<std::string> RunOptions(const std::string& name, const std::string& run);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace CliTest
