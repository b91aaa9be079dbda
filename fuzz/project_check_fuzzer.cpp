// Arbitrary text through the pre-flight check, beside the write it speaks
// for; the input as ProjectInput.h reads it. Checks what must hold whatever
// the input:
// - the check ends normally, or with CKivoReadLimitError exactly when the
//   write does, and leaves LC_NUMERIC as it found it;
// - it agrees with the write: the same verdict, an averaging node in the
//   file for every boundary condition it plans to couple, and the same
//   findings when it rides along the write;
// - every finding names a known rule, its line lies within the text, and the
//   findings come by line.
#include "ProjectInput.h"
#include "platform/UnitScan.h"
#include <tandrelxml/check/ProjectCheck.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tessaly::CorvaneUtils;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;
using namespace Tessaly::CorvaneUtils::Check;
using namespace FuzzInput;

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "project_check_fuzzer: %s\n", what);
        std::abort();
    }
}

std::string Describe(const std::vector<CheckFinding>& findings)
{
    std::string out;
    for (const CheckFinding& finding : findings) {
        out += std::to_string(finding.Line) + RuleId(finding.Rule) + SeverityName(finding.Severity);
        out.append(finding.Path.begin(), finding.Path.end());
        out.append(finding.Message.begin(), finding.Message.end());
        out += '\n';
    }
    return out;
}

// The averaging nodes in a written configuration file.
std::size_t AveragingNodes(const std::filesystem::path& path)
{
    const std::string bytes = TestSupport::ReadFileBytes(path);
    std::size_t count = 0;
    for (std::size_t at = bytes.find("<Node_id value=\""); at != std::string::npos;
         at = bytes.find("<Node_id value=\"", at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A name other than "C", so every run shows the switch and the restore.
    std::setlocale(LC_NUMERIC, "C.utf8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::uint8_t chosen = data[1];
    const WideString text = DocumentText(data, size);

    auto nodeMap = std::make_shared<NativeNodeMap>();
    const std::vector<WideString> guids = GuidTexts(text);
    for (std::size_t i = 0; i < guids.size(); ++i) {
        if (chosen & (1u << (i % 8))) {
            nodeMap->emplace(guids[i], static_cast<unsigned short>(i % 3));
        } else if (flags & 0x40) {
            WideString other = guids[i];
            for (WideChar& c : other) {
                c = c >= u'A' && c <= u'Z' ? static_cast<WideChar>(c + 32) : c;
            }
            nodeMap->emplace(TANDREL_TEXT("{") + other + TANDREL_TEXT("}"), 9);
        }
    }
    if (flags & 0x80) {
        nodeMap->emplace(WideString(), 1);
    }
    std::shared_ptr<NativeTransientData> transient;
    if (flags & 1) {
        transient = std::make_shared<NativeTransientData>(
            NativeTransientData{Numbers[(flags >> 1) & 7], Numbers[(flags >> 4) & 3]});
    }

    const std::string localeBefore = std::setlocale(LC_NUMERIC, nullptr);
    std::vector<ProjectCheck> checks;
    bool checkLimited = false;
    try {
        checks = CheckProjects({Project(text, nodeMap, transient)});
    } catch (const CKivoReadLimitError&) {
        checkLimited = true;
    }
    Require(localeBefore == std::setlocale(LC_NUMERIC, nullptr), "the check left LC_NUMERIC changed");

    std::error_code ignored;
    std::filesystem::remove(OutputPath(), ignored);
    std::vector<ProjectCheck> alongside;
    ConfigurationResult result;
    bool writeLimited = false;
    try {
        result = WriteAndCheckProjects({Project(text, nodeMap, transient)}, alongside);
    } catch (const CKivoReadLimitError&) {
        writeLimited = true;
    }
    Require(checkLimited == writeLimited, "the check and the write differ on the reader's limits");
    if (checkLimited) {
        return 0;
    }
    Require(checks.size() == 1 && alongside.size() == 1, "not one check per project");
    const ProjectCheck& check = checks.front();
    Require(check.Plan.Status == result.Status ||
                (result.Status == ProjectStatus::CannotOpenOutput || result.Status == ProjectStatus::OutputIncomplete ||
                 result.Status == ProjectStatus::PathHoldsNul),
            "the check's verdict is not the write's");
    Require(Describe(alongside.front().Findings) == Describe(check.Findings),
            "the check along a write finds other things than the check alone");

    const std::size_t lines = UnitScan::Count(text.data(), text.data() + text.size(), u'\n') + 1;
    std::size_t previous = 0;
    for (const CheckFinding& finding : check.Findings) {
        CheckRule rule;
        Require(FindRule(RuleId(finding.Rule), rule) && rule == finding.Rule, "a finding of no known rule");
        Require(finding.Line <= lines, "a finding beyond the text's last line");
        Require(finding.Line >= previous, "findings out of line order");
        previous = finding.Line;
        Require(!finding.Message.empty(), "a finding without a message");
    }
    if (result.Succeeded()) {
        std::size_t coupled = 0;
        for (const PlannedBoundaryCondition& bc : check.Plan.BoundaryConditions) {
            coupled += bc.NodeId ? 1 : 0;
        }
        // A "Node_id" value of the document's own can stand in the file too.
        Require(AveragingNodes(OutputPath()) >= coupled, "fewer averaging nodes than the check planned");
    }
    return 0;
}
