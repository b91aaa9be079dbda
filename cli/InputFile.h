#pragma once

#include <tandrelxml/platform/WideString.h>

#include <string>

namespace TandrelTool {

// All bytes of a file, or of standard input. Throws ToolInputError naming
// `name` when the file cannot be opened or read.
std::string ReadFileBytes(const std::string& path, const std::string& name);
std::string ReadStandardInputBytes();

// The decoded text of a file, or of standard input; errors name `name`.
WideString ReadInputText(const std::string& path, const std::string& name, bool fromStandardInput = false);

} // namespace TandrelTool
