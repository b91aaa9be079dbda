#pragma once

#include <string>

namespace TandrelTool {

// Renders a Graphviz graph into an SVG file with Graphviz's own `dot`
// (found on PATH). ToolOutputError naming `svgPath` when `dot` is not
// installed ("Graphviz's dot is not installed: ..."), cannot be started or
// fails.
void RenderSvg(const std::string& dot, const std::string& svgPath);

} // namespace TandrelTool
