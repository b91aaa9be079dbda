#pragma once

#include "CheckOutput.h"

#include <tandrelxml/config/NativeCorvaneProject.h>

#include <string>
#include <vector>

namespace TandrelTool {

// A checked project with the node map it was checked with, for the picture.
struct CoupledProject {
    const CheckedProject* Project = nullptr;
    const Tessaly::CorvaneUtils::NativeTandrelXmlConfig::NativeNodeMap* NodeMap = nullptr;
};

// The coupling as a Graphviz graph: the network nodes in one rank, each
// project a cluster of its boundary conditions, an edge for each coupling.
// Boundary conditions left as they are and node-map keys that match none
// are drawn dashed and say so; a refused project says why. Every label is
// quoted for dot, whatever the document's texts hold.
std::string FormatCouplingDot(const std::vector<CoupledProject>& projects);

} // namespace TandrelTool
