#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/Export.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// Why a project was not written (Written: it was). A new status goes at the
// end, with its id and line in config/ProjectStatusTable.h.
enum class ProjectStatus {
    Written,
    NoFeaturesBC,         // the document has no "Features_BC" node
    NoBCList,             // its "Features_BC" node has no "BC" list
    NoConvergenceOptions, // a transient run without "ConvergenceOptions"
    PathHoldsNul,         // the output path holds a NUL code unit
    CannotOpenOutput,     // the output file cannot be opened
    OutputIncomplete,     // writing or closing the output failed
};

// A project list that breaks the entry's contract: a record, node map or
// stream reader that is null, or a stream reader that hands over a block of
// no code unit without reporting its end (which would never end the drain).
class TANDREL_API InvalidProjectError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One line a person can act on, e.g. the document has no "Features_BC" node.
TANDREL_API const char* Describe(ProjectStatus status) noexcept;

// The outcome of a run over a project list: projects [0, ProjectsWritten)
// were written; when Status is not Written, project ProjectsWritten failed
// for that reason and the projects after it were not touched.
struct ConfigurationResult {
    std::size_t ProjectsWritten = 0;
    ProjectStatus Status = ProjectStatus::Written;
    // For CannotOpenOutput and OutputIncomplete, the system's cause (errno)
    // when it gave one; otherwise 0.
    int SystemError = 0;

    bool Succeeded() const noexcept { return Status == ProjectStatus::Written; }
};

// The configuration entry: for each project in order, drain its settings
// text, read it, adjust it for the coupled run and write it; stop at the
// first project that fails. A null record, node map or stream reader throws
// InvalidProjectError before any project is drained. Exceptions (the stream
// reader's, allocation, the reader's limits) pass out with everything
// released.
TANDREL_API ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects);

// Told that project `index` (counted from 0) is in its file, complete, before
// the next project is drained: a caller that writes through temporary files
// puts each in place then.
using ProjectWrittenCallback = std::function<void(std::size_t index)>;

// The same run, telling `written` of each project written.
TANDREL_API ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects,
                                                                     const ProjectWrittenCallback& written);
TANDREL_API bool WriteTandrelXmlConfigFiles(NativeProjectList projects);

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
