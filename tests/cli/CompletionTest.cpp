/*
 * Runs the bash completion script in a real bash and compares what it offers with the expected
 * candidates. For each case a driver script is written into a temporary folder, which sets bash's
 * completion variables by hand, calls the completion function and prints its replies. The folder
 * holds two files, so that path completion has something to find.
 */
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// What the installed bash script completes for the words of a command line
// (the last one being completed), as bash itself runs it.
std::string Completed(const std::string& words, const std::string& folder)
{
    const std::string script = folder + "/complete.sh";
    {
        // The inner block closes the stream, so the whole script is on disk before bash reads it.
        std::ofstream out(script);
        // The words go in unquoted, so bash splits them: "tandrel-xml check --no" gives three
        // words and COMP_CWORD 2, the word being completed. The final sort makes the comparison
        // independent of the order of the replies.
        out << "source '" << TANDREL_BASH_COMPLETION << "'\n"
            << "cd '" << folder << "'\n"
            << "COMP_WORDS=(" << words << ")\n"
            << "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
            << "_tandrel_xml\n"
            << "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    }
    FILE* pipe = ::popen(("bash --norc --noprofile '" + script + "'").c_str(), "r");
    std::string out;
    char buffer[4096];
    // Without a pipe the loop ends at once and the result is empty, which matches no case.
    for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return out;
}

TEST(Completion, BashCompletesCommandsOptionsRulesAndFiles)
{
    if (std::system("bash -c true") != 0) {
        GTEST_SKIP() << "no bash to load the script in";
    }
    TestSupport::TempFolder folder;
    std::ofstream(folder.Path("pump.settings").string()) << "x";
    std::ofstream(folder.Path("pump.nodemap.json").string()) << "{}";
    const std::string at = folder.Path("").string();
    const struct {
        const char* Words;
        const char* Completions;
    } cases[] = {
        {"tandrel-xml ch", "check\n"},
        {"tandrel-xml ru", "rule\nrules\n"},
        {"tandrel-xml check --no", "--node\n--node-map\n"},
        {"tandrel-xml write --ma", "--match-guids\n"},
        {"tandrel-xml check --ignore index", "index-gap\n"},
        {"tandrel-xml check --ignore shared-node,no-f", "shared-node,no-features-bc\n"},
        {"tandrel-xml rule unm", "unmatched-node-key\n"},
        {"tandrel-xml help ba", "batch\n"},
        {"tandrel-xml completion z", "zsh\n"},
        {"tandrel-xml write --node-map pump.n", "pump.nodemap.json\n"},
        {"tandrel-xml check pu", "pump.nodemap.json\npump.settings\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        EXPECT_EQ(c.Completions, Completed(c.Words, at));
    }
}

} // namespace
