/*
 * Turns the rules of the check into text for the tool's user: a list of all rules, as a table or
 * as JSON, and a long explanation of one rule. The list takes its words from Check alone, while
 * the long explanation joins Check's id, severity and meaning with an entry of the constant table
 * below, looked up by the rule's id text. Prose from the table is wrapped, and an example fragment
 * is first completed to a whole settings document and then shown line by line. The functions
 * return their text and print nothing, and they keep no state between calls, so they may be called
 * in any order.
 */
#include "RuleExplanations.h"

#include "JsonOutput.h"
#include "TextTable.h"
#include "platform/Utf8.h"

#include <cstring>
#include <iterator>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

// The explanations, by id; their order does not matter.
constexpr RuleExplanation Explanations[] = {
    {"unmatched-node-key",
     "A node-map key that is no boundary condition's \"GUID\" text, compared exactly, code unit by code unit, in the "
     "first \"Features_BC\" element.",
     "The network node of that key is not coupled: the 1D network runs with a boundary that the CFD project never "
     "receives, and nothing else fails.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n<Faces_Keys size=\"1\"> 11 "
     "</Faces_Keys>\n</BC>\n</Features_BC>\n",
     "{\"{aaaaaaaa-0000-4000-8000-000000000001}\": 12}", "", "",
     "Copy the key from the document as it is written there (`tandrel-xml bcs SETTINGS --template` writes every key in "
     "the document's own spelling), or give `--match-guids` to take a key that is the same GUID written otherwise."},
    {"no-features-bc", "A document without a \"Features_BC\" element.",
     "There are no boundary conditions to couple: the write refuses the project and writes no configuration file.",
     "<Name value=\"No boundary conditions\"/>\n", "", "", "",
     "Check that the settings file is the CFD project's own document, not another file of the project; export it again "
     "if it was cut."},
    {"no-bc-list", "A \"Features_BC\" element without a \"BC\" list.",
     "The write refuses the project: there is nothing that an averaging node could stand for.",
     "<Features_BC index=\"0\">\n<Name value=\"empty\"/>\n</Features_BC>\n", "", "", "",
     "Define the boundary conditions in the CFD project and export its settings again."},
    {"no-convergence-options", "A transient run of a document without a \"ConvergenceOptions\" element.",
     "The run's duration goes into \"ConvergenceOptions\" / \"MaxPhysTime\": without that element the write refuses "
     "the project.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n</BC>\n</Features_BC>\n",
     "", "0.01 3600", "",
     "Export the project's settings with its convergence options, or run it as a steady coupling (no "
     "`--time-step`/`--duration`)."},
    {"no-time-step-parameter",
     "A transient run, but no Excel parameter whose \"ExcelParameterType\" is exactly \"1077\"; near misses (\" "
     "1077\", \"01077\") are named.",
     "The time step of the run is not written anywhere: the CFD project keeps its own time step and drifts from the "
     "network's.",
     "<AmbientParameter index=\"0\">\n<ExcelParameterCollection index=\"0\">\n<ExcelParameter "
     "index=\"0\">\n<ExcelParameterType value=\" 1077\"/>\n<ExcelParameterValue "
     "value=\"0.005\"/>\n</ExcelParameter>\n</ExcelParameterCollection>\n</AmbientParameter>\n",
     "", "0.01 3600", "",
     "Give the project an Excel parameter of type 1077 (the time step) and export it again; a near miss must read "
     "exactly \"1077\"."},
    {"bad-transient-data", "A host's transient data whose time step or duration is not a finite number above 0.",
     "The configuration file would carry a time step or physical-time limit that the solver cannot run with (0, "
     "negative, NaN, infinity).",
     "<Name value=\"any document\"/>\n", "", "0 3600", "",
     "Pass the run's real time step and duration; the tool refuses such options itself, so this finding comes from a "
     "host's data."},
    {"bad-goal-guid", "A goal whose \"GUID\" text is no GUID.",
     "The host's goal-values call fails on it: no goal of the document gets an initial value.",
     "<AmbientParameter index=\"0\">\n<ExcelParameterCollection index=\"0\">\n<ExcelParameter "
     "index=\"0\">\n<ExcelParameterType value=\"1\"/>\n<ExcelParameterValue "
     "value=\"293.15\"/>\n</ExcelParameter>\n</ExcelParameterCollection>\n</AmbientParameter>\n<ConvergenceOptions "
     "index=\"0\">\n<GoalsInfo index=\"0\">\n<GoalInfo index=\"0\">\n<GUID value=\"not-a-guid\"/>\n<Parameter "
     "value=\"1\"/>\n</GoalInfo>\n</GoalsInfo>\n</ConvergenceOptions>\n",
     "", "", "", "Repair or remove the goal in the CFD project and export its settings again."},
    {"duplicate-goal-guid", "Two goals with one GUID text, or two texts that are one GUID written otherwise.",
     "With one text the host gets one value for both goals; with two spellings of one GUID the goal-values call fails.",
     "<ConvergenceOptions index=\"0\">\n<GoalsInfo index=\"0\">\n<GoalInfo index=\"0\">\n<GUID "
     "value=\"{11111111-2222-4333-8444-555555555555}\"/>\n<Parameter value=\"1\"/>\n</GoalInfo>\n<GoalInfo "
     "index=\"1\">\n<GUID value=\"{11111111-2222-4333-8444-555555555555}\"/>\n<Parameter "
     "value=\"2\"/>\n</GoalInfo>\n</GoalsInfo>\n</ConvergenceOptions>\n",
     "", "", "", "Give each goal its own GUID in the CFD project."},
    {"document-truncated", "A document that ends inside elements (or is empty).",
     "Everything the cut-off part held is missing from the configuration file: later boundary conditions, goals, the "
     "end of arrays.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n", "", "",
     "the document ends here", "Copy or export the settings file again whole; check the disk or transfer that cut it."},
    {"mismatched-end-tag", "An end tag that does not end the open element.",
     "It is read as a value named \"/...\", and every element after it stays inside the open one: boundary conditions "
     "move to places the write does not look.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n</Bc>\n</Features_BC>\n",
     "", "", "", "Correct the end tag's name (names are case-sensitive) where the document was edited by hand."},
    {"array-size-mismatch", "An array with fewer words than its size says.",
     "The reader takes the missing words from the text after it: its end tag and what follows are swallowed into the "
     "array.",
     "<Faces_Keys size=\"3\"> 21 </Faces_Keys>\n<Type value=\"Wall\"/>\n", "", "", "",
     "Make the size the number of words, or give the missing words."},
    {"output-path-holds-nul", "A host's output path that holds a NUL code unit.",
     "The file system would take only the part before the NUL: the write refuses the project rather than write another "
     "file.",
     "", "", "", "a host passes \"out\\u0000.xml\" as the output path; no document alone shows it",
     "Pass the output path without the NUL; the tool refuses such a path itself."},
    {"duplicate-bc-guid", "Two boundary conditions with one GUID text; an error when a node-map key names that text.",
     "A node map couples only the first of them: the second stays uncoupled without a word.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n</BC>\n<BC index=\"1\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n</BC>\n</Features_BC>\n",
     "", "", "",
     "Give each boundary condition its own GUID in the CFD project (copying a boundary condition often copies its "
     "GUID)."},
    {"goal-without-value", "A goal for which no ambient Excel parameter of its table gives a value.",
     "The goal starts at 0.0, which may be far from its real initial value and slow the coupled run's convergence.",
     "<AmbientParameter index=\"0\">\n<ExcelParameterCollection index=\"0\">\n<ExcelParameter "
     "index=\"0\">\n<ExcelParameterType value=\"999\"/>\n<ExcelParameterValue "
     "value=\"1\"/>\n</ExcelParameter>\n</ExcelParameterCollection>\n</AmbientParameter>\n<ConvergenceOptions "
     "index=\"0\">\n<GoalsInfo index=\"0\">\n<GoalInfo index=\"0\">\n<GUID "
     "value=\"{11111111-2222-4333-8444-555555555555}\"/>\n<Parameter "
     "value=\"1\"/>\n</GoalInfo>\n</GoalsInfo>\n</ConvergenceOptions>\n",
     "", "", "",
     "Give the project the ambient parameter that the goal's parameter reads from, or accept 0.0 knowingly."},
    {"goal-left-out", "A goal without a \"GUID\" or without an integer \"Parameter\".",
     "It is left out of the goal values: the host gets no initial value for it.",
     "<ConvergenceOptions index=\"0\">\n<GoalsInfo index=\"0\">\n<GoalInfo index=\"0\">\n<GUID "
     "value=\"{11111111-2222-4333-8444-555555555555}\"/>\n<Parameter "
     "value=\"pressure\"/>\n</GoalInfo>\n</GoalsInfo>\n</ConvergenceOptions>\n",
     "", "", "", "Repair the goal in the CFD project and export its settings again."},
    {"repeated-value", "A value given twice in one element.",
     "The last one is kept: the first is lost from the configuration file.",
     "<BC index=\"0\">\n<Name value=\"Inlet\"/>\n<Name value=\"Outlet\"/>\n</BC>\n", "", "", "",
     "Keep the one you mean; a document edited by hand or merged by a tool usually made the repeat."},
    {"repeated-array", "An array given twice in one element.",
     "Its words are joined into one array: faces or mesh words of both copies end up together.",
     "<Faces_Keys size=\"1\"> 11 </Faces_Keys>\n<Faces_Keys size=\"1\"> 12 </Faces_Keys>\n", "", "", "",
     "Keep one array with the words you mean."},
    {"repeated-index", "An index given twice in one list.",
     "The later element replaces the earlier: a whole boundary condition or goal disappears.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<Name value=\"Inlet\"/>\n</BC>\n<BC index=\"0\">\n<Name "
     "value=\"Outlet\"/>\n</BC>\n</Features_BC>\n",
     "", "", "", "Number the list's elements 0, 1, 2, … without repeats."},
    {"negative-index", "An element with a negative index.", "The element is dropped with everything in it.",
     "<Features_BC index=\"0\">\n<BC index=\"-1\">\n<Name value=\"Inlet\"/>\n</BC>\n</Features_BC>\n", "", "", "",
     "Give the element its place in the list (0 or above)."},
    {"not-well-formed-output",
     "A name or text that makes the configuration file ill-formed XML: \"<\", an \"&\" that starts no reference, a "
     "double quote in a value, a name that is no XML name.",
     "The file is written as the text says; an XML parser that reads it later stops at that point.",
     "<BC index=\"0\">\n<Name value=\"Inlet & outlet\"/>\n</BC>\n", "", "", "",
     "Write \"&amp;\" for \"&\" and avoid \"<\" and double quotes in names and values."},
    {"unexpected-header",
     "A first line that is not an XML declaration, or a second line that is not the \"<settings>\" start tag.",
     "The reader skips the first two lines unread: whatever they hold is lost.", "", "", "",
     "line 2) <Name value=\"lost\"/>", "Keep the two header lines as the CFD product writes them."},
    {"unknown-tag", "A tag that is none of the format's elements: a comment, a processing instruction.",
     "It is read as a value of that name and written back into the configuration file as one.",
     "<BC index=\"0\">\n<!-- inlet -->\n</BC>\n", "", "", "",
     "Remove comments and processing instructions from the settings text."},
    {"text-between-elements", "Text outside the elements.",
     "It is ignored: nothing of it reaches the configuration file.", "<BC index=\"0\">\nstray text\n</BC>\n", "", "",
     "", "Remove the text, or put it in a value where it belongs."},
    {"value-reads-back-differently",
     "A value that does not read back from the configuration file as it is: a NUL cuts it, a marker (index=\", "
     "size=\") or a quote makes the reader take it apart.",
     "A later read of the configuration file, or the CFD product reading it, sees another value or another element.",
     "", "", "",
     "a value holding a NUL code unit, as <Name value=\"In\\u0000let\"/> in a coupled boundary condition (a NUL cannot "
     "be shown here: tests/data/check/value-reads-back-differently.settings holds one)",
     "Change the value so that it holds no \"index=\", \"size=\" or NUL."},
    {"face-keys-dropped", "A word of a coupled boundary condition's face keys that is no integer.",
     "The averaging node keeps only the words before it: the faces after it are not averaged.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n<Faces_Keys size=\"3\"> 11 x 13 "
     "</Faces_Keys>\n</BC>\n</Features_BC>\n",
     "{\"{AAAAAAAA-0000-4000-8000-000000000001}\": 12}", "", "",
     "Repair the face keys in the CFD project and export its settings again."},
    {"no-ambient-parameters", "A document with goals but no \"AmbientParameter\" / \"ExcelParameterCollection\".",
     "The host gets no goal values at all, not even 0.0.",
     "<ConvergenceOptions index=\"0\">\n<GoalsInfo index=\"0\">\n<GoalInfo index=\"0\">\n<GUID "
     "value=\"{11111111-2222-4333-8444-555555555555}\"/>\n<Parameter "
     "value=\"1\"/>\n</GoalInfo>\n</GoalsInfo>\n</ConvergenceOptions>\n",
     "", "", "", "Give the project its ambient parameters if the goals need initial values."},
    {"index-gap", "A list without an element at some index.",
     "An empty node stands in its place in the configuration file.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<Name value=\"Inlet\"/>\n</BC>\n<BC index=\"2\">\n<Name "
     "value=\"Outlet\"/>\n</BC>\n</Features_BC>\n",
     "", "", "", "Usually nothing; renumber the list if the gap was not meant."},
    {"shared-node", "Two boundary conditions coupled to one network node.",
     "Both average into one node of the network: right for a split inlet, wrong when a node id was copied.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n</BC>\n<BC index=\"1\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000002}\"/>\n</BC>\n</Features_BC>\n",
     "{\"{AAAAAAAA-0000-4000-8000-000000000001}\": 12, \"{AAAAAAAA-0000-4000-8000-000000000002}\": 12}", "", "",
     "Nothing if it is meant; otherwise give each key its own node id."},
    {"already-configured",
     "A document that already holds \"TS_Averaging_Nodes\": it looks like a configuration file written before.",
     "The boundary conditions of its averaging nodes are no longer in the BC list, so a node map naming them matches "
     "nothing, and the write replaces those averaging nodes with its own: the earlier coupling is lost.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000002}\"/>\n</BC>\n</Features_BC>\n<TS_Averaging_Nodes "
     "index=\"0\">\n<TS_Averaging_Node index=\"0\">\n<Node_id value=\"12\"/>\n<Faces_Keys size=\"2\"> 11 12 "
     "</Faces_Keys>\n</TS_Averaging_Node>\n</TS_Averaging_Nodes>\n",
     "", "", "", "Write from the project's settings document, not from a configuration file written before."},
    {"output-collision",
     "A job whose project writes its output over a file the run needs or makes: an earlier project's output, the job "
     "file itself, or another project's settings file (paths compared as the files they name, through links).",
     "The run would lose that file: an earlier project's configuration file, the job, or a settings document replaced "
     "before its own project is read.",
     "", "", "",
     "a job: {\"projects\": [{\"settings\": \"a.settings\", \"output\": \"out.xml\"}, {\"settings\": \"b.settings\", "
     "\"output\": \"out.xml\"}]}; `check --job` says it, `batch` refuses the job",
     "Give every project an output of its own, apart from the job and every settings file."},
    {"output-replaces-settings", "A project whose output is its own settings file.",
     "The settings document is replaced by its configuration file: the next write from it finds \"TS_Averaging_Nodes\" "
     "and no coupled boundary conditions (already-configured).",
     "", "", "",
     "`tandrel-xml write pump.settings pump.settings`, or a job's project with one path for \"settings\" and "
     "\"output\"",
     "Write the configuration file beside the settings document, under a name of its own."},
    {"node-key-taken-as-guid",
     "With `--match-guids` (a job's \"matchGuids\", Python's match_guids=True), a node-map key that matches no "
     "\"GUID\" text exactly but is the same GUID as exactly one boundary condition's text, written otherwise (case, "
     "braces, hyphens): the key is taken as that text.",
     "The boundary condition is coupled as asked; the note says which key was read otherwise, since the host's own run "
     "matches keys exactly and would leave it uncoupled.",
     "<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID "
     "value=\"{AAAAAAAA-0000-4000-8000-000000000001}\"/>\n<Faces_Keys size=\"1\"> 11 "
     "</Faces_Keys>\n</BC>\n</Features_BC>\n",
     "{\"aaaaaaaa-0000-4000-8000-000000000001\": 12}", "", "checked with --match-guids",
     "Nothing for the tool; for the host's run, write the key as the document has it (`tandrel-xml bcs SETTINGS "
     "--template`)."},
};

// Text wrapped at 78 columns, each line indented by `indent`.
std::string Wrapped(const std::string& text, const std::string& indent)
{
    // Finished lines collect in `out`, each with its newline, while `line` is the one still being
    // filled. A line that is no longer than the indent holds no word yet; the tests below use this
    // in place of a flag.
    std::string out;
    std::string line = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        // Only a space parts words. A newline in the text would stay inside its word and be
        // counted as part of its length, so the table's prose is written without line breaks.
        std::size_t end = text.find(' ', at);
        // The last word has no space after it, so it ends where the text ends. The step past it
        // then sets `at` to size + 1, which ends the loop as well.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(at, end - at);
        // The 1 is the space that would join the word to the line. With 70 bytes on the line, a
        // word of 7 still fits (70 + 1 + 7 = 78) and one of 8 starts a new line (79). The first
        // test lets the first word of a line through whatever its length: a word too long for any
        // line stands alone and runs over, and no line is written with an indent and nothing else
        // before it. Sizes are bytes, so a character of several bytes, such as the "…" in one of
        // the fixes, counts as more than one column.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > 78) {
            out += line + "\n";
            line = indent;
        }
        // The indent already stands before the first word, so only later words get a joining
        // space. Two spaces in a row give an empty word between them; inside a line it still adds
        // its space, so the gap is kept there, but at the start of a line it adds nothing.
        line += (line.size() > indent.size() ? " " : "") + word;
        at = end + 1;
    }
    // The line being filled has not been put into `out` yet, so it is added here. An empty text
    // therefore gives one line that holds just the indent, not an empty string; callers that want
    // no line at all must test for empty text first, as FormatRuleExplanation does for the note.
    return out + line + "\n";
}

} // namespace

// Walks the table from its start and compares id texts, since the entries carry no enum value. The
// pointer leads into the constant table: it stays valid for the whole run and the caller must not
// free it. An id spelled differently in the table and in Check is not noticed by the compiler; the
// rule then simply has no entry and the result is null.
const RuleExplanation* ExplanationOf(Check::CheckRule rule) noexcept
{
    const char* id = Check::RuleId(rule);
    for (const RuleExplanation& explanation : Explanations) {
        // The contents are compared, not the pointers: the two ids are separate strings, and equal
        // text need not have one address. The match is exact, including case and hyphens. If two
        // entries had one id, the first would be taken.
        if (std::strcmp(explanation.Id, id) == 0) {
            return &explanation;
        }
    }
    // Null means that the table has no entry for the rule. Callers must test for it before they
    // read a field.
    return nullptr;
}

// Puts the two header lines before the entry's fragment and the end tag of the root element after
// it. The fragment must end with a newline of its own, as those in the table do, or the end tag
// would be joined to its last line. An entry without a fragment would give a document with an
// empty root, so FormatRuleExplanation asks for a document only where there is one.
std::string ExampleDocument(const RuleExplanation& explanation)
{
    // The header takes exactly two lines because the reader skips the first two unread (see
    // unexpected-header); with fewer, the start of the fragment would be lost. The two-line
    // fragment of repeated-array, for example, becomes a document of five lines: two of header,
    // two arrays and the end tag. The std::string around the first literal is needed, as two
    // character pointers cannot be added.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"example\" version =\"1\">\n") +
           explanation.Example + "</settings>\n";
}

// Both forms go through AllRules in its order, so they list the same rules in the same sequence.
// The JSON form also carries each rule's topic, which the table leaves out. Neither uses the
// explanations above, so a rule without an entry there is listed all the same.
std::string FormatRuleList(bool json)
{
    if (json) {
        std::string text = "{\"rules\": [";
        // Tells the first object from the later ones, so that the comma goes before an object and
        // none is left after the last. Two rules give [{...}, {...}], and no rules would give an
        // empty but valid array.
        bool first = true;
        for (const Check::CheckRule rule : AllRules()) {
            text += first ? "{" : ", {";
            first = false;
            // Works on `text` itself, so the order matters: the opening brace is added before the
            // members and the closing one after them. Anything added to `text` in between would
            // land inside the object.
            JsonMembers members(text);
            // The member names are what a program reading the JSON looks up, so renaming one
            // breaks such readers. The meaning is prose and is decoded from UTF-8 before it is
            // handed over, while the id, severity and topic go in as they are.
            members.Id("id", Check::RuleId(rule))
                .Id("severity", Check::SeverityName(Check::RuleSeverity(rule)))
                .Id("topic", Check::TopicName(Check::TopicOf(rule)))
                .Text("meaning", Utf8::Decode(Check::RuleMeaning(rule)));
            text += '}';
        }
        // Closes the array and the outer object. The newline makes the result a whole line of
        // output.
        return text + "]}\n";
    }
    TextTable table({"rule", "severity", "meaning"});
    for (const Check::CheckRule rule : AllRules()) {
        // The cells must stay in the order of the three headings given above; a new column needs
        // its heading and its cell added together.
        table.AddRow({Check::RuleId(rule), Check::SeverityName(Check::RuleSeverity(rule)), Check::RuleMeaning(rule)});
    }
    return table.Format("");
}

// Builds the explanation from top to bottom: a headline, what the rule finds, why it matters, the
// example with its node map and run, the note, and the remedy. The middle sections depend on which
// fields of the entry are empty. Those fields are tested by their first character, so an unused
// one must be an empty string and not a null pointer.
std::string FormatRuleExplanation(Check::CheckRule rule)
{
    // The headline comes from Check and not from the table, so it is there for a rule without an
    // entry too. It reads like `shared-node (SEVERITY): MEANING` and is not wrapped, however long
    // the meaning is.
    std::string text = std::string(Check::RuleId(rule)) + " (" + Check::SeverityName(Check::RuleSeverity(rule)) +
                       "): " + Check::RuleMeaning(rule) + "\n";
    const RuleExplanation* explanation = ExplanationOf(rule);
    // A rule without an entry is no error: the user gets the headline alone, which already says
    // what the rule means.
    if (explanation == nullptr) {
        return text;
    }
    text += "\nWhat it finds:\n" + Wrapped(explanation->Finds, "  ");
    text += "\nWhy it matters:\n" + Wrapped(explanation->Matters, "  ");
    // Some findings cannot be shown by a document, such as output-collision, which needs a job.
    // Their entries leave the example empty and describe the case in the note instead.
    if (*explanation->Example != '\0') {
        text += "\nA document that shows it:\n";
        const std::string document = ExampleDocument(*explanation);
        // Indents the document line by line without wrapping it, because a break at a space would
        // change the example the user sees. For "a\nbc\n" of 5 bytes, `at` goes 0, 2, 5 and the
        // loop ends. It relies on the final newline that ExampleDocument adds: without one, `find`
        // would return npos, `end + 1` would wrap round to 0 and the loop would start again
        // without end.
        for (std::size_t at = 0; at < document.size();) {
            const std::size_t end = document.find('\n', at);
            text += "  " + document.substr(at, end - at) + "\n";
            at = end + 1;
        }
        // The node map and the run belong to the example, so they are tested inside its block: an
        // entry that gave either of them without a document would not have it shown. They keep the
        // document's two-space indent and are not wrapped.
        if (*explanation->NodeMap != '\0') {
            text += "  node map: " + std::string(explanation->NodeMap) + "\n";
        }
        // The field holds both numbers in one string, in the order the label names them: "0.01
        // 3600" is a time step of 0.01 and a duration of 3600.
        if (*explanation->Run != '\0') {
            text += "  transient run: time step and duration " + std::string(explanation->Run) + "\n";
        }
    }
    // The note has two forms. After an example it is a remark on it, in parentheses and without a
    // heading: document-truncated gives "(the document ends here)". Without an example it takes
    // the example's place under a heading of its own, as for output-replaces-settings.
    if (*explanation->Note != '\0') {
        // The parentheses are added before the text is wrapped, so that they count towards the
        // line length and stay attached to the first and last word. Each choice needs its own
        // brackets, since + binds tighter than ?: and would otherwise become part of the condition
        // or of a branch.
        text += (*explanation->Example != '\0' ? "" : "\nWhere it shows:\n") +
                Wrapped(std::string(*explanation->Example != '\0' ? "(" : "") + explanation->Note +
                            (*explanation->Example != '\0' ? ")" : ""),
                        "  ");
    }
    // The remedy comes last and is printed for each rule that has an entry, without a test for
    // empty text. An entry must therefore always give one, or the heading would stand over a blank
    // line.
    text += "\nWhat to do:\n" + Wrapped(explanation->Fix, "  ");
    return text;
}

} // namespace TandrelTool
