// Allocation sweeps of the C interface: a failure is TANDREL_OUT_OF_MEMORY,
// never another status, a refused project or a success.

#include "FaultFixtures.h"
#include "FaultSweep.h"
#include <tandrelxml/capi/tandrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace FaultFixtures;
using namespace FaultSweep;

// Copies the text into the unit type of the C interface. Records made by Text point into such a
// vector, so it has to live, unchanged, as long as they are used.
std::vector<std::uint16_t> Units(const WideString& text)
{
    return std::vector<std::uint16_t>(text.begin(), text.end());
}

// Borrows the units and allocates nothing, so it can be called inside a run without adding to the
// count.
tandrel_text Text(const std::vector<std::uint16_t>& units)
{
    return tandrel_text{units.data(), units.size()};
}

// The call's status as a run's end.
void EndWith(RunEnd& end, tandrel_status status)
{
    // TANDREL_OK touches nothing here. The callers therefore mark the run as succeeded first and
    // let this call record a failure over it.
    if (status == TANDREL_OUT_OF_MEMORY) {
        end.OutOfMemory();
    } else if (status != TANDREL_OK) {
        // A fixed buffer; snprintf cuts a longer message at 255 characters.
        char message[256];
        std::snprintf(message, sizeof message, "status %d: %s", static_cast<int>(status), tandrel_last_error_message());
        end.Fail(message);
    }
}

// A C host's stream: the whole text in blocks of at most 1000 units.
struct BlockSource {
    const std::vector<std::uint16_t>* Units = nullptr;
    std::size_t Position = 0;

    static int ReadBlock(void* context, std::uint16_t* buffer, std::size_t capacity, std::size_t* count, int* ended)
    {
        auto& source = *static_cast<BlockSource*>(context);
        // With 2500 units and a capacity of 4096, the calls give 1000, 1000 and 500 units, and the
        // third sets ended. An empty text ends on the first call with a count of 0.
        const std::size_t left = source.Units->size() - source.Position;
        *count = std::min({capacity, left, std::size_t(1000)});
        std::copy_n(source.Units->data() + source.Position, *count, buffer);
        source.Position += *count;
        *ended = source.Position == source.Units->size() ? 1 : 0;
        return 0;
    }
};

// Projects as a C host describes them, transient, each run's records made
// anew while unarmed.
class CapiProjects {
public:
    // Copies what lasts over all runs: texts, paths and node maps. paths[i] belongs to
    // projects[i], so there must be at least as many paths as projects.
    CapiProjects(const std::vector<ExampleProject>& projects, const std::vector<std::filesystem::path>& paths)
    {
        for (std::size_t i = 0; i < projects.size(); ++i) {
            Project project;
            project.Settings = Units(ExampleText(projects[i]));
            project.Path = Units(WideString(paths[i].u16string()));
            for (const auto& [guid, id] : projects[i].Nodes) {
                // Guids and Ids grow together, so index k means the same node in both.
                project.Guids.push_back(Units(guid));
                project.Ids.push_back(id);
            }
            m_projects.push_back(std::move(project));
        }
    }

    // Puts every source back to position 0; without that a second run would find its text already
    // read to the end. m_sources and m_nodes get their full size before the loop, because the
    // records keep addresses of their elements and a later growth would leave those dangling.
    void Prepare()
    {
        m_sources.assign(m_projects.size(), BlockSource{});
        m_nodes.assign(m_projects.size(), {});
        m_records.clear();
        for (std::size_t i = 0; i < m_projects.size(); ++i) {
            const Project& project = m_projects[i];
            for (std::size_t k = 0; k < project.Guids.size(); ++k) {
                m_nodes[i].push_back(tandrel_node{Text(project.Guids[k]), project.Ids[k]});
            }
            m_sources[i].Units = &project.Settings;
            // Taken only after the inner loop has filled m_nodes[i], as another push_back could
            // move the array that data() points to.
            m_records.push_back(tandrel_project{Text(project.Path), m_nodes[i].data(), m_nodes[i].size(),
                                                tandrel_stream_reader{&m_sources[i], &BlockSource::ReadBlock},
                                                &m_transient});
        }
    }

    const std::vector<tandrel_project>& Records() const noexcept { return m_records; }

private:
    // Owns the units that the records merely point to; nothing changes it after construction.
    struct Project {
        std::vector<std::uint16_t> Settings;
        std::vector<std::uint16_t> Path;
        std::vector<std::vector<std::uint16_t>> Guids;
        std::vector<std::uint16_t> Ids;
    };

    std::vector<Project> m_projects;
    // Each record holds the address of this member, so the object must not be moved or copied
    // between Prepare and the end of the run.
    tandrel_transient_data m_transient{TimeStep, Duration};
    std::vector<BlockSource> m_sources;
    std::vector<std::vector<tandrel_node>> m_nodes;
    std::vector<tandrel_project> m_records;
};

class CapiWrite final : public Entry {
public:
    explicit CapiWrite(std::vector<ExampleProject> projects)
        : m_outputs(OutputFiles::Numbered(m_folder.Path(), "capi", projects.size())),
          m_projects(projects, m_outputs.Paths())
    {
    }

    // Old outputs go first, so that a file left by an earlier run cannot pass for the work of this
    // one.
    void Prepare() override
    {
        m_outputs.Remove();
        m_projects.Prepare();
    }

    void Run(RunEnd& end) noexcept override
    {
        tandrel_config_result result{};
        // A reference, since a copy of the vector would allocate within the run and be counted
        // with the library's own requests.
        const std::vector<tandrel_project>& records = m_projects.Records();
        const tandrel_status status = tandrel_write_xml_config_files(records.data(), records.size(), &result);
        end.Succeed();
        EndWith(end, status);
        // The call can return TANDREL_OK although a project was refused; that shows in
        // result.status only and fails the run.
        if (status == TANDREL_OK && result.status != TANDREL_PROJECT_WRITTEN) {
            end.Fail(tandrel_project_status_message(result.status));
        }
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        return end.Kind() == Outcome::Succeeded ? m_outputs.Compare(reference) : std::string();
    }

private:
    // The declaration order matters: m_outputs needs the folder's path and m_projects the output
    // paths, and members are initialised in this order whatever the initialiser list says.
    TestSupport::TempFolder m_folder;
    OutputFiles m_outputs;
    CapiProjects m_projects;
};

// Everything a check holds, as one text to compare runs by.
class CheckText {
public:
    std::string Take() { return std::move(m_text); }

    CheckText& operator<<(const tandrel_text& text)
    {
        // Each unit goes in as two bytes, high byte first, so 0x0041 gives 00 41 and no unit is
        // lost in a conversion.
        m_text.push_back('"');
        for (std::size_t i = 0; i < text.length; ++i) {
            m_text.push_back(static_cast<char>(text.units[i] >> 8));
            m_text.push_back(static_cast<char>(text.units[i] & 0xFF));
        }
        m_text.push_back('"');
        return *this;
    }

    // For the integer fields; double and const char* have overloads of their own, which win over
    // the template. The space after each number keeps 1, 23 apart from 12, 3.
    template <class Number> CheckText& operator<<(Number number)
    {
        m_text += std::to_string(number) + ' ';
        return *this;
    }

    // Bit for bit.
    CheckText& operator<<(double number)
    {
        // %a writes the value in hexadecimal without rounding, whereas std::to_string stops at six
        // decimals and would show 0.0000001 as zero.
        char text[64];
        std::snprintf(text, sizeof text, "%a ", number);
        m_text += text;
        return *this;
    }

    CheckText& operator<<(const char* text)
    {
        m_text += text;
        m_text.push_back(' ');
        return *this;
    }

private:
    std::string m_text;
};

// Has to run before the check is freed, since it follows pointers into it; the returned string is
// a copy. The second getter overwrites count, so the findings are finished before the plans begin.
std::string DescribeCheck(const tandrel_check* check)
{
    CheckText text;
    std::size_t count = 0;
    const tandrel_finding* findings = tandrel_check_findings(check, &count);
    for (std::size_t i = 0; i < count; ++i) {
        const tandrel_finding& f = findings[i];
        text << "finding" << f.rule << f.severity << f.project << f.path << f.line << f.message;
    }
    const tandrel_project_plan* plans = tandrel_check_plans(check, &count);
    for (std::size_t i = 0; i < count; ++i) {
        const tandrel_project_plan& plan = plans[i];
        // The has_ flags are written beside their values, so a missing value and an empty or zero
        // one give different texts.
        text << "plan" << plan.status << plan.transient << plan.has_max_phys_time << plan.max_phys_time;
        for (std::size_t k = 0; k < plan.boundary_condition_count; ++k) {
            const tandrel_planned_boundary_condition& bc = plan.boundary_conditions[k];
            text << "bc" << bc.index << bc.path << bc.line << bc.guid << bc.has_name << bc.name << bc.has_type
                 << bc.type << bc.face_count << bc.coupled << bc.node_id;
        }
        for (std::size_t k = 0; k < plan.time_step_count; ++k) {
            text << "step" << plan.time_steps[k].path << plan.time_steps[k].line << plan.time_steps[k].text;
        }
        for (std::size_t k = 0; k < plan.goal_count; ++k) {
            const tandrel_planned_goal& goal = plan.goals[k];
            text << "goal" << goal.guid << goal.parameter << goal.initial_value << goal.has_excel_parameter_type
                 << goal.excel_parameter_type;
        }
    }
    return text.Take();
}

// All projects share the path never.xml, which must still be absent after a successful run. The
// reference run has to come first: it fills m_normal, with which the later successful runs are
// compared.
class CapiCheck final : public Entry {
public:
    CapiCheck(std::vector<ExampleProject> projects, std::size_t findings)
        : m_projects(projects, std::vector<std::filesystem::path>(projects.size(), m_folder.Path("never.xml"))),
          m_findings(findings)
    {
    }

    void Prepare() override { m_projects.Prepare(); }

    void Run(RunEnd& end) noexcept override
    {
        const std::vector<tandrel_project>& records = m_projects.Records();
        const tandrel_status status = tandrel_check_projects(records.data(), records.size(), &m_check);
        end.Succeed();
        EndWith(end, status);
        // Inspect sets m_check back to null after each run, so a pointer found here comes from
        // this call and not from the one before.
        if (status != TANDREL_OK && m_check != nullptr) {
            end.Fail("a failed call returned a check");
        }
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        // Described and freed before the outcome is looked at, so a check handed out by a failed
        // call is released as well.
        std::size_t findings = 0;
        tandrel_check_findings(m_check, &findings);
        const std::string described = DescribeCheck(m_check);
        tandrel_check_free(m_check);
        m_check = nullptr;
        if (end.Kind() != Outcome::Succeeded) {
            return {};
        }
        if (std::filesystem::exists(m_folder.Path("never.xml"))) {
            return "the check wrote a file";
        }
        if (reference) {
            m_normal = described;
            // An empty string means nothing to report; a wrong number of findings is caught here,
            // before other runs are measured against this one.
            return findings == m_findings ? "" : "the reference run has " + std::to_string(findings) + " findings";
        }
        return described == m_normal ? "" : "the check differs from the normal one";
    }

private:
    TestSupport::TempFolder m_folder;
    CapiProjects m_projects;
    std::size_t m_findings;
    tandrel_check* m_check = nullptr;
    std::string m_normal;
};

// Needs no Prepare: the call takes the whole text at once, so there is no read position to put
// back between runs.
class CapiGoals final : public Entry {
public:
    CapiGoals() : m_text(Units(ExampleText(PumpHousing()))) {}

    void Run(RunEnd& end) noexcept override
    {
        const tandrel_status status = tandrel_collect_goal_initial_values(Text(m_text), &m_values);
        end.Succeed();
        EndWith(end, status);
        if (status != TANDREL_OK && m_values != nullptr) {
            end.Fail("a failed call returned a set of goal values");
        }
    }

    std::string Inspect(const RunEnd& end, bool reference) override
    {
        // Copies GUIDs and values out of the set before it is freed. The comparison below then
        // covers content and order, and the values must be exactly equal.
        std::vector<std::pair<WideString, double>> entries;
        std::size_t count = 0;
        const tandrel_goal_value* values = tandrel_goal_values_entries(m_values, &count);
        for (std::size_t i = 0; i < count; ++i) {
            entries.emplace_back(WideString(values[i].guid.units, values[i].guid.units + values[i].guid.length),
                                 values[i].value);
        }
        tandrel_goal_values_free(m_values);
        m_values = nullptr;
        if (end.Kind() != Outcome::Succeeded) {
            return {};
        }
        if (reference) {
            m_normal = entries;
            // An empty reference would let later runs that also lost their goals pass, so it
            // counts as an error.
            return entries.empty() ? "the reference run found no goals" : "";
        }
        return entries == m_normal ? "" : "the goal values differ from the normal ones";
    }

private:
    std::vector<std::uint16_t> m_text;
    tandrel_goal_values* m_values = nullptr;
    std::vector<std::pair<WideString, double>> m_normal;
};

SweepOptions CapiOptions()
{
    SweepOptions options;
    options.HostNumericLocale = HostNumericLocale();
    return options;
}

TEST(CapiAllocationSweep, WritesTwoTransientProjects)
{
    // The entry outlives the sweep, which needs the same object for all runs because the files and
    // the normal result belong to it.
    CapiWrite entry({PumpHousing(), HeatExchanger()});
    ExpectClean("C interface write, transient pump-housing and heat-exchanger", SweepAllocations(entry, CapiOptions()));
}

// A node-map key that matches nothing gives the check a finding to carry.
TEST(CapiAllocationSweep, ChecksTwoTransientProjects)
{
    ExampleProject pumpHousing = PumpHousing();
    pumpHousing.Nodes.emplace(TANDREL_TEXT("{not in the document}"), 99);
    // Exactly one finding is expected, the one for the stray key, so neither example may bring a
    // finding of its own.
    CapiCheck entry({pumpHousing, HeatExchanger()}, 1);
    ExpectClean("C interface check, transient pump-housing with a stray key and heat-exchanger",
                SweepAllocations(entry, CapiOptions()));
}

TEST(CapiAllocationSweep, GoalValues)
{
    CapiGoals entry;
    ExpectClean("C interface goal values, pump-housing", SweepAllocations(entry, CapiOptions()));
}

} // namespace
