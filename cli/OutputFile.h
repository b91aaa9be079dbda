#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace TandrelTool {

// The configuration files of one run of the tool, and the road by which each
// reaches the output the user named. The library writes each project to the
// path that Prepare gives, and the tool puts it in place with Commit once the
// project is written:
// - a regular file, or none yet (also at the end of symbolic links): the
//   library writes a new temporary file in the same folder, which Commit
//   renames over the output, with the old file's permission bits; until
//   then the old file stays as it was, and a temporary file that is not
//   committed is removed, also when SIGINT, SIGTERM, SIGHUP or SIGPIPE
//   ends the tool;
// - a device, a named pipe or another file that is not regular: written in
//   place, never replaced (there is nothing to commit);
// - "-" (standard output): a temporary file whose bytes Commit copies to
//   standard output, so that a project that fails sends nothing there.
// Failures throw ToolOutputError naming the output, with the system's cause.
// The line said on standard error when a signal stops the tool (what a
// batch did so far); empty: none.
void SetInterruptLine(const std::string& line);

class OutputFiles {
public:
    // Room for `count` outputs; the signal handlers are set from here on.
    explicit OutputFiles(std::size_t count);
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    // Removes every temporary file not committed; puts the handlers back.
    ~OutputFiles();

    // Prepares the next output (in project order) and returns the path the
    // library is to write it to; `name` names it in messages.
    const std::string& Prepare(const std::string& output, const std::string& name);

    // Puts outputs [committed so far, count) in place, in order.
    void CommitUpTo(std::size_t count);

    // Whether a prepared output is written in place, so that the library's
    // write reaches it before anything could be committed or dropped.
    bool WritesInPlace() const;

    struct Output;

private:
    void Commit(std::size_t index);

    std::vector<Output> m_outputs;
    std::size_t m_committed = 0;
    // The temporary file of each output, as the signal handler reads it.
    std::unique_ptr<std::atomic<const char*>[]> m_pending;
    std::size_t m_capacity;
};

// Puts /dev/null on each of descriptors 0-2 that the tool was started
// without, so that no file of the tool's own takes one (a temporary file
// on descriptor 1 would take what is meant for standard output); the
// stand-in refuses the stream's use: reads fail on 0, writes on 1 and 2.
// A later "-" output is then an input error: standard output is closed.
void ReserveStandardDescriptors();

// A file the tool writes itself (not the library), by the same road:
// replaced once complete, written in place when it is not a regular file.
// Failures throw ToolOutputError naming `name`.
void WriteOutputFile(const std::string& output, const std::string& name, std::string_view bytes);

// The path of the file that a write to `path` ends up in: the symbolic
// links at its end followed, also to a target that does not exist yet.
std::string LinkTarget(const std::string& path);

} // namespace TandrelTool
