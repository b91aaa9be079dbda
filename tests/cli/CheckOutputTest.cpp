#include "CheckOutput.h"
#include "TextTable.h"

#include <gtest/gtest.h>

namespace {

namespace Check = Tessaly::CorvaneUtils::Check;
using TandrelTool::FormatFindingLine;
using TandrelTool::PathText;
using TandrelTool::TextTable;

TEST(CheckOutputTest, AFindingIsOneLineLikeACompilersDiagnostic)
{
    Check::CheckFinding finding;
    finding.Rule = Check::CheckRule::RepeatedValue;
    finding.Severity = Check::CheckSeverity::Warning;
    finding.Line = 36;
    finding.Path = TANDREL_TEXT("Features_BC[0]/BC[1]/Name");
    finding.Message = TANDREL_TEXT("\"Name\" is given again");
    EXPECT_EQ("a.settings:36: warning: repeated-value: \"Name\" is given again [Features_BC[0]/BC[1]/Name]\n",
              FormatFindingLine("a.settings", finding));

    // No line, the document as a whole; a control character in a name (or
    // the settings path) cannot break the line.
    finding.Line = 0;
    // An empty path drops the bracketed suffix; the tab and the newline below each become one
    // space.
    finding.Path.clear();
    finding.Message = TANDREL_TEXT("W\u00E4rme\ntwo");
    EXPECT_EQ("dir x/a.settings: warning: repeated-value: W\xC3\xA4rme two\n",
              FormatFindingLine("dir\tx/a.settings", finding));
}

TEST(CheckOutputTest, APathThatIsNotUtf8KeepsEveryByte)
{
    // A byte that is not valid UTF-8 becomes 0xDC00 plus its value, so 0xFF gives U+DCFF. The
    // literals are split there because "b" would be read as another hex digit.
    const struct {
        std::string Bytes;
        WideString Text;
    } cases[] = {
        {"plain/a.settings", TANDREL_TEXT("plain/a.settings")},
        {"W\xC3\xA4rme", TANDREL_TEXT("W\u00E4rme")},
        {"a\xFF"
         "b",
         TANDREL_TEXT("a\xDCFF") TANDREL_TEXT("b")},
        {"\xC3\xA4\xC3", TANDREL_TEXT("\u00E4\xDCC3")},
        {"\x80\x80", TANDREL_TEXT("\xDC80\xDC80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(c.Text, PathText(c.Bytes));
    }
}

TEST(CheckOutputTest, TableColumnsLineUpByCodePoints)
{
    TextTable table({"BC", "Name", "line"});
    table.AddRow({"0", "W\xC3\xA4rme", "12"});
    // A short row ends at its last cell, without trailing spaces. "Wärme" is six bytes but pads as
    // five.
    table.AddRow({"10", "x"});
    EXPECT_EQ("  BC  Name   line\n"
              "  0   W\xC3\xA4rme  12\n"
              "  10  x\n",
              table.Format("  "));
}

TEST(CheckOutputTest, DisplayTextIsUtf8WithControlsBlanked)
{
    const struct {
        WideString Text;
        std::string Shown;
        std::size_t Width; // in code points, as a table lines it up
    } cases[] = {
        {TANDREL_TEXT(""), "", 0},
        {TANDREL_TEXT("{2C4E-6A80}"), "{2C4E-6A80}", 11},
        {TANDREL_TEXT("a\tb\x7F\x01\n~"), "a b   ~", 7},
        {TANDREL_TEXT("\x1F W\u00E4rme\r"), "  W\xC3\xA4rme ", 8},
        {TANDREL_TEXT("x\xD83D") TANDREL_TEXT("\xDE00\ty"), "x\xF0\x9F\x98\x80 y", 4},
        // Past a block of eight units, the last one beyond ASCII or a control.
        {TANDREL_TEXT("abcdefghijklmnopqrs\u00E4"), "abcdefghijklmnopqrs\xC3\xA4", 20},
        {TANDREL_TEXT("abcdefghijklmnopqrs\x7F"), "abcdefghijklmnopqrs ", 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TandrelTool::DisplayText(c.Text), c.Shown) << c.Shown;
        std::string line = "> ";
        EXPECT_EQ(TandrelTool::AppendDisplayText(line, c.Text), c.Width) << c.Shown;
        EXPECT_EQ(line, "> " + c.Shown) << c.Shown;
    }
}

// The cells of a boundary condition's row, each made on its own as a
// person would read them: what the row made in the table's text must show.
std::vector<std::string> CellsOf(const Check::PlannedBoundaryCondition& bc, bool withNodeId)
{
    const auto optional = [](const std::optional<WideString>& text) {
        return text ? TandrelTool::DisplayText(*text) : std::string("-");
    };
    std::vector<std::string> cells{std::to_string(bc.Index), TandrelTool::DisplayText(bc.Guid), optional(bc.Name),
                                   optional(bc.Type), std::to_string(bc.FaceCount)};
    if (withNodeId) {
        cells.push_back(bc.NodeId ? std::to_string(*bc.NodeId) : "-");
    }
    cells.push_back(bc.Line == 0 ? "-" : std::to_string(bc.Line));
    return cells;
}

TEST(CheckOutputTest, ARowMadeCellByCellIsTheRowOfItsCells)
{
    Check::PlannedBoundaryCondition plain;
    plain.Index = 0;
    plain.Guid = TANDREL_TEXT("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}");
    Check::PlannedBoundaryCondition named = plain;
    named.Index = 1234567;
    named.Line = 90;
    named.Name = TANDREL_TEXT("W\u00E4rme\t1");
    named.Type = TANDREL_TEXT("");
    named.FaceCount = 18446744073709551615u;
    named.NodeId = 0;
    Check::PlannedBoundaryCondition odd = named;
    odd.Guid = TANDREL_TEXT("a\x7F") TANDREL_TEXT("\xD83D") TANDREL_TEXT("b\x01");
    odd.NodeId = 65535;
    odd.Line = 0;
    for (const bool withNodeId : {false, true}) {
        TextTable byCells(TandrelTool::BoundaryConditionHeadings(withNodeId));
        TextTable byRows(TandrelTool::BoundaryConditionHeadings(withNodeId));
        for (const auto* bc : {&plain, &named, &odd}) {
            TandrelTool::AddBoundaryConditionRow(byCells, *bc, withNodeId);
            byRows.AddRow(CellsOf(*bc, withNodeId));
        }
        EXPECT_EQ(byCells.Format("  "), byRows.Format("  ")) << withNodeId;
    }
    // Cells beyond the headings are dropped, a short row filled.
    TextTable table({"a", "b"});
    table.StartRow();
    table.AddCell("1");
    table.AddCell("2");
    table.AddCell("3");
    table.StartRow();
    table.StartRow();
    table.AddCell("x");
    EXPECT_EQ("a  b\n1  2\n\nx\n", table.Format(""));
    EXPECT_TRUE(TextTable({"a"}).Empty());
    // Appended to a text, a blank row's trailing blanks are cut back to the
    // table's start, never into the text before it.
    std::string lines = "head  ";
    TextTable blank({"", ""});
    blank.AddRow({"", "x"});
    blank.AppendTo(lines, "");
    EXPECT_EQ("head  \n  x\n", lines);
}

} // namespace
