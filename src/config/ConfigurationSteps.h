#pragma once

// The steps of the configuration pipeline, for the library's own sources,
// its tests and its benchmarks. Not part of the installed interface.

#include "platform/TextBlockBuffer.h"
#include "settings/SettingsReadObserver.h"
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// The "ExcelParameterType" of the Excel parameter that carries a transient
// run's time step; its text must be exactly this number's.
constexpr int TimeStepExcelParameterType = 1077;

// Room of the drain buffer before the first code unit is read (512 KiB).
constexpr std::size_t DrainBufferUnits = 0x40000;

// The whole settings text of a project, every code unit as delivered, in
// blocks that a settings tree reads in place and takes over.
void DrainTextBlocks(const INativeStreamReader& reader, TextBlockBuffer& text);

// InvalidProjectError for a stream reader that handed over no code unit
// without reporting its end.
[[noreturn]] void ThrowReaderHandedOverNothing();
// The same text in one buffer.
std::vector<WideChar> ReadAllCharacters(const INativeStreamReader& reader);

// Told of each node that got the time step, with the text it got, while the
// reader is at the node's end tag.
using TimeStepSubstituted = std::function<void(const CKivoProjectSettings& node, const WideString& text)>;

// Reads the text into a new root; a transient project's time step replaces
// the value of each Excel parameter of type 1077 on the way. An observer,
// when given, hears what the reader meets, and `substituted` of each node
// that got the time step.
CKivoProjectSettings ReadProjectSettings(WideIStream& stream,
                                         const std::shared_ptr<NativeTransientData>& optionalTransientData,
                                         ISettingsReadObserver* observer = nullptr,
                                         const TimeStepSubstituted& substituted = {});

// The reader's callback that puts the time step into every Excel parameter
// of type 1077: in the "%f" form where that reads back as the same double,
// else in the tree's 17-digit form.
CKivoProjectSettings::CallbackPtr MakeTimeStepSubstitution(double timeStep, TimeStepSubstituted substituted = {});

// The adjusting steps report why a project cannot be written, or Written
// when they found everything they need.

// Averaging nodes in place of the boundary conditions the node map names.
// NoFeaturesBC / NoBCList leave the tree unchanged.
ProjectStatus CreateAveragingNodes(CKivoProjectSettings& settings, const NativeNodeMap& nodeMap);
// What CreateAveragingNodes would return, the tree left as it is: for a run
// that writes nothing and only wants the verdict.
ProjectStatus AveragingNodesVerdict(const CKivoProjectSettings& settings);
// The averaging node of a boundary condition that leaves the tree.
CKivoProjectSettings MakeAveragingNode(CKivoProjectSettings&& bc, unsigned short nodeId);
WideString GetGuid(const CKivoProjectSettings& node);

// A GUID text's 32 hex digits in lower case, braces and hyphens taken out:
// "{A1B2...-...}", "a1b2...-..." and "A1B2..." are one GUID. None for a
// text of no such form.
std::optional<WideString> GuidDigits(WideStringView text);

// A node-map key that opt-in GUID matching took as a boundary condition's
// GUID text.
struct TakenGuidKey {
    WideString Key;
    std::size_t Index = 0; // the boundary condition in "Features_BC[0]"
    WideString Guid;       // its text, which the key now is
};

// The node map with opt-in GUID matching: a key that matches no GUID text
// of "Features_BC[0]" exactly, but is the same GUID as exactly one of its
// texts, becomes that text (unless another key already is). A GUID written
// in two texts matches neither. `taken`, when given, gets each such key.
NativeNodeMap MatchNodeMapGuids(const CKivoProjectSettings& settings, const NativeNodeMap& nodeMap,
                                std::vector<TakenGuidKey>* taken = nullptr);

// Switches on the physical-time limit of a transient run (NoConvergenceOptions
// leaves the tree unchanged).
ProjectStatus SetMaxPhysTime(CKivoProjectSettings& settings, const NativeTransientData& transientData);

// Everything the coupled run changes after reading, in order. With
// `verdictOnly` the averaging nodes are not made (a run that writes nothing
// gets the same status and the same physical-time limit without them).
ProjectStatus AdjustProjectSettings(const NativeCorvaneProject& project, CKivoProjectSettings& settings,
                                    bool verdictOnly = false);

// Drain, read, adjust and write one project; a failed open or write puts
// its errno in *systemError.
ProjectStatus WriteProjectXmlConfigFile(const NativeCorvaneProject& project, int* systemError = nullptr);

// Watches a run of the pipeline project by project: the pre-flight check
// rides along a write on the same read, or runs the pipeline without one.
class IProjectRunWatcher {
public:
    virtual ~IProjectRunWatcher() = default;
    // Project `index` is about to be drained: what observes its read, if
    // anything.
    virtual ISettingsReadObserver* ProjectStarting(std::size_t index, const NativeCorvaneProject& project) = 0;
    // The reader is at the end tag of `node`, which got the time step.
    virtual void TimeStepSubstituted(const CKivoProjectSettings& node, const WideString& text) = 0;
    // The tree as read, before the adjust step.
    virtual void ProjectRead(const CKivoProjectSettings& settings) = 0;
    // The adjust step's verdict, with the tree as it would be written (in a
    // check-only run without its averaging nodes, which nothing writes).
    virtual void ProjectAdjusted(ProjectStatus status, const CKivoProjectSettings& settings) = 0;
    // A write's project `index` is in its file, complete, before the next
    // project is drained.
    virtual void ProjectWritten(std::size_t index) = 0;
};

enum class RunMode {
    Write,     // as the entry: stop at the first project that fails
    CheckOnly, // every project drained, read and adjusted; nothing written
};

// The entry's run with a watcher. The records are checked as the entry
// checks them; in CheckOnly mode the result counts the projects that the
// write would write before its first refusal.
ConfigurationResult RunProjects(const NativeProjectList& projects, IProjectRunWatcher& watcher, RunMode mode);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
