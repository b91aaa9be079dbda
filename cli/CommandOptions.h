#pragma once

#include "ToolRun.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// The options that several commands take, added the same way to each.
namespace TandrelTool {

// --node, --node-map, --time-step and --duration, as `write` and `check`
// take them. The time step's count says that the run is transient.
struct ProjectOptionsAdded {
    std::vector<CLI::Option*> All;
    CLI::Option* TimeStep = nullptr;
};

ProjectOptionsAdded AddProjectOptions(CLI::App& command, ProjectOptions& options);

// --match-guids: opt-in GUID matching of the node-map keys (also in a job,
// which `write` and `check` take it with as well).
void AddMatchGuidsOption(CLI::App& command, bool& matchGuids);

// --ignore RULE[,RULE], each id checked before anything is read.
void AddIgnoreOption(CLI::App& command, std::vector<std::string>& ignored);

// --ignore, --strict and --quiet of the commands that check on the way;
// `stopped` says what --strict keeps from happening ("written").
void AddFindingOptions(CLI::App& command, FindingOptions& options, const char* stopped);

// Refuses an empty path (`''`): a usage error naming the argument, before
// anything is opened.
CLI::Validator NonEmptyPath();

// "SETTINGS": the project settings document, - for standard input.
CLI::Option* AddSettingsArgument(CLI::App& command, std::string& settings);

} // namespace TandrelTool
