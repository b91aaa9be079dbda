#pragma once

// The tool under the sweeps: its main runs in a forked child, as its own
// process would, with the faults armed from main's first line, its
// standard output and error collected, and a report of what the child's
// hooks saw sent back to the parent.

#include "AllocationFaults.h"
#include "FaultSweep.h"
#include "Tool.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ToolSweep {

struct ChildFaults {
    std::uint64_t FailAt = 0; // 0: no allocation fails (the run is counted)
    FaultInjection::FailureMode Mode = FaultInjection::FailureMode::Once;
    // RLIMIT_FSIZE, with SIGXFSZ as the tool leaves it.
    std::optional<std::uint64_t> FileSizeLimit;
    bool FailCloses = false;
    // The leak checker's own check at the end of the child (sanitizer
    // build); the hook's live blocks are checked in any case.
    bool SanitizerLeakCheck = true;
    // Standard output into this regular file (so the size limit and the
    // close faults reach it) instead of a pipe.
    std::filesystem::path StandardOutputFile;
};

struct ChildRun {
    bool Exited = false; // false: a signal ended it (an abort, a crash, the timeout)
    int Status = -1;
    int Signal = 0;
    std::string Out;
    std::string Err;
    FaultInjection::AllocationCounts Counts;
    std::size_t LiveBlocks = 0;
    bool LiveBlocksOverflowed = false;
    bool SanitizerFoundLeaks = false;
    std::size_t FailedCloses = 0;

    // "exit 2: tandrel-xml: ...", "signal 6: ..." for messages.
    std::string Describe() const;
};

ChildRun RunTool(const std::vector<std::string>& args, const ChildFaults& faults = {});

// Runs the tool's main once in this process, its output discarded, so that
// what it builds on first use exists before the children are forked and is
// not counted as theirs.
void WarmUp(const std::vector<std::string>& args);

// One command on files of its own.
struct ToolCase {
    std::string Name;
    std::vector<std::string> Args;
    std::vector<std::filesystem::path> Outputs; // the files it writes
};

// Every N of the command's allocations made to fail, once and from N on:
// each run exits 0 with the normal outputs (files and standard output) or
// exits 2 saying "out of memory"; never a signal, never a block left. Each
// output holds an old file before the run, which a failed run leaves (or
// has replaced with the normal output, for a batch's earlier projects),
// and no other file appears in the outputs' folders.
FaultSweep::SweepResult SweepAllocations(const ToolCase& command, const FaultSweep::SweepOptions& options);

// The command's writes cut short at every K bytes below the size of its
// output (the one file, or standard output into a file when Outputs is
// empty), then its closes failing: each run exits with `status` saying
// `message`, the old file kept and no other file left; at the full size it
// succeeds with the normal output.
FaultSweep::SweepResult SweepWrites(const ToolCase& command, int status, const std::string& message,
                                    std::uint64_t maxRuns = 0);

} // namespace ToolSweep
