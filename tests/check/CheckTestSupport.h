/*
 * Shared helpers turn short texts and fixture files into projects that the checker can run on
 * without a host application. A settings text goes through ProjectOf, which wraps it in an
 * in-memory stream, and Check runs that one project and hands back its result. FindFinding and
 * Describe then pick out or print the findings. The remaining functions locate test data and read
 * the node maps and run settings that belong to the fixtures.
 */
#pragma once

#include "platform/Utf8.h"
#include "support/TempFolder.h"
#include "support/TextReader.h"
#include <tandrelxml/check/ProjectCheck.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace CheckTest {

using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using namespace Tessaly::CorvaneUtils::Check;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

inline std::filesystem::path TestData()
{
    return TANDREL_TEST_DATA;
}

inline std::filesystem::path Fixtures()
{
    return TestData() / "check";
}

inline std::filesystem::path Examples()
{
    // Climbs two levels from the data folder: /r/tests/data gives /r/examples.
    return TestData().parent_path().parent_path() / "examples";
}

inline WideString ReadText(const std::filesystem::path& path)
{
    return Utf8::DecodeTextFile(TestSupport::ReadFileBytes(path));
}

inline std::string Narrow(const WideString& text)
{
    return Utf8::EncodeCodePoints(text);
}

// The node maps beside the fixtures are flat objects of GUID text -> id,
// one entry a line.
inline NativeNodeMap ReadNodeMap(const std::filesystem::path& path)
{
    NativeNodeMap map;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // For the line `"{A}": 12,` the outer quotes enclose the key {A}, and the last colon comes
        // after the closing quote. Lines without two quotes and a later colon, such as the braces
        // of the object, are skipped.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        const auto colon = line.rfind(':');
        if (open == std::string::npos || close == open || colon == std::string::npos || colon < close) {
            continue;
        }
        // std::stoi skips the blank before the number and stops at the trailing comma. A repeated
        // key takes its last value.
        map[Utf8::Decode(line.substr(open + 1, close - open - 1))] =
            static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
    }
    return map;
}

inline NativeNodeMap NodeMapOf(const std::string& fixture)
{
    const std::filesystem::path path = Fixtures() / (fixture + ".nodemap.json");
    // A fixture without a node map file simply has no coupled nodes.
    return std::filesystem::exists(path) ? ReadNodeMap(path) : NativeNodeMap();
}

// A fixture's run: steady, transient (0.01 s over 3600 s) or
// transient:STEP:DURATION.
inline std::optional<NativeTransientData> RunOf(const std::string& run)
{
    if (run == "steady") {
        return std::nullopt;
    }
    if (run == "transient") {
        return NativeTransientData{0.01, 3600.0};
    }
    // "transient:" has 10 characters, so the search starts at STEP. In "transient:0.5:20" it finds
    // the colon at 13, giving a step of 0.5 and a duration of 20.
    const auto second = run.find(':', 10);
    return NativeTransientData{std::stod(run.substr(10, second - 10)), std::stod(run.substr(second + 1))};
}

// A project that serves `text` (kept alive by the project) unit by unit.
inline std::shared_ptr<NativeCorvaneProject> ProjectOf(const WideString& text, NativeNodeMap nodeMap = {},
                                                       std::optional<NativeTransientData> transient = std::nullopt,
                                                       WideString output = TANDREL_TEXT(""))
{
    struct Owned final : Tessaly::CorvaneUtils::INativeStreamReader {
        explicit Owned(WideString t) : Text(std::move(t)), Reader(Text) {}
        bool EndOfStream() const override { return Reader.EndOfStream(); }
        WideChar ReadNext() const override { return Reader.ReadNext(); }
        // Must stay declared before Reader: members are initialised in declaration order, and
        // Reader is built from Text.
        WideString Text;
        TestSupport::TextReader Reader;
    };
    auto project = std::make_shared<NativeCorvaneProject>();
    project->XmlConfigPath = std::move(output);
    project->NodeMap = std::make_shared<NativeNodeMap>(std::move(nodeMap));
    project->ProjectConfig = std::make_shared<Owned>(text);
    // A steady run leaves the transient data unset.
    if (transient) {
        project->OptionalTransientData = std::make_shared<NativeTransientData>(*transient);
    }
    return project;
}

inline ProjectCheck Check(const WideString& text, NativeNodeMap nodeMap = {},
                          std::optional<NativeTransientData> transient = std::nullopt)
{
    std::vector<ProjectCheck> checks = CheckProjects({ProjectOf(text, std::move(nodeMap), transient)});
    EXPECT_EQ(checks.size(), 1u);
    // EXPECT_EQ does not end the test, so an empty list needs this fallback before front() may be
    // called.
    return checks.empty() ? ProjectCheck() : std::move(checks.front());
}

// One finding a line, "LINE: severity: rule [PATH]: message", for messages
// of failed expectations.
inline std::string Describe(const std::vector<CheckFinding>& findings)
{
    std::ostringstream out;
    for (const CheckFinding& finding : findings) {
        out << finding.Line << ": " << SeverityName(finding.Severity) << ": " << RuleId(finding.Rule) << " ["
            << Narrow(finding.Path) << "]: " << Narrow(finding.Message) << "\n";
    }
    return out.str();
}

// Returns the first match or nullptr. The pointer leads into check.Findings, so the check must
// outlive it and must not be a temporary.
inline const CheckFinding* FindFinding(const ProjectCheck& check, CheckRule rule)
{
    for (const CheckFinding& finding : check.Findings) {
        if (finding.Rule == rule) {
            return &finding;
        }
    }
    return nullptr;
}

// A settings text: the two header lines, then `body`, then the end tag.
inline WideString Document(const std::string& body)
{
    return Utf8::Decode("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"regression test\" "
                        "version =\"1\">\n" +
                        body + "</settings>\n");
}

} // namespace CheckTest
