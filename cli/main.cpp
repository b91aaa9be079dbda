// tandrel-xml: the library's main job without a host. Writes a coupled
// project's configuration file, lists its goals' initial values, runs a
// host's multi-project call from a job file, or checks beforehand what a
// write will do. Every command is in the tool's library.

#include "Tool.h"

int main(int argc, char** argv)
{
    return TandrelTool::ToolMain(argc, argv);
}
