#pragma once

#include <tandrelxml/platform/WideString.h>

// The element names of a project's settings document, each once, for every
// layer that reads or writes one (the averaging nodes, the transient
// settings, the goal values, the check). The tree itself knows none of them:
// they are the vocabulary of the documents that it holds.
namespace Tessaly::CorvaneUtils::DocumentNames {

inline constexpr const WideChar* Settings = TANDREL_TEXT("settings"); // the root element

// Boundary conditions and the averaging nodes made of them.
inline constexpr const WideChar* FeaturesBC = TANDREL_TEXT("Features_BC");
inline constexpr const WideChar* BC = TANDREL_TEXT("BC");
inline constexpr const WideChar* Guid = TANDREL_TEXT("GUID");
inline constexpr const WideChar* Name = TANDREL_TEXT("Name");
inline constexpr const WideChar* Type = TANDREL_TEXT("Type");
inline constexpr const WideChar* FacesKeys = TANDREL_TEXT("Faces_Keys");
inline constexpr const WideChar* ExcludedFacesKeys = TANDREL_TEXT("Excluded_Faces_Keys");
inline constexpr const WideChar* BodiesIds = TANDREL_TEXT("BodiesIDs");
inline constexpr const WideChar* AveragingNodes = TANDREL_TEXT("TS_Averaging_Nodes");
inline constexpr const WideChar* AveragingNode = TANDREL_TEXT("TS_Averaging_Node");
inline constexpr const WideChar* NodeId = TANDREL_TEXT("Node_id");

// Convergence options: the physical-time limit and the goals.
inline constexpr const WideChar* ConvergenceOptions = TANDREL_TEXT("ConvergenceOptions");
inline constexpr const WideChar* UseMaxPhysTime = TANDREL_TEXT("UseMaxPhysTime");
inline constexpr const WideChar* MaxPhysTime = TANDREL_TEXT("MaxPhysTime");
inline constexpr const WideChar* GoalsInfo = TANDREL_TEXT("GoalsInfo");
inline constexpr const WideChar* GoalInfo = TANDREL_TEXT("GoalInfo");
inline constexpr const WideChar* Parameter = TANDREL_TEXT("Parameter");

// Excel parameters, the ambient ones among them.
inline constexpr const WideChar* AmbientParameter = TANDREL_TEXT("AmbientParameter");
inline constexpr const WideChar* ExcelParameterCollection = TANDREL_TEXT("ExcelParameterCollection");
inline constexpr const WideChar* ExcelParameter = TANDREL_TEXT("ExcelParameter");
inline constexpr const WideChar* ExcelParameterType = TANDREL_TEXT("ExcelParameterType");
inline constexpr const WideChar* ExcelParameterValue = TANDREL_TEXT("ExcelParameterValue");

} // namespace Tessaly::CorvaneUtils::DocumentNames
