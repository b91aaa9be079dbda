#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace TandrelTool {

// A shell's completion script for the tool, made from its own command and
// option table: the commands, each command's options, rule ids after
// --ignore and `rule`, command names after `help`, files elsewhere.
// `shell` is "bash", "zsh" or "fish".
std::string CompletionScript(const CLI::App& app, const std::string& shell);

} // namespace TandrelTool
