// The whole-process comparison: `tandrel-xml write` (transient, about half of
// the boundary conditions coupled through a node-map file) against
// pugixml_peer doing the same job, both started as processes on the same
// generated documents, in alternating runs. Prints the median wall time and
// peak resident memory of each, and the median of the per-pair ratios.
//
//   process_bench [--quick] [--sizes=1,10,40] [--runs=N] [--shapes=bench,dense]
//                 [--pin=CPU] [--folder=DIR]
//
// The documents and outputs go to DIR (default: a folder next to this
// program, in the build tree), never into the source tree.

#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace TandrelBench;

namespace {

constexpr double TimeBar = 1.0;
constexpr double QuietBar = 0.8;
constexpr double GrowthBar = 1.05;
constexpr double MemoryBar = 1.0;
constexpr double CheckBar = 1.0;

struct ProcessFigures {
    double Seconds = 0;
    double PeakMb = 0;
};

// Runs the command to its end with its output discarded (standard error
// kept in `log`); throws when it cannot start or does not exit with 0.
ProcessFigures RunProcess(const std::vector<std::string>& command, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(spawned));
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) {
        throw std::runtime_error("cannot wait for " + command[0]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(command[0] + " failed (see " + log + ")");
    }
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::string Narrow(const WideString& ascii)
{
    return std::string(ascii.begin(), ascii.end());
}

// Every second boundary condition coupled, each to its own network node.
std::string NodeMapJson(const GeneratedDocument& document)
{
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t i = 0; i < document.BcGuids.size(); i += 2) {
        object[Narrow(document.BcGuids[i])] = i / 2 % 65536;
    }
    return object.dump();
}

CKivoProjectSettings ReadOutput(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    CKivoProjectSettings tree;
    ReadSettingsText(WideString(bytes.begin(), bytes.end()), tree);
    return tree;
}

struct SizeFigures {
    std::string Shape;
    std::size_t SizeMb = 0;
    double TimeRatio = 0;
};

// Runs `work` in a child process of its own and waits for it. A child's
// peak memory as the kernel reports it is at least what its parent held when
// it started, so the documents are made and checked outside this process,
// which stays small.
template <class Work> void InChildProcess(Work work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child == 0) {
        int status = 0;
        try {
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "process_bench: %s\n", error.what());
            status = 1;
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a preparation step failed");
    }
}

struct Programs {
    std::string Tool;
    std::string Peer;
};

std::string Bar(double ratio, double bar)
{
    char text[64];
    std::snprintf(text, sizeof text, "bar <= %.2fx: ", bar);
    return text + Verdict(ratio, bar);
}

SizeFigures MeasureSize(const std::string& shape, std::size_t sizeMb, int runs, const std::string& folder,
                        const Programs& programs)
{
    const std::string prefix = folder + "/" + shape + std::to_string(sizeMb) + "mb";
    const std::string settings = prefix + ".settings";
    const std::string nodeMap = prefix + ".nodemap.json";
    InChildProcess([&] {
        const GeneratedDocument document = GenerateDocument(NamedShapeForSize(shape, sizeMb * 1024 * 1024));
        TestSupport::WriteFileBytes(settings, document.Utf8);
        TestSupport::WriteFileBytes(nodeMap, NodeMapJson(document));
    });
    const std::string toolOutput = prefix + ".tool.xml";
    const std::string peerOutput = prefix + ".peer.xml";
    const std::vector<std::string> job = {"--node-map", nodeMap, "--time-step", "0.01", "--duration", "3600"};
    std::vector<std::string> toolCommand = {programs.Tool, "write", settings, toolOutput};
    std::vector<std::string> peerCommand = {programs.Peer, settings, peerOutput};
    std::vector<std::string> checkCommand = {programs.Tool, "check", settings};
    for (std::vector<std::string>* command : {&toolCommand, &peerCommand, &checkCommand}) {
        command->insert(command->end(), job.begin(), job.end());
    }
    // The fast road: no findings and no check.
    std::vector<std::string> quietCommand = toolCommand;
    quietCommand.push_back("--quiet");
    quietCommand.push_back("--allow-errors");

    // A warm-up of each, which also shows that both did the same job.
    RunProcess(toolCommand, prefix + ".tool.log");
    RunProcess(peerCommand, prefix + ".peer.log");
    RunProcess(quietCommand, prefix + ".quiet.log");
    InChildProcess([&] {
        if (ReadOutput(toolOutput) != ReadOutput(peerOutput)) {
            throw std::runtime_error("the tool and the pugixml program wrote different settings for " + settings);
        }
    });

    // Alternating: write, the program, `write --quiet`, `check`; each ratio
    // is taken within its round.
    std::vector<double> toolSeconds, peerSeconds, toolMb, peerMb, timeRatios, memoryRatios, quietRatios, checkRatios;
    for (int run = 0; run < runs; ++run) {
        const ProcessFigures ours = RunProcess(toolCommand, prefix + ".tool.log");
        const ProcessFigures theirs = RunProcess(peerCommand, prefix + ".peer.log");
        const double quiet = RunProcess(quietCommand, prefix + ".quiet.log").Seconds;
        const double check = RunProcess(checkCommand, prefix + ".check.log").Seconds;
        toolSeconds.push_back(ours.Seconds);
        peerSeconds.push_back(theirs.Seconds);
        toolMb.push_back(ours.PeakMb);
        peerMb.push_back(theirs.PeakMb);
        timeRatios.push_back(ours.Seconds / theirs.Seconds);
        memoryRatios.push_back(ours.PeakMb / theirs.PeakMb);
        quietRatios.push_back(quiet / theirs.Seconds);
        checkRatios.push_back(check / ours.Seconds);
    }
    SizeFigures figures{shape, sizeMb, Median(timeRatios)};
    const bool judged = sizeMb >= 10;
    const auto judge = [judged](const std::vector<double>& ratios, double bar) {
        return RatioAndSpread(ratios) + (judged ? "  " + Bar(Median(ratios), bar) : std::string());
    };
    std::printf("  %s %2zu MB: `write` %7.1f ms %6.1f MB, pugixml program %7.1f ms %6.1f MB\n", shape.c_str(), sizeMb,
                Milliseconds(Median(toolSeconds)), Median(toolMb), Milliseconds(Median(peerSeconds)), Median(peerMb));
    std::printf("      `write` / program, time     %s\n", judge(timeRatios, TimeBar).c_str());
    std::printf("      `write` / program, memory   %s\n", judge(memoryRatios, MemoryBar).c_str());
    std::printf("      `write --quiet --allow-errors` / program   %s\n", judge(quietRatios, QuietBar).c_str());
    std::printf("      `check` / `write`           %s\n", judge(checkRatios, CheckBar).c_str());
    std::fflush(stdout);
    return figures;
}

std::string OptionValue(int argc, char** argv, const std::string& prefix, const std::string& fallback)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            return argv[i] + prefix.size();
        }
    }
    return fallback;
}

// Runs this process and its children on the given processor only.
void PinTo(const std::string& cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(std::stoi(cpu), &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        throw std::runtime_error("cannot pin to processor " + cpu);
    }
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // --folder, --shapes and --pin are ours; the rest is the shared bench
        // command line.
        std::vector<char*> shared;
        for (int i = 0; i < argc; ++i) {
            if (std::strncmp(argv[i], "--folder=", 9) != 0 && std::strncmp(argv[i], "--shapes=", 9) != 0 &&
                std::strncmp(argv[i], "--pin=", 6) != 0) {
                shared.push_back(argv[i]);
            }
        }
        const BenchOptions options = ParseOptions(static_cast<int>(shared.size()), shared.data(), {10, 40}, {});
        const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
        const std::string folder =
            OptionValue(argc, argv, "--folder=", (self.parent_path() / "process-bench-data").string());
        const std::vector<std::string> shapes = SplitList(OptionValue(argc, argv, "--shapes=", "bench,dense"));
        if (const std::string cpu = OptionValue(argc, argv, "--pin=", ""); !cpu.empty()) {
            PinTo(cpu);
        }
        std::filesystem::create_directories(folder);
        const int runs = options.Runs > 0 ? options.Runs : options.Quick ? 5 : 9;

        std::printf("process_bench: `tandrel-xml write` against a pugixml %d.%d program written for speed doing the "
                    "same job (transient, half the BCs coupled), as whole processes; %d alternating rounds, "
                    "ratios per round as median (min-max)\n",
                    PUGIXML_VERSION / 1000, PUGIXML_VERSION % 1000 / 10, runs);
        const Programs programs{TANDREL_TOOL_PATH, TANDREL_PEER_PATH};
        std::vector<SizeFigures> all;
        for (const std::string& shape : shapes) {
            NamedShapeForSize(shape, 1);
            for (const std::size_t sizeMb : options.SizesMb) {
                if (options.Quick && sizeMb > 10) {
                    continue;
                }
                all.push_back(MeasureSize(shape, sizeMb, runs, folder, programs));
            }
            const auto find = [&all, &shape](std::size_t sizeMb) -> const SizeFigures* {
                for (const SizeFigures& figures : all) {
                    if (figures.Shape == shape && figures.SizeMb == sizeMb) {
                        return &figures;
                    }
                }
                return nullptr;
            };
            if (const SizeFigures* ten = find(10), *forty = find(40); ten != nullptr && forty != nullptr) {
                const double growth = forty->TimeRatio / ten->TimeRatio;
                std::printf("  %s growth: time ratio at 40 MB over that at 10 MB %.2f   bar <= %.2f: %s\n",
                            shape.c_str(), growth, GrowthBar, Verdict(growth, GrowthBar).c_str());
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "process_bench: %s\n", error.what());
        return 1;
    }
}
