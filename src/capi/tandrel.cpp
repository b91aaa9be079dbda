/*
 * Puts the core behind a C interface of plain structs, pointers and status codes. Calls that can
 * fail run inside Guarded, which turns exceptions into a status and a message for the calling
 * thread. Projects are validated, copied into native records and handed to the core, which pulls
 * settings text back through the host's callback. Goal values and checks come out as heap objects
 * the caller must free; their entries are views into data the same object owns and die with it.
 */
#include <tandrelxml/capi/tandrel.h>

#include "config/ProjectStatusTable.h"
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/goals/GoalInitialValues.h>

#include "platform/UnitLookahead.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Tessaly::CorvaneUtils;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using namespace Tessaly::CorvaneUtils::Check;

// Texts and stream blocks cross by reinterpret_cast, not by conversion, so both types must agree
// in size and alignment. A WideChar of four bytes would stop the build here.
static_assert(sizeof(WideChar) == sizeof(std::uint16_t) && alignof(WideChar) == alignof(std::uint16_t),
              "a code unit crosses the interface as uint16_t");

struct tandrel_goal_values {
    // Filled before Entries and not changed afterwards. Map nodes do not move, so the views hold
    // until the object is freed.
    std::map<WideString, double> Values;
    std::vector<tandrel_goal_value> Entries; // point into the keys of Values
};

// The entries point into Checks, which stays where it is once they are made.
struct tandrel_check {
    std::vector<ProjectCheck> Checks;
    std::vector<tandrel_finding> Findings;
    // This list and the next two run flat over all projects; each plan marks its own share by a
    // start pointer and a count.
    std::vector<tandrel_planned_boundary_condition> BoundaryConditions;
    std::vector<tandrel_planned_time_step> TimeSteps;
    std::vector<tandrel_planned_goal> Goals;
    std::vector<tandrel_project_plan> Plans;
};

namespace {

// Kept without allocation: it is set while an exception is being handled,
// also a bad_alloc.
thread_local char lastErrorMessage[512];

void SetLastError(const char* message) noexcept
{
    // A message of more than 511 bytes is cut. strncpy then writes no terminator, so the next line
    // has to.
    std::strncpy(lastErrorMessage, message, sizeof lastErrorMessage - 1);
    lastErrorMessage[sizeof lastErrorMessage - 1] = '\0';
}

// The host's callback reported that its own code threw; the host holds what
// was thrown and rethrows it once this call has unwound.
class HostCallbackFailed : public std::runtime_error {
public:
    HostCallbackFailed() : std::runtime_error("the host's stream reader raised an exception") {}
};

// The caller broke this interface's contract.
class ContractViolation : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Keeps exceptions from crossing the C boundary. The handlers run from specific to general:
// HostCallbackFailed and ContractViolation also are std::exceptions, so with the general handler
// first both would come out as TANDREL_NATIVE_ERROR.
template <class Step> tandrel_status Guarded(Step&& step) noexcept
{
    // Clearing first means a successful call leaves an empty message, not that of an earlier
    // failure.
    SetLastError("");
    try {
        step();
        return TANDREL_OK;
    } catch (const HostCallbackFailed& error) {
        SetLastError(error.what());
        return TANDREL_HOST_EXCEPTION;
    } catch (const ContractViolation& error) {
        SetLastError(error.what());
        return TANDREL_INVALID_ARGUMENT;
    } catch (const InvalidProjectError& error) {
        SetLastError(error.what());
        return TANDREL_INVALID_ARGUMENT;
    } catch (const std::bad_alloc&) {
        SetLastError("out of memory");
        return TANDREL_OUT_OF_MEMORY;
    } catch (const std::exception& error) {
        SetLastError(error.what());
        return TANDREL_NATIVE_ERROR;
    } catch (...) {
        SetLastError("unknown native failure");
        return TANDREL_NATIVE_ERROR;
    }
}

void Require(bool condition, const char* message)
{
    if (!condition) {
        throw ContractViolation(message);
    }
}

void RequireText(const tandrel_text& text, const char* message)
{
    // A null pointer is accepted for a text of length zero and refused for any other length.
    Require(text.units != nullptr || text.length == 0, message);
}

// A view of a text that outlives it.
tandrel_text ToText(const WideString& text) noexcept
{
    // The length goes with the pointer, so a NUL inside the text does not end it.
    return tandrel_text{reinterpret_cast<const std::uint16_t*>(text.data()), text.size()};
}

tandrel_text ToText(const std::optional<WideString>& text, std::int32_t& has) noexcept
{
    // A present but empty text gives has 1 and length 0, an absent one has 0 and length 0. Only
    // has tells them apart.
    has = text ? 1 : 0;
    return text ? ToText(*text) : tandrel_text{nullptr, 0};
}

WideString ToWideString(const tandrel_text& text)
{
    // The units are copied, so the core does not depend on the caller's text after this returns.
    WideString result(text.length, WideChar{});
    std::transform(text.units, text.units + text.length, result.begin(),
                   [](std::uint16_t unit) { return static_cast<WideChar>(unit); });
    return result;
}

// Pulls the settings text from the host a block at a time, so that a managed
// host runs the per-unit loop on its own side of the boundary. The per-unit
// calls are served from a one-unit lookahead block, which keeps the host's
// call sequence the same.
class CallbackStreamReader final : public INativeStreamReader {
    // The source's fetch, first in the class: the calls below deduce its type.
    auto Fetcher() const
    {
        return [this](WideChar* buffer, std::size_t capacity, bool& ended) { return Fetch(buffer, capacity, ended); };
    }

public:
    explicit CallbackStreamReader(tandrel_stream_reader source) : m_source(source) {}

    // All three reads share one lookahead, because a unit it already holds has left the host and
    // cannot be fetched again.
    bool EndOfStream() const override { return m_lookahead.EndOfStream(Fetcher()); }

    WideChar ReadNext() const override { return m_lookahead.ReadNext(Fetcher()); }

    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override
    {
        return m_lookahead.ReadBlock(buffer, capacity, ended, Fetcher());
    }

private:
    // Asks the host for one block and checks the answer before the lookahead gets it. With a
    // capacity of 4096, 10 units without an end are accepted as a short block; 4097 units are
    // refused, and so are none without an end.
    std::size_t Fetch(WideChar* buffer, std::size_t capacity, bool& ended) const
    {
        std::size_t count = 0;
        int endReported = 0;
        // The host writes the units as uint16_t from its own side of the call.
        if (m_source.read_block(m_source.context, reinterpret_cast<std::uint16_t*>(buffer), capacity, &count,
                                &endReported) != 0) {
            // This unwinds through the core to Guarded, whose TANDREL_HOST_EXCEPTION tells the
            // host to rethrow what it kept.
            throw HostCallbackFailed();
        }
        if (count > capacity) {
            throw ContractViolation("the stream reader reported more code units than the block holds");
        }
        // Without this check, a host that gives neither units nor an end could be asked again
        // without any progress.
        if (count == 0 && endReported == 0) {
            throw ContractViolation("the stream reader returned no code unit without reporting the end");
        }
        // Units and the end may arrive together, so the last block needs no extra empty call.
        ended = endReported != 0;
        return count;
    }

    // The struct is copied, but its context is only a pointer: the host must keep what it points
    // to alive while the core may still read.
    tandrel_stream_reader m_source;
    // Mutable because the read methods are const, yet each may move the lookahead on.
    mutable UnitLookahead m_lookahead;
};

// Checks the pointers that the conversion later follows without looking again. What the texts say
// is not judged here.
void ValidateProjectArguments(const tandrel_project& project)
{
    RequireText(project.xml_config_path, "a project's path has no code units");
    Require(project.node_map != nullptr || project.node_count == 0, "a project's node map has no entries");
    for (std::size_t index = 0; index < project.node_count; ++index) {
        RequireText(project.node_map[index].guid, "a node map key has no code units");
    }
    Require(project.project_config.read_block != nullptr, "a project has no stream reader");
}

// Expects a project that ValidateProjectArguments has accepted.
std::shared_ptr<NativeCorvaneProject> CreateNativeCorvaneProject(const tandrel_project& project)
{
    auto record = std::make_shared<NativeCorvaneProject>();
    record->XmlConfigPath = ToWideString(project.xml_config_path);
    record->NodeMap = std::make_shared<NativeNodeMap>();
    record->NodeMap->reserve(project.node_count);
    for (std::size_t index = 0; index < project.node_count; ++index) {
        const tandrel_node& node = project.node_map[index];
        // If a GUID text occurs twice, the last entry wins: the same text with node 1 and then
        // node 2 leaves one key with node 2.
        record->NodeMap->insert_or_assign(ToWideString(node.guid), node.node_id);
    }
    record->ProjectConfig = std::make_shared<CallbackStreamReader>(project.project_config);
    // A null pointer means the project has no transient data, and the record's own pointer then
    // stays empty.
    if (project.optional_transient_data != nullptr) {
        record->OptionalTransientData = std::make_shared<NativeTransientData>(
            NativeTransientData{project.optional_transient_data->time_step, project.optional_transient_data->duration});
    }
    return record;
}

// Every project is validated before any record is made, so a call that breaks
// the contract drains nothing.
NativeProjectList CreateNativeProjectList(const tandrel_project* projects, std::size_t project_count)
{
    Require(projects != nullptr || project_count == 0, "the project list has no entries");
    // A separate pass over the whole list: a bad third project is refused before the first is
    // converted.
    for (std::size_t index = 0; index < project_count; ++index) {
        ValidateProjectArguments(projects[index]);
    }
    NativeProjectList list;
    list.reserve(project_count);
    for (std::size_t index = 0; index < project_count; ++index) {
        list.push_back(CreateNativeCorvaneProject(projects[index]));
    }
    return list;
}

// The C codes are the enum's values.
static_assert(TANDREL_PROJECT_WRITTEN == static_cast<int>(ProjectStatus::Written) &&
                  TANDREL_PROJECT_NO_FEATURES_BC == static_cast<int>(ProjectStatus::NoFeaturesBC) &&
                  TANDREL_PROJECT_NO_BC_LIST == static_cast<int>(ProjectStatus::NoBCList) &&
                  TANDREL_PROJECT_NO_CONVERGENCE_OPTIONS == static_cast<int>(ProjectStatus::NoConvergenceOptions) &&
                  TANDREL_PROJECT_PATH_HOLDS_NUL == static_cast<int>(ProjectStatus::PathHoldsNul) &&
                  TANDREL_PROJECT_CANNOT_OPEN_OUTPUT == static_cast<int>(ProjectStatus::CannotOpenOutput) &&
                  TANDREL_PROJECT_OUTPUT_INCOMPLETE == static_cast<int>(ProjectStatus::OutputIncomplete) &&
                  std::size(ProjectStatuses) == TANDREL_PROJECT_OUTPUT_INCOMPLETE + 1,
              "every ProjectStatus has the C code of its value");

std::int32_t ToProjectStatusCode(ProjectStatus status) noexcept
{
    return static_cast<std::int32_t>(status);
}

std::int32_t ToSeverityCode(CheckSeverity severity) noexcept
{
    // Error leaves the switch to share the final return with values outside the enum, so an
    // unknown severity is reported as an error.
    switch (severity) {
    case CheckSeverity::Error:
        break;
    case CheckSeverity::Warning:
        return TANDREL_SEVERITY_WARNING;
    case CheckSeverity::Note:
        return TANDREL_SEVERITY_NOTE;
    }
    return TANDREL_SEVERITY_ERROR;
}

// project is the zero-based index into Checks. Each finding carries it because the findings of all
// projects share one list.
void AddFindings(tandrel_check& check, std::size_t project)
{
    for (const CheckFinding& finding : check.Checks[project].Findings) {
        check.Findings.push_back(tandrel_finding{RuleId(finding.Rule), ToSeverityCode(finding.Severity), project,
                                                 ToText(finding.Path), finding.Line, ToText(finding.Message)});
    }
}

// Each start pointer is taken before the plan's own entries are pushed, so it marks where the
// first will land. If the first plan has 2 boundary conditions and the second 3, the second starts
// at data() + 2 with a count of 3. This relies on the capacity reserved by CreateCheckEntries: a
// list that grew here would move and leave earlier plans with dangling pointers.
void AddPlan(tandrel_check& check, const ProjectPlan& plan)
{
    tandrel_project_plan entry{};
    entry.status = ToProjectStatusCode(plan.Status);
    entry.transient = plan.Transient ? 1 : 0;
    entry.boundary_conditions = check.BoundaryConditions.data() + check.BoundaryConditions.size();
    // A plan without entries still gets a start pointer, which may be the list's end or the next
    // plan's first entry. Only the count says whether it may be read.
    entry.boundary_condition_count = plan.BoundaryConditions.size();
    for (const PlannedBoundaryCondition& bc : plan.BoundaryConditions) {
        tandrel_planned_boundary_condition planned{};
        planned.index = bc.Index;
        planned.path = ToText(bc.Path);
        planned.line = bc.Line;
        planned.guid = ToText(bc.Guid);
        planned.name = ToText(bc.Name, planned.has_name);
        planned.type = ToText(bc.Type, planned.has_type);
        planned.face_count = bc.FaceCount;
        planned.coupled = bc.NodeId ? 1 : 0;
        // Zero fills in for an absent node id; coupled tells it from a real id of zero.
        planned.node_id = bc.NodeId.value_or(0);
        check.BoundaryConditions.push_back(planned);
    }
    entry.time_steps = check.TimeSteps.data() + check.TimeSteps.size();
    entry.time_step_count = plan.TimeSteps.size();
    for (const PlannedTimeStep& step : plan.TimeSteps) {
        check.TimeSteps.push_back(tandrel_planned_time_step{ToText(step.Path), step.Line, ToText(step.Text)});
    }
    entry.max_phys_time = ToText(plan.MaxPhysTime, entry.has_max_phys_time);
    entry.goals = check.Goals.data() + check.Goals.size();
    entry.goal_count = plan.Goals.size();
    for (const PlannedGoal& goal : plan.Goals) {
        tandrel_planned_goal planned{};
        planned.guid = ToText(goal.Guid);
        planned.parameter = goal.Parameter;
        planned.initial_value = goal.InitialValue;
        planned.has_excel_parameter_type = goal.ExcelParameterType ? 1 : 0;
        // As with node ids, zero counts as a value only when the flag above is 1.
        planned.excel_parameter_type = goal.ExcelParameterType.value_or(0);
        check.Goals.push_back(planned);
    }
    check.Plans.push_back(entry);
}

// The C views of the checks; every list is reserved whole first, so the
// plans' pointers into them stay valid.
void CreateCheckEntries(tandrel_check& check)
{
    // Totals over all projects, since the lists are shared: projects with 2 and 3 goals need room
    // for 5.
    std::size_t findings = 0;
    std::size_t boundaryConditions = 0;
    std::size_t timeSteps = 0;
    std::size_t goals = 0;
    for (const ProjectCheck& project : check.Checks) {
        findings += project.Findings.size();
        boundaryConditions += project.Plan.BoundaryConditions.size();
        timeSteps += project.Plan.TimeSteps.size();
        goals += project.Plan.Goals.size();
    }
    check.Findings.reserve(findings);
    check.BoundaryConditions.reserve(boundaryConditions);
    check.TimeSteps.reserve(timeSteps);
    check.Goals.reserve(goals);
    check.Plans.reserve(check.Checks.size());
    // Going in project order makes Plans run parallel to Checks: plan 0 belongs to project 0.
    for (std::size_t project = 0; project < check.Checks.size(); ++project) {
        AddFindings(check, project);
        AddPlan(check, check.Checks[project].Plan);
    }
}

// The pointer to member picks the list, so findings and plans share one body. A null check gives a
// null pointer and a count of 0, and a null count is not written to.
template <class Entry>
const Entry* Entries(const tandrel_check* check, const std::vector<Entry> tandrel_check::*list,
                     std::size_t* count) noexcept
{
    if (count != nullptr) {
        *count = check == nullptr ? 0 : (check->*list).size();
    }
    return check == nullptr ? nullptr : (check->*list).data();
}

} // namespace

extern "C" {

const char* tandrel_version(void)
{
    return TANDREL_LIBRARY_VERSION;
}

const char* tandrel_last_error_message(void)
{
    // The buffer belongs to the calling thread and is overwritten by its next guarded call, so a
    // caller who needs the text longer must copy it.
    return lastErrorMessage;
}

const char* tandrel_project_status_message(std::int32_t status)
{
    // Any int is a value of the enum's type; one that names no status is
    // described as that.
    return Describe(static_cast<ProjectStatus>(status));
}

tandrel_status tandrel_write_xml_config_files(const tandrel_project* projects, std::size_t project_count,
                                              tandrel_config_result* result)
{
    // TANDREL_OK means only that the call ran through. A project the core could not write shows in
    // the result's status instead.
    return Guarded([&] {
        Require(result != nullptr, "no place for the result");
        *result = tandrel_config_result{0, TANDREL_PROJECT_WRITTEN};
        // The result is already set at this point, so a call that throws from here on still leaves
        // defined values in it.
        NativeProjectList list = CreateNativeProjectList(projects, project_count);
        const ConfigurationResult outcome = WriteTandrelXmlConfigFilesWithResult(std::move(list));
        *result = tandrel_config_result{outcome.ProjectsWritten, ToProjectStatusCode(outcome.Status)};
    });
}

tandrel_status tandrel_collect_goal_initial_values(tandrel_text text, tandrel_goal_values** values)
{
    return Guarded([&] {
        Require(values != nullptr, "no place for the goal values");
        *values = nullptr;
        RequireText(text, "the settings text has no code units");
        // Held by a unique_ptr until the last step: a throw in between frees it, and the caller is
        // left with the null set above.
        auto collected = std::make_unique<tandrel_goal_values>();
        collected->Values = CollectGoalInitialValues(ToWideString(text));
        collected->Entries.reserve(collected->Values.size());
        // The key must be bound by reference. A copy would die at the end of each turn and leave
        // its entry pointing at freed text.
        for (const auto& [guid, value] : collected->Values) {
            collected->Entries.push_back(tandrel_goal_value{ToText(guid), value});
        }
        *values = collected.release();
    });
}

const tandrel_goal_value* tandrel_goal_values_entries(const tandrel_goal_values* values, std::size_t* count)
{
    // A null object reads as an empty list, with a count of 0 if the caller asked for one.
    if (values == nullptr) {
        if (count != nullptr) {
            *count = 0;
        }
        return nullptr;
    }
    if (count != nullptr) {
        *count = values->Entries.size();
    }
    return values->Entries.data();
}

void tandrel_goal_values_free(tandrel_goal_values* values)
{
    // Deleting null does nothing, so a caller may free without testing. Entries obtained earlier
    // are invalid from here on.
    delete values;
}

tandrel_status tandrel_check_projects(const tandrel_project* projects, std::size_t project_count, tandrel_check** check)
{
    return Guarded([&] {
        Require(check != nullptr, "no place for the check");
        *check = nullptr;
        NativeProjectList list = CreateNativeProjectList(projects, project_count);
        auto made = std::make_unique<tandrel_check>();
        made->Checks = CheckProjects(std::move(list));
        // Must come after Checks has its final content, because the entries point into its texts.
        // Releasing the object afterwards hands over only its address, so those pointers stay
        // valid.
        CreateCheckEntries(*made);
        *check = made.release();
    });
}

const tandrel_finding* tandrel_check_findings(const tandrel_check* check, std::size_t* count)
{
    return Entries(check, &tandrel_check::Findings, count);
}

const tandrel_project_plan* tandrel_check_plans(const tandrel_check* check, std::size_t* count)
{
    return Entries(check, &tandrel_check::Plans, count);
}

void tandrel_check_free(tandrel_check* check)
{
    // Findings, plans and the texts they show go together, so none can be kept past this call
    // without a copy.
    delete check;
}

} // extern "C"
