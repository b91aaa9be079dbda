// Allocation sweeps of the tool's commands on the examples: each run exits 0
// with the normal output or exits 2 with "out of memory".

#include "FaultFixtures.h"
#include "ToolSweep.h"
#include "UnderAsan.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace FaultSweep;
using ToolSweep::ToolCase;

// Whether TANDREL_FAULT_LARGE asks for the long sweeps (make fault).
bool LongSweepsWanted()
{
    const char* wanted = std::getenv("TANDREL_FAULT_LARGE");
    return wanted != nullptr && *wanted != '\0' && std::string(wanted) != "0";
}

// Each run is a forked process: in the sanitizer build one costs some 20 ms,
// so there a sweep takes a stride ending at the last allocation, unless the
// long sweeps are asked for; elsewhere every N.
std::uint64_t ExampleRunsPerMode()
{
#if defined(TANDREL_FAULT_UNDER_ASAN)
    return LongSweepsWanted() ? 0 : 150;
#else
    return 0;
#endif
}

// The examples copied into a folder of the test's own, where the commands
// also write.
class ToolAllocationSweep : public testing::Test {
protected:
    ToolAllocationSweep()
    {
        for (const auto& file : std::filesystem::directory_iterator(FaultFixtures::ExamplesFolder())) {
            std::filesystem::copy_file(file.path(), m_folder.Path(file.path().filename().string()));
        }
    }

    std::string In(const std::string& name) const { return m_folder.Path(name).string(); }

    // The pump housing with a comment in its first boundary condition, which
    // the check warns of twice (an unknown tag, an element name that is no
    // XML name): the findings' road, with every command still exiting 0.
    std::string Commented()
    {
        std::string text = TestSupport::ReadFileBytes(m_folder.Path("pump-housing.settings"));
        const std::string bc = "<BC index=\"0\">\n";
        text.insert(text.find(bc) + bc.size(), "<!-- the inlet -->\n");
        TestSupport::WriteFileBytes(m_folder.Path("commented.settings"), text);
        return In("commented.settings");
    }

    void Sweep(const ToolCase& command, std::uint64_t maxRunsPerMode = ExampleRunsPerMode())
    {
        SweepOptions options;
        options.MaxRunsPerMode = maxRunsPerMode;
        ExpectClean("tool " + command.Name, ToolSweep::SweepAllocations(command, options));
    }

    void SweepWrites(const ToolCase& command, int status, const std::string& message,
                     std::uint64_t maxRuns = ExampleRunsPerMode())
    {
        ExpectClean("tool " + command.Name, ToolSweep::SweepWrites(command, status, message, maxRuns));
    }

    // The large generated project as the tool's input files.
    std::vector<std::string> LargeWrite(const std::string& output) const
    {
        const FaultFixtures::ExampleProject& project = FaultFixtures::LargeProject();
        TestSupport::WriteFileBytes(m_folder.Path("large.settings"),
                                    Tessaly::CorvaneUtils::Utf8::EncodeCodePoints(project.GeneratedText));
        std::string nodeMap = "{";
        for (const auto& [guid, id] : project.Nodes) {
            nodeMap += (nodeMap.size() > 1 ? ",\n\"" : "\"") + Tessaly::CorvaneUtils::Utf8::EncodeCodePoints(guid) +
                       "\": " + std::to_string(id);
        }
        TestSupport::WriteFileBytes(m_folder.Path("large.nodemap.json"), nodeMap + "}\n");
        return {"write", In("large.settings"), output, "--node-map", In("large.nodemap.json"), "--time-step",
                "0.01",  "--duration",         "3600"};
    }

private:
    TestSupport::TempFolder m_folder;
};

TEST_F(ToolAllocationSweep, WriteWithANodeMapFile)
{
    Sweep({"write --node-map, transient",
           {"write", In("pump-housing.settings"), In("out.xml"), "--node-map", In("pump-housing.nodemap.json"),
            "--time-step", "0.01", "--duration", "3600"},
           {In("out.xml")}});
}

TEST_F(ToolAllocationSweep, WriteWithNodeOptions)
{
    Sweep({"write --node, steady",
           {"write", In("heat-exchanger.settings"), In("out.xml"), "--node",
            "{6E7F8091-A2B3-4C4D-9E5F-60718293A4B5}=17", "--node", "{9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}=31"},
           {In("out.xml")}});
}

TEST_F(ToolAllocationSweep, WriteToStandardOutput)
{
    Sweep({"write -, steady",
           {"write", In("pump-housing.settings"), "-", "--node-map", In("pump-housing.nodemap.json")},
           {}});
}

TEST_F(ToolAllocationSweep, Goals)
{
    Sweep({"goals", {"goals", In("pump-housing.settings")}, {}});
    Sweep({"goals --json", {"goals", In("pump-housing.settings"), "--json"}, {}});
    Sweep({"goals --raw", {"goals", In("pump-housing.settings"), "--raw"}, {}});
}

TEST_F(ToolAllocationSweep, WriteWithTheFindingsOnTheWay)
{
    Sweep({"write, warnings on the way",
           {"write", Commented(), In("out.xml"), "--node-map", In("pump-housing.nodemap.json")},
           {In("out.xml")}});
    Sweep({"write --strict, transient",
           {"write", In("pump-housing.settings"), In("out.xml"), "--node-map", In("pump-housing.nodemap.json"),
            "--time-step", "0.01", "--duration", "3600", "--strict"},
           {In("out.xml")}});
    Sweep({"goals, a warning on the way", {"goals", Commented()}, {}});
}

TEST_F(ToolAllocationSweep, Check)
{
    Sweep({"check, transient",
           {"check", In("pump-housing.settings"), "--node-map", In("pump-housing.nodemap.json"), "--time-step", "0.01",
            "--duration", "3600"},
           {}});
    Sweep({"check --json, warnings", {"check", Commented(), "--json"}, {}});
    Sweep({"check --job --dot FILE",
           {"check", "--job", In("transient-job.json"), "--dot", In("coupling.dot")},
           {In("coupling.dot")}});
}

TEST_F(ToolAllocationSweep, Bcs)
{
    Sweep({"bcs", {"bcs", In("pump-housing.settings")}, {}});
    Sweep({"bcs --template", {"bcs", In("pump-housing.settings"), "--template"}, {}});
}

TEST_F(ToolAllocationSweep, Batch)
{
    Sweep({"batch",
           {"batch", In("transient-job.json")},
           {In("pump-housing.transient.xml"), In("heat-exchanger.transient.xml")}});
}

// Writes that fail after K bytes and closes that fail: not written
// completely, the old file kept, no fragment.
TEST_F(ToolAllocationSweep, WriteWhoseWritesFail)
{
    SweepWrites({"write, writes and closes failing",
                 {"write", In("pump-housing.settings"), In("out.xml"), "--node-map", In("pump-housing.nodemap.json"),
                  "--time-step", "0.01", "--duration", "3600"},
                 {In("out.xml")}},
                1, "could not be written completely");
}

TEST_F(ToolAllocationSweep, WriteToStandardOutputWhoseWritesFail)
{
    SweepWrites({"write -, writes failing",
                 {"write", In("pump-housing.settings"), "-", "--node-map", In("pump-housing.nodemap.json")},
                 {}},
                1, "could not be written completely");
}

TEST_F(ToolAllocationSweep, GoalsWhoseWritesFail)
{
    SweepWrites({"goals, writes failing", {"goals", In("pump-housing.settings")}, {}}, 2,
                "standard output: cannot write");
}

// The large project with a stride; each run is a process that reads 600 KB,
// so these run when TANDREL_FAULT_LARGE is set (make fault), not in every
// test run.

TEST_F(ToolAllocationSweep, WriteALargeProject)
{
    if (!LongSweepsWanted()) {
        GTEST_SKIP() << "set TANDREL_FAULT_LARGE=1 to sweep the large project through the tool";
    }
    Sweep({"write, large transient project", LargeWrite(In("out.xml")), {In("out.xml")}}, 150);
}

TEST_F(ToolAllocationSweep, WriteALargeProjectWhoseWritesFail)
{
    if (!LongSweepsWanted()) {
        GTEST_SKIP() << "set TANDREL_FAULT_LARGE=1 to sweep the large project through the tool";
    }
    SweepWrites(
        {"write, large transient project, writes and closes failing", LargeWrite(In("out.xml")), {In("out.xml")}}, 1,
        "could not be written completely", 150);
}

} // namespace
