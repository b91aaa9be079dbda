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
    bool MatchGuids = false; // a key written otherwise may have coupled its boundary condition
};

// The coupling as a Graphviz graph: the network nodes in one rank, in
// numeric order, each project a cluster of its boundary conditions in
// document order (labelled with its "ProjectName" and settings path), an
// edge for each coupling. Boundary conditions left as they are are drawn
// dashed; a node-map key that matches none is a red node, with a dashed
// edge to the boundary condition it nearly names; a refused project says why. Every label is
// quoted for dot, whatever the document's texts hold.
std::string FormatCouplingDot(const std::vector<CoupledProject>& projects);

} // namespace TandrelTool
