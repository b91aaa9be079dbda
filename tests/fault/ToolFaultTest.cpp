// Allocation sweeps of the tool's commands on the examples: each run exits 0
// with the normal output or exits 2 with "out of memory".

#include "FaultFixtures.h"
#include "ToolSweep.h"

#include <gtest/gtest.h>

namespace {

using namespace FaultSweep;
using ToolSweep::ToolCase;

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

    void Sweep(const ToolCase& command)
    {
        ExpectClean("tool " + command.Name, ToolSweep::SweepAllocations(command, SweepOptions{}));
    }

    void SweepWrites(const ToolCase& command, int status, const std::string& message)
    {
        ExpectClean("tool " + command.Name, ToolSweep::SweepWrites(command, status, message));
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

TEST_F(ToolAllocationSweep, Goals)
{
    Sweep({"goals", {"goals", In("pump-housing.settings")}, {}});
    Sweep({"goals --json", {"goals", In("pump-housing.settings"), "--json"}, {}});
    Sweep({"goals --raw", {"goals", In("pump-housing.settings"), "--raw"}, {}});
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

} // namespace
