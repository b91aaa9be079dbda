// Allocation sweeps of the C++ entries: the configuration run (native and
// through the facade), the check and the goal values, on the examples.

#include "FaultFixtures.h"
#include "FaultSweep.h"
#include "api/HostFakes.h"
#include "support/TextReader.h"
#include <tandrelxml/api/TandrelXmlConfig.h>
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/goals/GoalInitialValues.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace FaultFixtures;
using namespace FaultSweep;
using namespace Tessaly::CorvaneUtils;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using namespace Tessaly::CorvaneUtils::Check;

SweepOptions LibraryOptions()
{
    SweepOptions options;
    options.HostNumericLocale = HostNumericLocale();
    return options;
}

// The native entry over a list of transient or steady projects.
class NativeWrite final : public Entry {
public:
    // The outputs are numbered from m_folder and m_projects, so both must stay declared before
    // m_outputs. The loop reads m_projects because the parameter has been moved from by then.
    NativeWrite(std::vector<ExampleProject> projects, bool transient)
        : m_projects(std::move(projects)), m_transient(transient),
          m_outputs(OutputFiles::Numbered(m_folder.Path(), "project", m_projects.size()))
    {
        for (const ExampleProject& project : m_projects) {
            m_texts.push_back(ExampleText(project));
        }
    }

    // Builds everything a run consumes anew: the old outputs go, so a file found afterwards is
    // this run's own, and each project gets a fresh record, node map and reader, so no run starts
    // from what a failed one left half used.
    void Prepare() override
    {
        m_outputs.Remove();
        m_list.clear();
        for (std::size_t i = 0; i < m_projects.size(); ++i) {
            auto record = std::make_shared<NativeCorvaneProject>();
            record->XmlConfigPath = WideString(m_outputs.Paths()[i].u16string());
            record->NodeMap = std::make_shared<NativeNodeMap>(m_projects[i].Nodes.begin(), m_projects[i].Nodes.end());
            record->ProjectConfig = std::make_shared<TestSupport::TextReader>(m_texts[i]);
            // A record without transient data is a steady project; the flag holds for the whole
            // list.
            if (m_transient) {
                record->OptionalTransientData =
                    std::make_shared<NativeTransientData>(NativeTransientData{TimeStep, Duration});
            }
            m_list.push_back(std::move(record));
        }
    }

    void Run(RunEnd& end) noexcept override
    {
        // Run is noexcept, so an exception that got out of Capture would end the process instead
        // of being recorded in the run's end.
        Capture(end, [this](RunEnd& e) {
            const ConfigurationResult result = WriteTandrelXmlConfigFilesWithResult(m_list);
            // The entry can also report failure by its status, without throwing; that has to be
            // passed on, or the run would count as a success and its outputs be compared.
            if (!result.Succeeded()) {
                e.Fail(Describe(result.Status));
            }
        });
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        // The records are released first, whatever the outcome, so that the blocks they hold are
        // gone when the run is judged. The outputs are compared after a success only; a failed run
        // gets no complaint from here.
        m_list.clear();
        return end.Kind() == Outcome::Succeeded ? m_outputs.Compare(reference) : std::string();
    }

private:
    TestSupport::TempFolder m_folder;
    std::vector<ExampleProject> m_projects;
    bool m_transient;
    OutputFiles m_outputs;
    std::vector<WideString> m_texts;
    NativeProjectList m_list;
};

// The same write through the facade, with the host's objects faked: always the pump housing,
// always transient. The constructor asks m_folder for the output path, so the folder must stay
// declared first.
class FacadeWrite final : public Entry {
public:
    FacadeWrite() : m_text(ExampleText(PumpHousing())), m_outputs({m_folder.Path("pump-housing.xml")}) {}

    void Prepare() override
    {
        m_outputs.Remove();
        auto project = HostFakes::MakeProject(m_text, WideString(m_outputs.Paths()[0].u16string()));
        project->Nodes = std::make_shared<const NodeDictionary>(PumpHousing().Nodes);
        // The fake is given the address of the log inside the project, so the project has to exist
        // before its transient data is made.
        project->Transient = std::make_shared<HostFakes::FakeTransientData>(TimeStep, Duration, &project->Log);
        m_projects = {std::move(project)};
    }

    void Run(RunEnd& end) noexcept override
    {
        Capture(end, [this](RunEnd& e) {
            // The facade answers with a bool only, so the recorded failure can't say more than
            // that it was false.
            if (!TandrelXmlConfig::WriteTandrelXmlConfigFiles(m_projects)) {
                e.Fail("the facade returned false");
            }
        });
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        m_projects.clear();
        return end.Kind() == Outcome::Succeeded ? m_outputs.Compare(reference) : std::string();
    }

private:
    TestSupport::TempFolder m_folder;
    WideString m_text;
    OutputFiles m_outputs;
    ProjectCollection m_projects;
};

// The check of one transient project: its findings and plan, put in words
// once the run is over, must be the normal ones.
class NativeCheck final : public Entry {
public:
    NativeCheck(WideString text, NativeNodeMap nodeMap) : m_text(std::move(text)), m_nodeMap(std::move(nodeMap)) {}

    void Prepare() override
    {
        auto record = std::make_shared<NativeCorvaneProject>();
        // Each run gets a copy of the node map; m_nodeMap itself stays as the constructor received
        // it.
        record->NodeMap = std::make_shared<NativeNodeMap>(m_nodeMap);
        record->ProjectConfig = std::make_shared<TestSupport::TextReader>(m_text);
        record->OptionalTransientData = std::make_shared<NativeTransientData>(NativeTransientData{TimeStep, Duration});
        m_list = {std::move(record)};
    }

    void Run(RunEnd& end) noexcept override
    {
        // The result is kept in a member so that it outlives the run and Inspect can read it. No
        // status is tested here: the plan's status becomes part of the compared words instead.
        Capture(end, [this](RunEnd&) { m_checks = CheckProjects(m_list); });
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        m_list.clear();
        std::vector<ProjectCheck> checks;
        // The swap leaves m_checks without any storage, which clear() would not do, and the local
        // vector frees the findings on every way out, the early return after a failed run
        // included.
        checks.swap(m_checks);
        if (end.Kind() != Outcome::Succeeded) {
            return {};
        }
        const std::string words = Words(checks);
        // The reference run sets the words that later runs are held to. It must give exactly one
        // check with at least one finding, or the sweep would pass without ever having gone
        // through the making of findings.
        if (reference) {
            m_normal = words;
            return checks.size() == 1 && !checks[0].Findings.empty() ? "" : "the reference run found nothing";
        }
        return words == m_normal ? "" : "the check differs from the normal one";
    }

private:
    // Flattens the checks into one string, so that a single comparison covers findings, boundary
    // conditions, time steps and goals, their order included. The text is narrowed unit by unit,
    // for comparing and not for reading. The bar ends each text, so that "ab" and "c" give "ab|c|"
    // while "a" and "bc" give "a|bc|".
    static std::string Words(const std::vector<ProjectCheck>& checks)
    {
        std::string words;
        const auto add = [&words](const WideString& text) {
            words.append(text.begin(), text.end());
            words += '|';
        };
        for (const ProjectCheck& check : checks) {
            for (const CheckFinding& finding : check.Findings) {
                words +=
                    std::string(RuleId(finding.Rule)) + SeverityName(finding.Severity) + std::to_string(finding.Line);
                add(finding.Path);
                add(finding.Message);
            }
            words += Describe(check.Plan.Status);
            for (const PlannedBoundaryCondition& bc : check.Plan.BoundaryConditions) {
                add(bc.Guid);
                // A boundary condition with no node is written as -1, so losing the node changes
                // the words.
                words += std::to_string(bc.NodeId ? *bc.NodeId : -1);
            }
            for (const PlannedTimeStep& step : check.Plan.TimeSteps) {
                add(step.Path);
                add(step.Text);
            }
            for (const PlannedGoal& goal : check.Plan.Goals) {
                add(goal.Guid);
                words += std::to_string(goal.InitialValue);
            }
            if (check.Plan.MaxPhysTime) {
                add(*check.Plan.MaxPhysTime);
            }
        }
        return words;
    }

    WideString m_text;
    NativeNodeMap m_nodeMap;
    NativeProjectList m_list;
    std::vector<ProjectCheck> m_checks;
    std::string m_normal;
};

// A goal-values entry; its result is moved out of the run and compared
// with the reference run's.
template <class Values> class GoalValues final : public Entry {
public:
    // Taking the call as a function lets the facade and the native entry share this class, though
    // their maps have different key types. The text is passed by const reference and serves every
    // run.
    GoalValues(std::function<Values(const WideString&)> call, const ExampleProject& project)
        : m_call(std::move(call)), m_text(ExampleText(project))
    {
    }

    void Run(RunEnd& end) noexcept override
    {
        Capture(end, [this](RunEnd&) { m_values = m_call(m_text); });
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        Values values;
        // Swapping with an empty map takes the run's result out of the member; its blocks then go
        // when this method returns, after a failed run too.
        values.swap(m_values);
        if (end.Kind() != Outcome::Succeeded) {
            return {};
        }
        if (reference) {
            // A copy: the run's own blocks must go, or they count as left.
            m_normal = values;
            // With no goals in the reference, every later run would match an empty map and prove
            // nothing.
            return m_normal.empty() ? "the reference run found no goals" : "";
        }
        return values == m_normal ? "" : "the goal values differ from the normal ones";
    }

private:
    std::function<Values(const WideString&)> m_call;
    WideString m_text;
    Values m_values;
    Values m_normal;
};

TEST(LibraryAllocationSweep, NativeEntryWritesOneTransientProject)
{
    NativeWrite entry({PumpHousing()}, true);
    ExpectClean("native write, transient pump-housing", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, NativeEntryWritesTwoSteadyProjects)
{
    // Neither record gets transient data. Each project has its own numbered output, and a run that
    // succeeds is compared over both.
    NativeWrite entry({PumpHousing(), HeatExchanger()}, false);
    ExpectClean("native write, steady pump-housing and heat-exchanger", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, FacadeWritesOneTransientProject)
{
    FacadeWrite entry;
    ExpectClean("facade write, transient pump-housing", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, NativeCheckOfATransientProjectWithFindings)
{
    // A key in other letter case, one that matches nothing, and both coupled
    // to one node.
    NativeNodeMap nodeMap(PumpHousing().Nodes.begin(), PumpHousing().Nodes.end());
    nodeMap.emplace(TANDREL_TEXT("{2c4e6a80-1b3d-4f5a-8c7e-9d0f1a2b3c4d}"), 12);
    nodeMap.emplace(TANDREL_TEXT("nothing"), 12);
    NativeCheck entry(ExampleText(PumpHousing()), std::move(nodeMap));
    ExpectClean("native check, transient pump-housing", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, NativeCheckOfADocumentTheReaderRepairs)
{
    // Each piece is wrong in its own way: no declaration, a GUID given twice, a size of 3 over two
    // entries of which one is no number, index 2 used by two conditions, an end tag in other
    // letter case, a bare ampersand, loose text, a negative index, and two outer elements that are
    // never closed.
    const WideString text = TANDREL_TEXT("<settings>\n<!-- no declaration -->\n")
        TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"2\">\n<GUID value=\"g\"/>\n<GUID value=\"g\"/>\n")
            TANDREL_TEXT("<Faces_Keys size=\"3\"> 1 x </Faces_Keys>\n</BC>\n<BC index=\"2\">\n</Bc>\n")
                TANDREL_TEXT("<N value=\"a & b\"/>\nstray\n<G index=\"-1\">\n</G>\n");
    // The key is the GUID value in the text above, so the damaged condition is still coupled to a
    // node.
    NativeCheck entry(text, {{TANDREL_TEXT("g"), 4}});
    ExpectClean("native check, a document the reader repairs", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, FacadeGoalValues)
{
    // The facade's map is keyed by parsed UUIDs, the native one below by the text of the GUID.
    GoalValues<std::map<boost::uuids::uuid, double>> entry(TandrelXmlConfig::PopulateAmbientParameterValues,
                                                           PumpHousing());
    ExpectClean("facade goal values, pump-housing", SweepAllocations(entry, LibraryOptions()));
}

TEST(LibraryAllocationSweep, NativeGoalValues)
{
    GoalValues<std::map<WideString, double>> entry(NativeTandrelXmlConfig::CollectGoalInitialValues, PumpHousing());
    ExpectClean("native goal values, pump-housing", SweepAllocations(entry, LibraryOptions()));
}

// The large project with a stride: every allocation of the drain's
// blocks, the tree and the writer is far too many to take one by one.
SweepOptions LargeOptions()
{
    SweepOptions options = LibraryOptions();
    // The cap holds for each failure mode by itself, not for the sweep as a whole.
    options.MaxRunsPerMode = 300;
    return options;
}

TEST(LibraryAllocationSweep, NativeEntryWritesALargeTransientProject)
{
    NativeWrite entry({LargeProject()}, true);
    ExpectClean("native write, large transient project", SweepAllocations(entry, LargeOptions()));
}

TEST(LibraryAllocationSweep, NativeGoalValuesOfALargeProject)
{
    GoalValues<std::map<WideString, double>> entry(NativeTandrelXmlConfig::CollectGoalInitialValues, LargeProject());
    ExpectClean("native goal values, large project", SweepAllocations(entry, LargeOptions()));
}

} // namespace
