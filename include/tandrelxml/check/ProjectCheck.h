#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The pre-flight check: what a write of the same projects will do and what
// will silently go wrong in it, said before the run. It drains and reads each
// project with the pipeline's own reader and steps and writes nothing.
namespace Tessaly::CorvaneUtils::Check {

using NativeTandrelXmlConfig::ConfigurationResult;
using NativeTandrelXmlConfig::NativeProjectList;
using NativeTandrelXmlConfig::ProjectStatus;
using NativeTandrelXmlConfig::ProjectWrittenCallback;

enum class CheckSeverity { Error, Warning, Note };

// Stable rule ids; RuleId gives the text ("unmatched-node-key") that users
// look up and silence by.
enum class CheckRule {
    // errors
    UnmatchedNodeKey,
    NoFeaturesBC,
    NoBCList,
    NoConvergenceOptions,
    NoTimeStepParameter,
    BadTransientData,
    BadGoalGuid,
    DuplicateGoalGuid,
    DocumentTruncated,
    MismatchedEndTag,
    ArraySizeMismatch,
    OutputPathHoldsNul,
    OutputCollision,
    // warnings (DuplicateBCGuid is an error when that GUID is coupled)
    DuplicateBCGuid,
    GoalWithoutValue,
    GoalLeftOut,
    RepeatedValue,
    RepeatedArray,
    RepeatedIndex,
    NegativeIndex,
    NotWellFormedOutput,
    UnexpectedHeader,
    UnknownTag,
    TextBetweenElements,
    ValueReadsBackDifferently,
    FaceKeysDropped,
    OutputReplacesSettings,
    AlreadyConfigured,
    // notes
    NoAmbientParameters,
    IndexGap,
    SharedNode,
    NodeKeyTakenAsGuid,
};

// What a rule is about: how the reader took the text (every command reads
// it), the configuration file a write makes, or the goal values.
enum class CheckTopic { Reading, Configuration, Goals };

TANDREL_API const char* RuleId(CheckRule rule) noexcept;
TANDREL_API CheckTopic TopicOf(CheckRule rule) noexcept;
TANDREL_API const char* SeverityName(CheckSeverity severity) noexcept;
// The severity a rule reports with (duplicate-bc-guid: its warning form),
// its meaning in a line, and how many rules there are (CheckRule's values
// run from 0 below it).
TANDREL_API CheckSeverity RuleSeverity(CheckRule rule) noexcept;
TANDREL_API const char* RuleMeaning(CheckRule rule) noexcept;
TANDREL_API std::size_t RuleCount() noexcept;
// "reading", "configuration", "goals".
TANDREL_API const char* TopicName(CheckTopic topic) noexcept;
// The rule of an id; false for a text that is none.
TANDREL_API bool FindRule(const char* id, CheckRule& rule) noexcept;

struct CheckFinding {
    CheckRule Rule = CheckRule::UnmatchedNodeKey;
    CheckSeverity Severity = CheckSeverity::Error;
    // Where in the document: the element's path ("Features_BC[0]/BC[3]",
    // empty for the document as a whole) and the line of its tag (0 when
    // there is none, as for a node-map key that matches nothing).
    WideString Path;
    std::size_t Line = 0;
    WideString Message;
};

// A boundary condition of element 0 of "Features_BC", as read.
struct PlannedBoundaryCondition {
    std::size_t Index = 0;
    WideString Path;
    std::size_t Line = 0;
    WideString Guid;
    std::optional<WideString> Name; // its "Name" text, when it has one
    std::optional<WideString> Type; // its "Type" text, when it has one
    std::size_t FaceCount = 0;      // words of its "Faces_Keys"
    // The network node it is coupled to; none: it stays as it is.
    std::optional<unsigned short> NodeId;
};

// A node that gets the time step.
struct PlannedTimeStep {
    WideString Path;
    std::size_t Line = 0;
    WideString Text; // what its "ExcelParameterValue" becomes
};

struct PlannedGoal {
    WideString Guid; // as the document holds it
    std::int32_t Parameter = 0;
    double InitialValue = 0.0;
    // The Excel parameter type the value comes from; none: 0.0 for want of one.
    std::optional<std::int32_t> ExcelParameterType;
};

struct ProjectPlan {
    // What the write does with this project: Written, or why it refuses it
    // before anything is written. The outcome of opening and writing the
    // file is not known before the run.
    ProjectStatus Status = ProjectStatus::Written;
    bool Transient = false;
    // The document's "ProjectName" text, when it has one.
    std::optional<WideString> ProjectName;
    // Every boundary condition in document order, coupled or not.
    std::vector<PlannedBoundaryCondition> BoundaryConditions;
    std::vector<PlannedTimeStep> TimeSteps;
    // "MaxPhysTime" as it will be written (transient and not refused).
    std::optional<WideString> MaxPhysTime;
    // The goal values the host will get (empty when it gets none), in the
    // order of the goal-values result.
    std::vector<PlannedGoal> Goals;
};

struct ProjectCheck {
    // By line, then in the order found.
    std::vector<CheckFinding> Findings;
    ProjectPlan Plan;

    bool HasErrors() const noexcept
    {
        for (const CheckFinding& finding : Findings) {
            if (finding.Severity == CheckSeverity::Error) {
                return true;
            }
        }
        return false;
    }
};

// How much a check keeps: the whole plan, or only the findings and the
// plan's Status and Transient, for a caller that shows findings alone (the
// boundary conditions' records then cost nothing). WriteFindingsOnly keeps
// of those only what a write's finding lines show: the warnings and errors
// of reading and configuration; a note or a finding of the goals is never
// made.
enum class CheckExtent { FindingsAndPlan, FindingsOnly, WriteFindingsOnly };

// Checks every project of the list, in order, each as the write would take
// it: the same drain of its stream reader, read, Excel substitution,
// averaging selection and adjust step; nothing is written. A null record,
// node map or stream reader throws InvalidProjectError before any project is
// drained; what the stream reader throws, allocation failures and the
// reader's limits pass out with everything released.
TANDREL_API std::vector<ProjectCheck> CheckProjects(NativeProjectList projects,
                                                    CheckExtent extent = CheckExtent::FindingsAndPlan);

// A write that checks each project on the way, from the same read: the
// result is the write's, byte for byte as without the check, and `checks`
// gets one entry per project that the run reached.
TANDREL_API ConfigurationResult WriteAndCheckProjects(NativeProjectList projects, std::vector<ProjectCheck>& checks,
                                                      CheckExtent extent = CheckExtent::FindingsAndPlan);
// The same, telling `written` of each project written.
TANDREL_API ConfigurationResult WriteAndCheckProjects(NativeProjectList projects, std::vector<ProjectCheck>& checks,
                                                      CheckExtent extent,
                                                      const NativeTandrelXmlConfig::ProjectWrittenCallback& written);

} // namespace Tessaly::CorvaneUtils::Check
