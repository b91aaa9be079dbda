#pragma once

// The check's rules on a project's tree and records, each beside the plan
// of what the write does, by the pipeline's own steps and selection.

#include "check/FindingPath.h"
#include "check/Findings.h"
#include "check/Message.h"
#include "check/ReadDiagnostics.h"
#include "config/ConfigurationSteps.h"
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

namespace Tessaly::CorvaneUtils::Check::Detail {

using NativeTandrelXmlConfig::NativeCorvaneProject;
using NativeTandrelXmlConfig::NativeNodeMap;
using NativeTandrelXmlConfig::NativeTransientData;

// A time step or duration that gives a transient run no meaning.
void CheckTransientData(const NativeTransientData& transient, Findings& findings);

// A note of each node-map key that GUID matching took as a boundary
// condition's GUID text.
void ReportTakenGuidKeys(const std::vector<NativeTandrelXmlConfig::TakenGuidKey>& taken, const ReadDiagnostics& read,
                         Findings& findings);

// The boundary conditions of element 0 of "Features_BC" (tree as read),
// which of them the node map couples, and the keys that couple nothing;
// into `plan` when one is wanted.
void CheckCoupling(const CKivoProjectSettings& tree, const NativeNodeMap& nodeMap, const ReadDiagnostics& read,
                   Findings& findings, ProjectPlan* plan);

// A document that already holds averaging nodes: a configuration file
// written before, whose coupled boundary conditions are gone from the list.
void CheckAlreadyConfigured(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings);

// A transient project whose time step goes nowhere (plan.TimeSteps empty).
void CheckTimeStepPlaced(const ReadDiagnostics& read, Findings& findings, const ProjectPlan& plan);

// The goals and the values the host's goal-values call gives them.
void CheckGoals(const CKivoProjectSettings& tree, const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan);

// The adjust step's verdict, and what it put into the tree; then the
// output path, which the write refuses before opening anything when it
// holds a NUL.
void CheckAdjusted(NativeTandrelXmlConfig::ProjectStatus status, const CKivoProjectSettings& adjusted,
                   const WideString& outputPath, const ReadDiagnostics& read, Findings& findings, ProjectPlan& plan);

} // namespace Tessaly::CorvaneUtils::Check::Detail
