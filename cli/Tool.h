#pragma once

// The whole tool: its command line parsed, the command chosen run, what
// escapes reported; the exit status. `main` is this alone, and the fault
// sweeps run it in forked children.
namespace TandrelTool {

int ToolMain(int argc, char** argv);

} // namespace TandrelTool
