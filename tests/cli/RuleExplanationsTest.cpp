/*
 * Keeps the rule explanations, the README table, the rule list and the man page in step with the
 * library's check rules. Each explanation's example is run through the library's check and must
 * produce the rule it explains. The documents are read as text and searched for the rows and lines
 * that the rules should have. Adding or renaming a rule therefore fails here until all of these
 * follow.
 */
#include "RuleExplanations.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "platform/Utf8.h"
#include <tandrelxml/check/ProjectCheck.h>

#include "support/TextReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using namespace Tessaly::CorvaneUtils;
using namespace TandrelTool;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which the callers notice by missing rows or sections.
std::string ReadWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example's check through the library's own record, so that what the
// tool refuses itself (a time step of 0) still shows its finding.
Check::ProjectCheck CheckExample(const RuleExplanation& explanation)
{
    // Holds the document together with its reader, so the text lives as long as the project refers
    // to it. Text must stay declared before Reader: members are built in that order, and Reader is
    // built from Text after t has been moved away.
    struct Owned final : INativeStreamReader {
        explicit Owned(WideString t) : Text(std::move(t)), Reader(Text) {}
        bool EndOfStream() const override { return Reader.EndOfStream(); }
        WideChar ReadNext() const override { return Reader.ReadNext(); }
        WideString Text;
        TestSupport::TextReader Reader;
    };
    auto project = std::make_shared<NativeTandrelXmlConfig::NativeCorvaneProject>();
    project->XmlConfigPath = TANDREL_TEXT("out.xml");
    project->NodeMap = std::make_shared<NativeTandrelXmlConfig::NativeNodeMap>();
    // Explanation fields are C strings in which an empty one means "not given"; the project then
    // keeps an empty node map.
    if (*explanation.NodeMap != '\0') {
        NodeMapBuilder builder;
        builder.AddText(Utf8::Decode(explanation.NodeMap), "example");
        for (const auto& [key, id] : builder.Map()) {
            project->NodeMap->emplace(key, id);
        }
    }
    // Run holds the time step and the duration, separated by white space. The values are handed on
    // unchecked, as a rule may be about a bad one.
    if (*explanation.Run != '\0') {
        std::istringstream run(explanation.Run);
        NativeTandrelXmlConfig::NativeTransientData data{};
        run >> data.TimeStep >> data.Duration;
        project->OptionalTransientData = std::make_shared<NativeTandrelXmlConfig::NativeTransientData>(data);
    }
    // There is no field for this switch: an example gets it by naming the option in its note.
    // Rewording such a note can thus change what its example finds.
    project->MatchGuids = std::string(explanation.Note).find("--match-guids") != std::string::npos;
    project->ProjectConfig = std::make_shared<Owned>(Utf8::Decode(ExampleDocument(explanation)));
    // One project goes in, so the first result is the one for this example.
    return Check::CheckProjects({project}).front();
}

TEST(RuleExplanations, EveryRuleIsExplainedAndEveryExampleGivesItsRule)
{
    for (const Check::CheckRule rule : AllRules()) {
        SCOPED_TRACE(Check::RuleId(rule));
        const RuleExplanation* explanation = ExplanationOf(rule);
        ASSERT_NE(nullptr, explanation);
        EXPECT_NE('\0', *explanation->Finds);
        EXPECT_NE('\0', *explanation->Matters);
        EXPECT_NE('\0', *explanation->Fix);
        if (*explanation->Example == '\0') {
            // Only what no document shows alone: a job's or a host's paths.
            EXPECT_NE('\0', *explanation->Note);
            continue;
        }
        const Check::ProjectCheck check = CheckExample(*explanation);
        // The example may give other findings as well; it is enough that its own rule is among
        // them. The list of ids is collected only for the failure message.
        bool found = false;
        std::string findings;
        for (const Check::CheckFinding& finding : check.Findings) {
            found = found || finding.Rule == rule;
            findings += std::string(Check::RuleId(finding.Rule)) + "\n";
        }
        EXPECT_TRUE(found) << "found:\n" << findings;
    }
}

TEST(RuleExplanations, TheReadmeTableSaysWhatTheRuleTableSays)
{
    const std::string readme = ReadWhole(TANDREL_README);
    // A row: | `id` | severity | said by | meaning |
    std::vector<std::string> ids;
    std::size_t at = 0;
    // Finds the lines that begin with "| `". Moving on to the line's end, not past it, keeps the
    // line break that the search for the next row needs.
    while ((at = readme.find("\n| `", at)) != std::string::npos) {
        const std::size_t start = at + 4;
        const std::size_t lineEnd = std::min(readme.find('\n', start), readme.size());
        at = lineEnd;
        const std::string line = readme.substr(start, lineEnd - start);
        // Positions are relative to the id. In "abc` | s | b | m |" idEnd is 3, the severity
        // starts at 7, the second separator is at 12 and the meaning is the one character from 15,
        // without the closing " |".
        const std::size_t idEnd = line.find("` | ");
        if (idEnd == std::string::npos || line.size() < 2 || line.compare(line.size() - 2, 2, " |") != 0) {
            continue;
        }
        const std::string id = line.substr(0, idEnd);
        const std::size_t severityFrom = idEnd + 4;
        const std::size_t severityEnd = line.find(" | ", severityFrom);
        // A missing severity separator is passed on as npos, so the one test below covers both.
        const std::size_t saidByEnd =
            severityEnd == std::string::npos ? severityEnd : line.find(" | ", severityEnd + 3);
        Check::CheckRule rule{};
        if (saidByEnd == std::string::npos || !Check::FindRule(id.c_str(), rule)) {
            continue; // another table's row
        }
        SCOPED_TRACE(id);
        ids.push_back(id);
        const std::string severity = line.substr(severityFrom, severityEnd - severityFrom);
        const std::string meaning = line.substr(saidByEnd + 3, line.size() - 2 - (saidByEnd + 3));
        // The cell must begin with the severity's name and may add words after it, whereas the
        // meaning must match in full.
        EXPECT_EQ(0u, severity.rfind(Check::SeverityName(Check::RuleSeverity(rule)), 0));
        EXPECT_EQ(Check::RuleMeaning(rule), meaning);
    }
    std::vector<std::string> all;
    for (const Check::CheckRule rule : AllRules()) {
        all.push_back(Check::RuleId(rule));
    }
    // Comparing whole lists catches a missing row, a repeated one and a different order at once.
    EXPECT_EQ(all, ids);
}

TEST(RuleExplanations, RulesListsEachRuleOnceInTextAndJson)
{
    const std::string text = FormatRuleList(false);
    const JsonValue json = ParseJsonText(Utf8::Decode(FormatRuleList(true)));
    const auto& items = json.Find("rules")->Items();
    ASSERT_EQ(Check::RuleCount(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The position in the list is taken as the rule's numeric value, so the JSON must list the
        // rules in the order of the enum.
        const auto rule = static_cast<Check::CheckRule>(i);
        SCOPED_TRACE(Check::RuleId(rule));
        EXPECT_EQ(Check::RuleId(rule), items[i].Find("id")->Text());
        EXPECT_EQ(Check::RuleMeaning(rule), items[i].Find("meaning")->Text());
        // The line break before and the space after make the id a whole word at the start of a
        // line, so an id that merely begins another is not mistaken for it.
        EXPECT_NE(std::string::npos, text.find("\n" + std::string(Check::RuleId(rule)) + " "));
    }
    // The man page lists them as `rules` does.
    if (std::string(TANDREL_MAN_PAGE).empty()) {
        GTEST_SKIP() << "a cross build makes no man page: it would have to run the tool";
    }
    const std::string manPage = ReadWhole(TANDREL_MAN_PAGE);
    const auto section = manPage.find("CHECK RULES");
    // Must stop here: searching from npos would find nothing and report every rule as missing.
    ASSERT_NE(std::string::npos, section);
    for (const Check::CheckRule rule : AllRules()) {
        // The search starts at the section, so a mention earlier in the page does not count.
        EXPECT_NE(std::string::npos, manPage.find("\n" + std::string(Check::RuleId(rule)) + " ", section))
            << Check::RuleId(rule);
    }
}

} // namespace
