/*
 * Runs a list of projects through the shared pipeline and gathers findings and a plan for each,
 * either as a check alone or alongside the write. One watcher does the gathering: its state is set
 * up afresh in ProjectStarting, filled during the read and in ProjectRead, and moved into the
 * caller's list in ProjectAdjusted. Those callbacks have to come in that order, one project at a
 * time, since they share a single findings list, plan and read record.
 */
#include <tandrelxml/check/ProjectCheck.h>

#include "check/ProjectRules.h"
#include "check/ReadDiagnostics.h"
#include "config/ConfigurationSteps.h"
#include "settings/SettingsMemory.h"

#include <optional>
#include <utility>

namespace Tessaly::CorvaneUtils::Check {
namespace {

using NativeTandrelXmlConfig::IProjectRunWatcher;
using NativeTandrelXmlConfig::NativeCorvaneProject;

using Detail::Findings;
using Detail::ReadDiagnostics;

// Rides along the pipeline: each project's read is observed, its tree
// looked at before and after the adjust step, and its check kept.
class CheckWatcher final : public IProjectRunWatcher {
public:
    CheckWatcher(std::vector<ProjectCheck>& checks, CheckExtent extent, bool checkOnly,
                 NativeTandrelXmlConfig::ProjectWrittenCallback written = {})
        : m_checks(checks), m_extent(extent), m_checkOnly(checkOnly), m_written(std::move(written))
    {
    }

    // The findings list is replaced before m_read is built from it, so nothing of the previous
    // project carries over. The observer handed back points into m_read and is valid only until
    // ProjectAdjusted clears it.
    ISettingsReadObserver* ProjectStarting(std::size_t, const NativeCorvaneProject& project) override
    {
        m_project = &project;
        m_findings = Findings(m_extent == CheckExtent::WriteFindingsOnly);
        m_plan = ProjectPlan();
        // CheckTimeStepPlaced and CheckAdjusted ask the plan, not the project, whether the run is
        // transient.
        m_plan.Transient = static_cast<bool>(project.OptionalTransientData);
        m_read.emplace(m_findings);
        if (project.OptionalTransientData) {
            Detail::CheckTransientData(*project.OptionalTransientData, m_findings);
        }
        return &*m_read;
    }

    void TimeStepSubstituted(const CKivoProjectSettings&, const WideString& text) override
    {
        // Path and line are the reader's position at this moment, so they have to be taken now. An
        // entry here also keeps CheckTimeStepPlaced from reporting that no node took the time
        // step.
        m_plan.TimeSteps.push_back(PlannedTimeStep{m_read->CurrentPath(), m_read->CurrentLine(), text});
    }

    void ProjectRead(const CKivoProjectSettings& settings) override
    {
        // A null plan makes CheckCoupling skip the record of each boundary condition; its findings
        // stay the same.
        ProjectPlan* plan = m_extent == CheckExtent::FindingsAndPlan ? &m_plan : nullptr;
        if (WideString name; settings.GetValue(TANDREL_TEXT("ProjectName"), name)) {
            m_plan.ProjectName = std::move(name);
        }
        if (m_project->MatchGuids) {
            // The keys as the write will take them, each taken one said.
            std::vector<NativeTandrelXmlConfig::TakenGuidKey> taken;
            // CheckCoupling compares keys unit by unit, so it gets the matched map: with the
            // project's own, a key that differs only in case would be reported as coupling
            // nothing.
            const auto matched = NativeTandrelXmlConfig::MatchNodeMapGuids(settings, *m_project->NodeMap, &taken);
            Detail::ReportTakenGuidKeys(taken, *m_read, m_findings);
            Detail::CheckCoupling(settings, matched, *m_read, m_findings, plan);
        } else {
            Detail::CheckCoupling(settings, *m_project->NodeMap, *m_read, m_findings, plan);
        }
        Detail::CheckAlreadyConfigured(settings, *m_read, m_findings);
        Detail::CheckTimeStepPlaced(*m_read, m_findings, m_plan);
        if (m_extent != CheckExtent::WriteFindingsOnly) {
            // Its findings are all of the goals, and the plan is not kept.
            Detail::CheckGoals(settings, *m_read, m_findings, m_plan);
        }
    }

    void ProjectAdjusted(ProjectStatus status, const CKivoProjectSettings& settings) override
    {
        // Has to run before the findings and the plan are moved out, as it adds to both, and
        // before m_read is cleared.
        Detail::CheckAdjusted(status, settings, m_project->XmlConfigPath, *m_read, m_findings, m_plan);
        ProjectCheck check;
        check.Findings = m_findings.Take();
        check.Plan = std::move(m_plan);
        m_checks.push_back(std::move(check));
        m_read.reset();
        if (m_checkOnly) {
            // Nothing looks at the tree after its check: a tool that exits
            // next may skip taking it apart, as after a write.
            SettingsMemory::LeaveTreeToProcessExit(settings);
        }
    }

    void ProjectWritten(std::size_t index) override
    {
        // The callback may be empty, as it is for a check alone and for the overload that takes
        // none.
        if (m_written) {
            m_written(index);
        }
    }

private:
    // Belongs to the caller and has to outlive the run; the watcher only appends to it.
    std::vector<ProjectCheck>& m_checks;
    const CheckExtent m_extent;
    const bool m_checkOnly;
    const NativeTandrelXmlConfig::ProjectWrittenCallback m_written;
    // Points at the pipeline's project, not at a copy, and is set anew by ProjectStarting.
    const NativeCorvaneProject* m_project = nullptr;
    Findings m_findings;
    ProjectPlan m_plan;
    // Holds a value from ProjectStarting until ProjectAdjusted; the callbacks between dereference
    // it without a test.
    std::optional<ReadDiagnostics> m_read;
};

} // namespace

std::vector<ProjectCheck> CheckProjects(NativeProjectList projects, CheckExtent extent)
{
    std::vector<ProjectCheck> checks;
    checks.reserve(projects.size());
    CheckWatcher watcher(checks, extent, true);
    // The run's own result is not used: CheckAdjusted has put each project's verdict into its
    // plan's Status.
    NativeTandrelXmlConfig::RunProjects(projects, watcher, NativeTandrelXmlConfig::RunMode::CheckOnly);
    return checks;
}

ConfigurationResult WriteAndCheckProjects(NativeProjectList projects, std::vector<ProjectCheck>& checks,
                                          CheckExtent extent)
{
    return WriteAndCheckProjects(std::move(projects), checks, extent, {});
}

ConfigurationResult WriteAndCheckProjects(NativeProjectList projects, std::vector<ProjectCheck>& checks,
                                          CheckExtent extent,
                                          const NativeTandrelXmlConfig::ProjectWrittenCallback& written)
{
    // Entries left from an earlier run would otherwise stand before this run's, and positions
    // would no longer follow this run's projects.
    checks.clear();
    CheckWatcher watcher(checks, extent, false, written);
    return NativeTandrelXmlConfig::RunProjects(projects, watcher, NativeTandrelXmlConfig::RunMode::Write);
}

} // namespace Tessaly::CorvaneUtils::Check
