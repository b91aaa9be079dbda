#pragma once

#include <string>

namespace TandrelTool {

// All bytes of a file, or of standard input. Throws ToolInputError naming
// `name` when the file cannot be opened or read.
std::string ReadFileBytes(const std::string& path, const std::string& name);
std::string ReadStandardInputBytes();

} // namespace TandrelTool
