/*
 * Pipes the graph's text into a `dot` process that writes the SVG file itself, then waits for its
 * exit status; on Windows it only throws. The order matters: the parent closes its read end after
 * the spawn, and its write end before the wait, since dot reads until the end of its input.
 */
#include "GraphvizRender.h"

#include "ToolError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#ifdef _WIN32
namespace TandrelTool {

void RenderSvg(const std::string&, const std::string& svgPath)
{
    throw ToolOutputError(svgPath, "--svg is not offered on Windows: write the graph with --dot and run dot -Tsvg");
}

} // namespace TandrelTool
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TandrelTool {
namespace {

constexpr const char* NotInstalled =
    "Graphviz's dot is not installed (Debian: apt-get install graphviz); --dot FILE writes the graph for it";

} // namespace

void RenderSvg(const std::string& dot, const std::string& svgPath)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw ToolOutputError(svgPath, std::string("cannot start dot: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These run in the child in this order: the read end becomes its standard input, then both
    // originals are closed. A write end left open there would keep dot from ever seeing the end of
    // its input.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // The path as an argument of its own: no shell sees it.
    std::string output = "-o" + svgPath;
    std::vector<char*> argv{const_cast<char*>("dot"), const_cast<char*>("-Tsvg"), output.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "dot", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    // posix_spawnp returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(pipeEnds[1]);
        throw ToolOutputError(svgPath, spawned == ENOENT ? NotInstalled
                                                         : std::string("cannot start dot: ") + std::strerror(spawned));
    }
    // dot may stop reading (a bad output path): its status says why, not
    // a SIGPIPE of ours.
    void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
    // A pipe may take only part of the text, so each round goes on from `at`. An interrupted write
    // is repeated; another failure ends the loop and leaves the verdict to dot's status.
    for (std::size_t at = 0; at < dot.size();) {
        const ssize_t written = ::write(pipeEnds[1], dot.data() + at, dot.size() - at);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        at += static_cast<std::size_t>(written);
    }
    ::close(pipeEnds[1]);
    // The handler belongs to the whole process, so the former one is put back once the writing is
    // over.
    std::signal(SIGPIPE, previous);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // A spawn may succeed although the program could not be executed; the child then exits
        // with 127, which gets the same message as ENOENT above.
        throw ToolOutputError(svgPath, WIFEXITED(status) && WEXITSTATUS(status) == 127
                                           ? std::string(NotInstalled)
                                           : "dot failed (status " + std::to_string(WEXITSTATUS(status)) + ")");
    }
}

} // namespace TandrelTool
#endif
