/*
 * Checks CreateAveragingNodes, the step that takes boundary conditions out of the "BC" list of
 * "Features_BC" when their GUID is a key of the node map, and puts a node with the mapped id and
 * three arrays into "TS_Averaging_Nodes". The small builders at the top compose documents as text.
 * Adjust reads such a text into a tree, runs the step and writes the tree back, while Expected
 * sends the hoped-for text through the same reader and writer, so the two can be compared as
 * strings. The last test runs the step on generated documents against a plain copying version of
 * the same algorithm kept in this file.
 */
#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"

#include <algorithm>
#include <random>
#include <utility>

using namespace ConfigTest;
using namespace TestSupport;

namespace {

// Indexed elements of one name, one per body.
WideString List(const WideString& name, const std::vector<WideString>& bodies)
{
    // The index is the position in `bodies`, counted from 0. No bodies give an empty text, so the
    // name does not appear at all; one empty body gives an element with nothing in it. A body has
    // to end its own last line, since the closing tag is put straight after it.
    WideString text;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        text += TANDREL_TEXT("<") + name + TANDREL_TEXT(" index=\"") + W(std::to_string(i)) + TANDREL_TEXT("\">\n") +
                bodies[i] + TANDREL_TEXT("</") + name + TANDREL_TEXT(">\n");
    }
    return text;
}

// The content of one "BC" element, without the element's own tags: those and the index come from
// List. `rest` follows the GUID and must be complete lines.
WideString Bc(const WideString& guid, const WideString& rest = TANDREL_TEXT(""))
{
    return TANDREL_TEXT("<GUID value=\"") + guid + TANDREL_TEXT("\"/>\n") + rest;
}

// One "Features_BC" element, index 0, holding the whole "BC" list. The boundary conditions are
// numbered anew from 0, so an expected text built from the remaining ones has the indices closed
// up.
WideString Features(const std::vector<WideString>& bcs)
{
    return List(TANDREL_TEXT("Features_BC"), {List(TANDREL_TEXT("BC"), bcs)});
}

// Mirrors Features for the result: a single container at index 0 with the averaging nodes numbered
// in the order given.
WideString Averaging(const std::vector<WideString>& nodes)
{
    return List(TANDREL_TEXT("TS_Averaging_Nodes"), {List(TANDREL_TEXT("TS_Averaging_Node"), nodes)});
}

// `arrays` should hold all three arrays, as the step writes each of them even where the boundary
// condition had none; NoArrays is the text for that case.
WideString AveragingNode(const WideString& id, const WideString& arrays = TANDREL_TEXT(""))
{
    return TANDREL_TEXT("<Node_id value=\"") + id + TANDREL_TEXT("\"/>\n") + arrays;
}

// What an averaging node holds when its boundary condition had none of the three arrays: they are
// written with size 0, not left out.
const WideString NoArrays =
    TANDREL_TEXT("<BodiesIDs size=\"0\"> </BodiesIDs>\n<Excluded_Faces_Keys size=\"0\"> </Excluded_Faces_Keys>\n")
        TANDREL_TEXT("<Faces_Keys size=\"0\"> </Faces_Keys>\n");

// Runs the step on a document body; the written tree shows every change.
std::pair<ProjectStatus, WideString> Adjust(const WideString& body, const NativeNodeMap& nodeMap)
{
    // The step changes the tree in place, so each call reads a fresh one and no case sees the
    // changes of another.
    CKivoProjectSettings tree = ReadBody(body);
    const ProjectStatus status = CreateAveragingNodes(tree, nodeMap);
    return {status, WriteText(tree)};
}

// Reading and writing the expected text as well keeps differences of mere layout between the
// handwritten text and the writer's out of the comparison.
WideString Expected(const WideString& body)
{
    return WriteText(ReadBody(body));
}

} // namespace

TEST(AveragingNodes, MatchedBoundaryConditionBecomesAveragingNode)
{
    // The same text is used for input and result. "007" and "x" in BodiesIDs must therefore come
    // through as they are: body ids are text, while the two key arrays are read as integers.
    const WideString arrays = TANDREL_TEXT("<BodiesIDs size=\"3\"> b1 007 x </BodiesIDs>\n")
        TANDREL_TEXT("<Excluded_Faces_Keys size=\"1\"> 3 </Excluded_Faces_Keys>\n")
            TANDREL_TEXT("<Faces_Keys size=\"2\"> 1 2 </Faces_Keys>\n");
    // "Type" and the "Face" list are there to be dropped: the expected node holds only its id and
    // the three arrays.
    const WideString g1 = Bc(TANDREL_TEXT("g1"), TANDREL_TEXT("<Type value=\"Inlet\"/>\n") + arrays +
                                                     List(TANDREL_TEXT("Face"), {TANDREL_TEXT("<a value=\"1\"/>\n")}));
    // Only the middle one of three is matched, so "g2" has to move from index 2 to index 1 in the
    // list that stays.
    const auto [status, written] =
        Adjust(Features({Bc(TANDREL_TEXT("g0")), g1, Bc(TANDREL_TEXT("g2"))}), {{TANDREL_TEXT("g1"), 12}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written), Narrow(Expected(Features({Bc(TANDREL_TEXT("g0")), Bc(TANDREL_TEXT("g2"))}) +
                                               Averaging({AveragingNode(TANDREL_TEXT("12"), arrays)}))));
}

TEST(AveragingNodes, EmptyNodeMapAddsAnEmptyContainer)
{
    // With nothing to match, the boundary conditions stay as they are, yet the container is still
    // added, without any "TS_Averaging_Node" in it.
    const WideString features = Features({Bc(TANDREL_TEXT("g0")), Bc(TANDREL_TEXT("g1"))});
    const auto [status, written] = Adjust(features, {});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(features + TANDREL_TEXT("<TS_Averaging_Nodes index=\"0\">\n</TS_Averaging_Nodes>\n"))));
}

TEST(AveragingNodes, AllMatchedLeavesFeaturesWithoutBoundaryConditions)
{
    // Once its last boundary condition is gone, the "Features_BC" element itself remains, with no
    // "BC" element inside.
    const auto [status, written] = Adjust(Features({Bc(TANDREL_TEXT("g0")), Bc(TANDREL_TEXT("g1"))}),
                                          {{TANDREL_TEXT("g0"), 1}, {TANDREL_TEXT("g1"), 2}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written), Narrow(Expected(TANDREL_TEXT("<Features_BC index=\"0\">\n</Features_BC>\n") +
                                               Averaging({AveragingNode(TANDREL_TEXT("1"), NoArrays),
                                                          AveragingNode(TANDREL_TEXT("2"), NoArrays)}))));
}

// A boundary condition with nothing in it (no GUID, no arrays) has empty
// maps, whose storage is null: it is passed over, and the ones around it
// are still matched.
TEST(AveragingNodes, AnEmptyBoundaryConditionIsPassedOver)
{
    // The empty ones stand between the matched ones and at the end, so the search has to get past
    // one to reach "g1", and both must be left over as "BC" 0 and 1.
    const WideString features =
        Features({Bc(TANDREL_TEXT("g0")), TANDREL_TEXT(""), Bc(TANDREL_TEXT("g1")), TANDREL_TEXT("")});
    const auto [status, written] = Adjust(features, {{TANDREL_TEXT("g0"), 1}, {TANDREL_TEXT("g1"), 2}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written), Narrow(Expected(Features({TANDREL_TEXT(""), TANDREL_TEXT("")}) +
                                               Averaging({AveragingNode(TANDREL_TEXT("1"), NoArrays),
                                                          AveragingNode(TANDREL_TEXT("2"), NoArrays)}))));
}

// The verdict of a run that writes nothing is the step's own status, for
// every shape the step refuses or takes.
TEST(AveragingNodes, TheVerdictAloneIsTheStatusTheStepGives)
{
    // Among the refused shapes is a "Features_BC" list whose element 0 is empty while element 1
    // has a "BC" list: only element 0 counts. The last body is one the step accepts.
    const WideString bodies[] = {
        TANDREL_TEXT(""),
        TANDREL_TEXT("<Features_BC index=\"0\">\n</Features_BC>\n"),
        TANDREL_TEXT("<Features_BC index=\"0\">\n<Other value=\"1\"/>\n</Features_BC>\n"),
        List(TANDREL_TEXT("Features_BC"), {TANDREL_TEXT(""), List(TANDREL_TEXT("BC"), {Bc(TANDREL_TEXT("g0"))})}),
        Features({}),
        Features({Bc(TANDREL_TEXT("g0")), Bc(TANDREL_TEXT("g1"))}),
    };
    for (const WideString& body : bodies) {
        SCOPED_TRACE(Narrow(body));
        const CKivoProjectSettings tree = ReadBody(body);
        // Adjust reads the body again for itself, so the verdict is taken from a tree the step has
        // not touched.
        EXPECT_EQ(AveragingNodesVerdict(tree), Adjust(body, {{TANDREL_TEXT("g0"), 1}}).first);
    }
}

TEST(AveragingNodes, KeysMatchTheGuidTextExactly)
{
    struct Case {
        WideString guid; // empty: the boundary condition has no "GUID"
        WideString key;
        bool matches;
    };
    // The key must equal the GUID unit for unit: other case, added braces, a trailing space or
    // missing hyphens all prevent a match. An empty key matches a boundary condition that has no
    // GUID. The last GUID is given with its length, 4, because a string built from the bare
    // literal would end at the NUL.
    const Case cases[] = {
        {TANDREL_TEXT("ab-CD"), TANDREL_TEXT("ab-CD"), true},
        {TANDREL_TEXT("ab-CD"), TANDREL_TEXT("AB-CD"), false},
        {TANDREL_TEXT("ab-CD"), TANDREL_TEXT("{ab-CD}"), false},
        {TANDREL_TEXT("ab-CD"), TANDREL_TEXT("ab-CD "), false},
        {TANDREL_TEXT("ab-CD"), TANDREL_TEXT("abCD"), false},
        {TANDREL_TEXT(""), TANDREL_TEXT(""), true},
        {WideString(TANDREL_TEXT("g1\0x"), 4), TANDREL_TEXT("g1"), true}, // the GUID counts up to its first NUL
    };
    for (const Case& c : cases) {
        const WideString bc = c.guid.empty() ? TANDREL_TEXT("<Type value=\"Wall\"/>\n") : Bc(c.guid);
        const auto [status, written] = Adjust(Features({bc}), {{c.key, 4}});
        EXPECT_EQ(status, ProjectStatus::Written);
        // The input has no "Node_id", so finding one with the mapped id 4 proves that an averaging
        // node was made.
        const bool matched = written.find(TANDREL_TEXT("<Node_id value=\"4\"/>")) != WideString::npos;
        EXPECT_EQ(matched, c.matches) << Narrow(c.guid) << " / " << Narrow(c.key);
    }
}

TEST(AveragingNodes, OnlyTheFirstOfTwoEqualGuidsIsMatched)
{
    // The two differ only in their face key, which tells them apart in the result: key 1 must
    // arrive in the averaging node and key 2 must stay in the "BC" list. One map entry takes one
    // boundary condition.
    const WideString first = Bc(TANDREL_TEXT("g"), TANDREL_TEXT("<Faces_Keys size=\"1\"> 1 </Faces_Keys>\n"));
    const WideString second = Bc(TANDREL_TEXT("g"), TANDREL_TEXT("<Faces_Keys size=\"1\"> 2 </Faces_Keys>\n"));
    const auto [status, written] = Adjust(Features({first, second}), {{TANDREL_TEXT("g"), 9}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(
                  Features({second}) +
                  Averaging({AveragingNode(TANDREL_TEXT("9"),
                                           TANDREL_TEXT("<BodiesIDs size=\"0\"> </BodiesIDs>\n")
                                               TANDREL_TEXT("<Excluded_Faces_Keys size=\"0\"> </Excluded_Faces_Keys>\n")
                                                   TANDREL_TEXT("<Faces_Keys size=\"1\"> 1 </Faces_Keys>\n"))}))));
}

TEST(AveragingNodes, FaceKeysAreCopiedAsIntegersUpToTheFirstThatIsNot)
{
    struct Case {
        const WideChar* words;
        const WideChar* expected;
    };
    // A word that is no 32-bit integer ends the array, and the good words after it are lost too:
    // "1 2.5 3" gives just 1. Signs and leading zeros are accepted but not kept, so "5 007 +8"
    // gives 5 7 8. The limits are tried on both sides: 2147483647 is taken and 2147483648 ends the
    // array. If the first word already fails, the array is empty.
    const Case cases[] = {
        {TANDREL_TEXT("5 007 +8"), TANDREL_TEXT("5 7 8")},
        {TANDREL_TEXT("1 2.5 3"), TANDREL_TEXT("1")},
        {TANDREL_TEXT("3 x 4"), TANDREL_TEXT("3")},
        {TANDREL_TEXT("-2147483648 2147483647 2147483648"), TANDREL_TEXT("-2147483648 2147483647")},
        {TANDREL_TEXT("-2147483649"), TANDREL_TEXT("")},
        {TANDREL_TEXT("0 -0 +0 00 -007"), TANDREL_TEXT("0 0 0 0 -7")},
        {TANDREL_TEXT("1999999999 9999999999"), TANDREL_TEXT("1999999999")},
        {TANDREL_TEXT(""), TANDREL_TEXT("")},
    };
    for (const Case& c : cases) {
        // Builds the rest of an array element from its size on. The size is the number of spaces
        // plus one, so words must be separated by exactly one space: "5 7 8" has two, which gives
        // size 3. An empty text gives size 0 and a single space as content.
        const auto words = [](const WideString& text) {
            const std::size_t n = text.empty() ? 0 : std::count(text.begin(), text.end(), u' ') + 1;
            return TANDREL_TEXT("size=\"") + W(std::to_string(n)) + TANDREL_TEXT("\"> ") + text +
                   (text.empty() ? TANDREL_TEXT("") : TANDREL_TEXT(" "));
        };
        // The same words go into both key arrays, so each case checks the conversion twice.
        // "BodiesIDs" is left out and must come back with size 0.
        const WideString bc =
            Bc(TANDREL_TEXT("g"), TANDREL_TEXT("<Faces_Keys ") + words(c.words) + TANDREL_TEXT("</Faces_Keys>\n") +
                                      TANDREL_TEXT("<Excluded_Faces_Keys ") + words(c.words) +
                                      TANDREL_TEXT("</Excluded_Faces_Keys>\n"));
        const auto [status, written] = Adjust(Features({bc}), {{TANDREL_TEXT("g"), 1}});
        EXPECT_EQ(status, ProjectStatus::Written);
        const WideString node = TANDREL_TEXT("<BodiesIDs size=\"0\"> </BodiesIDs>\n<Excluded_Faces_Keys ") +
                                words(c.expected) + TANDREL_TEXT("</Excluded_Faces_Keys>\n<Faces_Keys ") +
                                words(c.expected) + TANDREL_TEXT("</Faces_Keys>\n");
        EXPECT_EQ(Narrow(written), Narrow(Expected(TANDREL_TEXT("<Features_BC index=\"0\">\n</Features_BC>\n") +
                                                   Averaging({AveragingNode(TANDREL_TEXT("1"), node)}))))
            << Narrow(c.words);
    }
}

TEST(AveragingNodes, NodeIdIsPlainDecimal)
{
    // Both ends of the unsigned short range are tried; 65535 would turn into -1 if the id passed
    // through a signed 16-bit type. Only the first pair names its type, from which the type of the
    // whole list is deduced.
    for (const auto& [id, text] : {std::pair<unsigned short, const WideChar*>{0, TANDREL_TEXT("0")},
                                   {65535, TANDREL_TEXT("65535")},
                                   {7, TANDREL_TEXT("7")}}) {
        const auto [status, written] = Adjust(Features({Bc(TANDREL_TEXT("g"))}), {{TANDREL_TEXT("g"), id}});
        EXPECT_EQ(status, ProjectStatus::Written);
        EXPECT_NE(written.find(TANDREL_TEXT("<Node_id value=\"") + WideString(text) + TANDREL_TEXT("\"/>")),
                  WideString::npos)
            << id;
    }
}

TEST(AveragingNodes, AveragingNodesFollowTheDocumentOrder)
{
    // Whatever order the hash map has, the averaging nodes come in the order
    // of their boundary conditions.
    const WideString features =
        Features({Bc(TANDREL_TEXT("g3")), Bc(TANDREL_TEXT("x")), Bc(TANDREL_TEXT("g1")), Bc(TANDREL_TEXT("g2"))});
    // The document has g3, x, g1, g2, so the ids must come as 3, 1, 2. "x" is not in the map and
    // stays behind as the only boundary condition.
    const WideString expected =
        Expected(Features({Bc(TANDREL_TEXT("x"))}) +
                 Averaging({AveragingNode(TANDREL_TEXT("3"), NoArrays), AveragingNode(TANDREL_TEXT("1"), NoArrays),
                            AveragingNode(TANDREL_TEXT("2"), NoArrays)}));
    // "absent" names no boundary condition; such an entry produces no node and does not change the
    // status.
    NativeNodeMap forward{
        {TANDREL_TEXT("g1"), 1}, {TANDREL_TEXT("g2"), 2}, {TANDREL_TEXT("g3"), 3}, {TANDREL_TEXT("absent"), 4}};
    NativeNodeMap backward;
    // More buckets and the reverse order of insertion make it likely that this map is iterated
    // differently from `forward`, though both hold the same entries.
    backward.rehash(64);
    for (const auto* key : {TANDREL_TEXT("absent"), TANDREL_TEXT("g3"), TANDREL_TEXT("g2"), TANDREL_TEXT("g1")}) {
        backward.emplace(key, forward.at(key));
    }
    for (const NativeNodeMap* map : {&forward, &backward}) {
        const auto [status, written] = Adjust(features, *map);
        EXPECT_EQ(status, ProjectStatus::Written);
        EXPECT_EQ(Narrow(written), Narrow(expected));
    }
}

TEST(AveragingNodes, ReplacesOnlyElementZeroOfExistingLists)
{
    // Both lists have a second element, and "g" occurs in both "Features_BC" elements. This shows
    // that the step works on element 0 of each list and leaves its neighbours alone.
    const WideString body = Features({Bc(TANDREL_TEXT("g"))}) +
                            List(TANDREL_TEXT("TS_Averaging_Nodes"),
                                 {TANDREL_TEXT("<Old value=\"0\"/>\n"), TANDREL_TEXT("<Old value=\"1\"/>\n")}) +
                            TANDREL_TEXT("<Features_BC index=\"1\">\n") +
                            List(TANDREL_TEXT("BC"), {Bc(TANDREL_TEXT("g"))}) + TANDREL_TEXT("</Features_BC>\n");
    // "Old" 0 has to disappear, since the new container replaces element 0 as a whole and is not
    // merged into it; "Old" 1 has to stay.
    const auto [status, written] = Adjust(body, {{TANDREL_TEXT("g"), 5}});
    EXPECT_EQ(status, ProjectStatus::Written);
    // Element 1 of "Features_BC" is never examined: its "g" stays.
    EXPECT_EQ(
        Narrow(written),
        Narrow(Expected(TANDREL_TEXT("<Features_BC index=\"0\">\n</Features_BC>\n<Features_BC index=\"1\">\n") +
                        List(TANDREL_TEXT("BC"), {Bc(TANDREL_TEXT("g"))}) + TANDREL_TEXT("</Features_BC>\n") +
                        TANDREL_TEXT("<TS_Averaging_Nodes index=\"0\">\n") +
                        List(TANDREL_TEXT("TS_Averaging_Node"), {AveragingNode(TANDREL_TEXT("5"), NoArrays)}) +
                        TANDREL_TEXT("</TS_Averaging_Nodes>\n<TS_Averaging_Nodes index=\"1\">\n<Old value=\"1\"/>\n")
                            TANDREL_TEXT("</TS_Averaging_Nodes>\n"))));
}

TEST(AveragingNodes, MissingFeaturesOrBoundaryConditionsLeaveTheTreeUnchanged)
{
    // List writes nothing for an empty vector, so a "Features_BC" list without elements cannot be
    // made from text here and is set on the tree directly.
    CKivoProjectSettings emptyFeatures = ReadBody(TANDREL_TEXT("<a value=\"1\"/>\n"));
    emptyFeatures.SetChildren(TANDREL_TEXT("Features_BC"), std::vector<CKivoProjectSettings>());
    // The last case has near misses only, "BCs" as a value and "bc" as a list, so the name "BC"
    // must match in full and in case. A missing "Features_BC" and a missing "BC" list have
    // different statuses.
    const std::pair<CKivoProjectSettings, ProjectStatus> cases[] = {
        {ReadBody(TANDREL_TEXT("")), ProjectStatus::NoFeaturesBC},
        {ReadBody(List(TANDREL_TEXT("Other"), {Bc(TANDREL_TEXT("g"))})), ProjectStatus::NoFeaturesBC},
        {emptyFeatures, ProjectStatus::NoFeaturesBC},
        {ReadBody(List(TANDREL_TEXT("Features_BC"),
                       {TANDREL_TEXT("<BCs value=\"0\"/>\n") + List(TANDREL_TEXT("bc"), {Bc(TANDREL_TEXT("g"))})})),
         ProjectStatus::NoBCList},
    };
    for (const auto& [tree, expected] : cases) {
        // The step gets a copy, and the original serves as the measure afterwards. A refusal must
        // not even leave an empty "TS_Averaging_Nodes" behind.
        CKivoProjectSettings adjusted = tree;
        EXPECT_EQ(CreateAveragingNodes(adjusted, {{TANDREL_TEXT("g"), 1}}), expected) << Narrow(WriteText(tree));
        EXPECT_EQ(adjusted, tree);
    }
}

namespace {

// The copying algorithm the moving one must agree with: for each map entry
// the first boundary condition with its GUID text leaves the copied list;
// then the averaging nodes are put in the boundary conditions' order.
CKivoProjectSettings ReferenceAveragingNode(const CKivoProjectSettings& bc, unsigned short id)
{
    CKivoProjectSettings node;
    node.SetValue(TANDREL_TEXT("Node_id"), static_cast<int>(id));
    // `keys` is new for each name, so nothing of one array can leak into the next. The result of
    // GetArray is not looked at: what it put into `keys` is stored, which makes a missing array an
    // empty one.
    for (const WideChar* name : {TANDREL_TEXT("Excluded_Faces_Keys"), TANDREL_TEXT("Faces_Keys")}) {
        std::vector<std::int32_t> keys;
        bc.GetArray(name, keys);
        node.SetArray(name, keys);
    }
    // Read as strings, unlike the keys, so that ids such as "007" keep their spelling.
    std::vector<CKivoString> bodies;
    bc.GetArray(TANDREL_TEXT("BodiesIDs"), bodies);
    node.SetArray(TANDREL_TEXT("BodiesIDs"), bodies);
    return node;
}

CKivoProjectSettings CopyingReference(CKivoProjectSettings settings, const NativeNodeMap& nodeMap)
{
    // `features` and `bcs` are working objects; the changes count only once they are put back into
    // `settings` at the end.
    CKivoProjectSettings features;
    std::vector<CKivoProjectSettings> bcs;
    settings.GetChild(TANDREL_TEXT("Features_BC"), features);
    features.GetChildren(TANDREL_TEXT("BC"), bcs);
    // Remembers where each boundary condition stood in the document, as indices in `bcs` shift
    // with every removal. With g0, g1, g2 and g0 removed, `positions` is 1, 2: g2 is then found at
    // index 1 but still recorded with position 2.
    std::vector<std::size_t> positions(bcs.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    std::vector<std::pair<std::size_t, CKivoProjectSettings>> made;
    // The map's order is arbitrary but does not affect which boundary conditions are taken: keys
    // are unique, and a GUID equals at most one of them.
    for (const auto& [key, id] : nodeMap) {
        for (std::size_t i = 0; i < bcs.size(); ++i) {
            if (GetGuid(bcs[i]) == key) {
                made.emplace_back(positions[i], ReferenceAveragingNode(bcs[i], id));
                // Both vectors must lose the same index, or later positions would belong to the
                // wrong boundary conditions. The break that follows limits an entry to its first
                // match and ends the loop before the shifted index is used.
                bcs.erase(bcs.begin() + static_cast<std::ptrdiff_t>(i));
                positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // Brings the nodes from map order into document order. No two positions are equal, so the
    // order is fully determined.
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CKivoProjectSettings> nodes;
    for (const auto& entry : made) {
        nodes.push_back(entry.second);
    }
    CKivoProjectSettings container;
    container.SetChildren(TANDREL_TEXT("TS_Averaging_Node"), nodes);
    settings.SetChild(TANDREL_TEXT("TS_Averaging_Nodes"), container);
    // The shortened list goes into `features` before `features` goes into `settings`, so that the
    // stored element is the one without the matched boundary conditions.
    features.SetChildren(TANDREL_TEXT("BC"), bcs);
    settings.SetChild(TANDREL_TEXT("Features_BC"), features);
    return settings;
}

} // namespace

TEST(AveragingNodes, AgreesWithTheCopyingAlgorithm)
{
    // The seed is fixed, so every run draws the same documents and a failing round can be
    // repeated.
    std::mt19937 random(7);
    // Gives 0 to n - 1, and n must not be 0. The plain remainder is used because the standard
    // distributions may give different numbers with different libraries.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        std::vector<WideString> bcs;
        // At least one: without a "BC" list the step refuses the document.
        const int count = 1 + pick(60);
        for (int i = 0; i < count; ++i) {
            // Up to 60 boundary conditions share 40 GUIDs, so equal GUIDs are frequent and the
            // rule of the first match is exercised.
            const WideString guid = TANDREL_TEXT("g") + W(std::to_string(pick(40)));
            // Words already plain, words that convert, and words that stop
            // the array, with a wrong unit at each end and inside.
            static const WideChar* const Keys[] = {
                TANDREL_TEXT("0"),          TANDREL_TEXT("-0"),          TANDREL_TEXT("+7"),
                TANDREL_TEXT("007"),        TANDREL_TEXT("-12"),         TANDREL_TEXT("2147483647"),
                TANDREL_TEXT("2147483648"), TANDREL_TEXT("-2147483648"), TANDREL_TEXT("-2147483649"),
                TANDREL_TEXT("1e3"),        TANDREL_TEXT("x"),           TANDREL_TEXT("99"),
                TANDREL_TEXT("123456789x"), TANDREL_TEXT("x23456789"),   TANDREL_TEXT("1234/5678"),
                TANDREL_TEXT("-"),          TANDREL_TEXT("12345678901"), TANDREL_TEXT("-0012"),
                TANDREL_TEXT("1000000000"), TANDREL_TEXT("999999999"),   TANDREL_TEXT("12:")};
            const int keyCount = static_cast<int>(sizeof Keys / sizeof Keys[0]);
            // Each call draws four words, so a bad word may come first, last or not at all.
            const auto words = [&] {
                WideString text;
                for (int k = 0; k < 4; ++k) {
                    text += WideString(Keys[pick(keyCount)]) + TANDREL_TEXT(" ");
                }
                return text;
            };
            const WideString faces = words();
            // The boundary condition's own index comes first, hence size 5. It is a valid key and
            // shows in the result which boundary condition a node came from. For i = 3 and the
            // words "0 x 99 12:" the node gets the keys 3 0. The "Detail" list must vanish with a
            // matched boundary condition and stay with the others.
            WideString rest = TANDREL_TEXT("<Faces_Keys size=\"5\"> ") + W(std::to_string(i)) + TANDREL_TEXT(" ") +
                              faces + TANDREL_TEXT("</Faces_Keys>\n") + TANDREL_TEXT("<BodiesIDs size=\"1\"> body") +
                              W(std::to_string(i)) + TANDREL_TEXT(" </BodiesIDs>\n") +
                              List(TANDREL_TEXT("Detail"),
                                   {TANDREL_TEXT("<n value=\"") + W(std::to_string(i)) + TANDREL_TEXT("\"/>\n")});
            // The three arrays an averaging node has, as most boundary
            // conditions hold them, and now and then one more.
            if (pick(3) != 0) {
                const WideString excluded = words();
                rest += TANDREL_TEXT("<Excluded_Faces_Keys size=\"4\"> ") + excluded +
                        TANDREL_TEXT("</Excluded_Faces_Keys>\n");
            }
            if (pick(5) == 0) {
                rest += TANDREL_TEXT("<Other_Keys size=\"1\"> 5 </Other_Keys>\n");
            }
            // About one in ten goes without a GUID, so that the empty key drawn below has
            // something to match.
            bcs.push_back(pick(10) == 0 ? rest : Bc(guid, rest));
        }
        // "Other" stands beside "Features_BC" and must come through the step unchanged.
        const CKivoProjectSettings tree = ReadBody(Features(bcs) + TANDREL_TEXT("<Other value=\"1\"/>\n"));
        NativeNodeMap nodeMap;
        for (int k = pick(40); k > 0; --k) {
            // One draw per statement: argument order differs between compilers.
            const bool emptyKey = pick(8) == 0;
            // Keys run to g49 while GUIDs end at g39, so some entries match nothing.
            const WideString key = emptyKey ? WideString() : TANDREL_TEXT("g") + W(std::to_string(pick(50)));
            // If a key is drawn twice, emplace keeps the first id. Both algorithms get the same
            // finished map, so this cannot set them apart.
            nodeMap.emplace(key, static_cast<unsigned short>(pick(65536)));
        }
        // The step works on a copy because the reference below needs the untouched tree.
        CKivoProjectSettings moved = tree;
        // A refusal ends the test here, since comparing the texts would then say nothing about the
        // algorithm.
        ASSERT_EQ(CreateAveragingNodes(moved, nodeMap), ProjectStatus::Written);
        EXPECT_EQ(Narrow(WriteText(moved)), Narrow(WriteText(CopyingReference(tree, nodeMap)))) << round;
    }
}
