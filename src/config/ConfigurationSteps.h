#pragma once

// The steps of the configuration pipeline, for the library's own sources,
// its tests and its benchmarks. Not part of the installed interface.

#include "platform/TextBlockBuffer.h"
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// Room of the drain buffer before the first code unit is read (512 KiB).
constexpr std::size_t DrainBufferUnits = 0x40000;

// The whole settings text of a project, every code unit as delivered, in
// blocks that a settings tree reads in place and takes over.
void DrainTextBlocks(const INativeStreamReader& reader, TextBlockBuffer& text);
// The same text in one buffer.
std::vector<WideChar> ReadAllCharacters(const INativeStreamReader& reader);

// Reads the text into a new root; a transient project's time step replaces
// the value of each Excel parameter of type 1077 on the way.
CKivoProjectSettings ReadProjectSettings(WideIStream& stream,
                                         const std::shared_ptr<NativeTransientData>& optionalTransientData);

// The reader's callback that puts the time step into every Excel parameter
// of type 1077: in the "%f" form where that reads back as the same double,
// else in the tree's 17-digit form.
CKivoProjectSettings::CallbackPtr MakeTimeStepSubstitution(double timeStep);

// The adjusting steps report why a project cannot be written, or Written
// when they found everything they need.

// Averaging nodes in place of the boundary conditions the node map names.
// NoFeaturesBC / NoBCList leave the tree unchanged.
ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap);
// The averaging node of a boundary condition that leaves the tree.
CKivoProjectSettings MakeAveragingNode(CKivoProjectSettings&& bc, unsigned short nodeId);
WideString GetGuid(const CKivoProjectSettings& node);

// Switches on the physical-time limit of a transient run (NoConvergenceOptions
// leaves the tree unchanged).
ProjectStatus SetMaxPhysTime(CKivoProjectSettings& settings, const NativeTransientData& transientData);

// Everything the coupled run changes after reading, in order.
ProjectStatus AdjustProjectSettings(const NativeCorvaneProject& project, CKivoProjectSettings& settings);

// Drain, read, adjust and write one project; a failed open or write puts
// its errno in *systemError.
ProjectStatus WriteProjectXmlConfigFile(const NativeCorvaneProject& project, int* systemError = nullptr);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
