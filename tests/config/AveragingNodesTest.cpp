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
    WideString text;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        text += u"<" + name + u" index=\"" + W(std::to_string(i)) + u"\">\n" + bodies[i] + u"</" + name + u">\n";
    }
    return text;
}

WideString Bc(const WideString& guid, const WideString& rest = u"")
{
    return u"<GUID value=\"" + guid + u"\"/>\n" + rest;
}

WideString Features(const std::vector<WideString>& bcs)
{
    return List(u"Features_BC", {List(u"BC", bcs)});
}

WideString Averaging(const std::vector<WideString>& nodes)
{
    return List(u"TS_Averaging_Nodes", {List(u"TS_Averaging_Node", nodes)});
}

WideString AveragingNode(const WideString& id, const WideString& arrays = u"")
{
    return u"<Node_id value=\"" + id + u"\"/>\n" + arrays;
}

const WideString NoArrays =
    u"<BodiesIDs size=\"0\"> </BodiesIDs>\n<Excluded_Faces_Keys size=\"0\"> </Excluded_Faces_Keys>\n"
    u"<Faces_Keys size=\"0\"> </Faces_Keys>\n";

// Runs the step on a document body; the written tree shows every change.
std::pair<ProjectStatus, WideString> Adjust(const WideString& body, const NativeNodeMap& nodeMap)
{
    CKivoProjectSettings tree = ReadBody(body);
    const ProjectStatus status = CreateAveragingNodes(tree, nodeMap);
    return {status, WriteText(tree)};
}

WideString Expected(const WideString& body)
{
    return WriteText(ReadBody(body));
}

} // namespace

TEST(AveragingNodes, MatchedBoundaryConditionBecomesAveragingNode)
{
    const WideString arrays = u"<BodiesIDs size=\"3\"> b1 007 x </BodiesIDs>\n"
                              u"<Excluded_Faces_Keys size=\"1\"> 3 </Excluded_Faces_Keys>\n"
                              u"<Faces_Keys size=\"2\"> 1 2 </Faces_Keys>\n";
    const WideString g1 = Bc(u"g1", u"<Type value=\"Inlet\"/>\n" + arrays + List(u"Face", {u"<a value=\"1\"/>\n"}));
    const auto [status, written] = Adjust(Features({Bc(u"g0"), g1, Bc(u"g2")}), {{u"g1", 12}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(Features({Bc(u"g0"), Bc(u"g2")}) + Averaging({AveragingNode(u"12", arrays)}))));
}

TEST(AveragingNodes, EmptyNodeMapAddsAnEmptyContainer)
{
    const WideString features = Features({Bc(u"g0"), Bc(u"g1")});
    const auto [status, written] = Adjust(features, {});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(features + u"<TS_Averaging_Nodes index=\"0\">\n</TS_Averaging_Nodes>\n")));
}

TEST(AveragingNodes, AllMatchedLeavesFeaturesWithoutBoundaryConditions)
{
    const auto [status, written] = Adjust(Features({Bc(u"g0"), Bc(u"g1")}), {{u"g0", 1}, {u"g1", 2}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(u"<Features_BC index=\"0\">\n</Features_BC>\n" +
                              Averaging({AveragingNode(u"1", NoArrays), AveragingNode(u"2", NoArrays)}))));
}

TEST(AveragingNodes, KeysMatchTheGuidTextExactly)
{
    struct Case {
        WideString guid; // empty: the boundary condition has no "GUID"
        WideString key;
        bool matches;
    };
    const Case cases[] = {
        {u"ab-CD", u"ab-CD", true},
        {u"ab-CD", u"AB-CD", false},
        {u"ab-CD", u"{ab-CD}", false},
        {u"ab-CD", u"ab-CD ", false},
        {u"ab-CD", u"abCD", false},
        {u"", u"", true},
        {WideString(u"g1\0x", 4), u"g1", true}, // the GUID counts up to its first NUL
    };
    for (const Case& c : cases) {
        const WideString bc = c.guid.empty() ? u"<Type value=\"Wall\"/>\n" : Bc(c.guid);
        const auto [status, written] = Adjust(Features({bc}), {{c.key, 4}});
        EXPECT_EQ(status, ProjectStatus::Written);
        const bool matched = written.find(u"<Node_id value=\"4\"/>") != WideString::npos;
        EXPECT_EQ(matched, c.matches) << Narrow(c.guid) << " / " << Narrow(c.key);
    }
}

TEST(AveragingNodes, OnlyTheFirstOfTwoEqualGuidsIsMatched)
{
    const WideString first = Bc(u"g", u"<Faces_Keys size=\"1\"> 1 </Faces_Keys>\n");
    const WideString second = Bc(u"g", u"<Faces_Keys size=\"1\"> 2 </Faces_Keys>\n");
    const auto [status, written] = Adjust(Features({first, second}), {{u"g", 9}});
    EXPECT_EQ(status, ProjectStatus::Written);
    EXPECT_EQ(
        Narrow(written),
        Narrow(Expected(Features({second}) +
                        Averaging({AveragingNode(u"9", u"<BodiesIDs size=\"0\"> </BodiesIDs>\n"
                                                       u"<Excluded_Faces_Keys size=\"0\"> </Excluded_Faces_Keys>\n"
                                                       u"<Faces_Keys size=\"1\"> 1 </Faces_Keys>\n")}))));
}

TEST(AveragingNodes, FaceKeysAreCopiedAsIntegersUpToTheFirstThatIsNot)
{
    struct Case {
        const char16_t* words;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"5 007 +8", u"5 7 8"},
        {u"1 2.5 3", u"1"},
        {u"3 x 4", u"3"},
        {u"-2147483648 2147483647 2147483648", u"-2147483648 2147483647"},
        {u"-2147483649", u""},
        {u"0 -0 +0 00 -007", u"0 0 0 0 -7"},
        {u"1999999999 9999999999", u"1999999999"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        const auto words = [](const WideString& text) {
            const std::size_t n = text.empty() ? 0 : std::count(text.begin(), text.end(), u' ') + 1;
            return u"size=\"" + W(std::to_string(n)) + u"\"> " + text + (text.empty() ? u"" : u" ");
        };
        const WideString bc = Bc(u"g", u"<Faces_Keys " + words(c.words) + u"</Faces_Keys>\n" +
                                           u"<Excluded_Faces_Keys " + words(c.words) + u"</Excluded_Faces_Keys>\n");
        const auto [status, written] = Adjust(Features({bc}), {{u"g", 1}});
        EXPECT_EQ(status, ProjectStatus::Written);
        const WideString node = u"<BodiesIDs size=\"0\"> </BodiesIDs>\n<Excluded_Faces_Keys " + words(c.expected) +
                                u"</Excluded_Faces_Keys>\n<Faces_Keys " + words(c.expected) + u"</Faces_Keys>\n";
        EXPECT_EQ(Narrow(written), Narrow(Expected(u"<Features_BC index=\"0\">\n</Features_BC>\n" +
                                                   Averaging({AveragingNode(u"1", node)}))))
            << Narrow(c.words);
    }
}

TEST(AveragingNodes, NodeIdIsPlainDecimal)
{
    for (const auto& [id, text] : {std::pair<unsigned short, const char16_t*>{0, u"0"}, {65535, u"65535"}, {7, u"7"}}) {
        const auto [status, written] = Adjust(Features({Bc(u"g")}), {{u"g", id}});
        EXPECT_EQ(status, ProjectStatus::Written);
        EXPECT_NE(written.find(u"<Node_id value=\"" + WideString(text) + u"\"/>"), WideString::npos) << id;
    }
}

TEST(AveragingNodes, AveragingNodesFollowTheDocumentOrder)
{
    // Whatever order the hash map has, the averaging nodes come in the order
    // of their boundary conditions.
    const WideString features = Features({Bc(u"g3"), Bc(u"x"), Bc(u"g1"), Bc(u"g2")});
    const WideString expected =
        Expected(Features({Bc(u"x")}) + Averaging({AveragingNode(u"3", NoArrays), AveragingNode(u"1", NoArrays),
                                                   AveragingNode(u"2", NoArrays)}));
    NativeNodeMap forward{{u"g1", 1}, {u"g2", 2}, {u"g3", 3}, {u"absent", 4}};
    NativeNodeMap backward;
    backward.rehash(64);
    for (const auto* key : {u"absent", u"g3", u"g2", u"g1"}) {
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
    const WideString body = Features({Bc(u"g")}) +
                            List(u"TS_Averaging_Nodes", {u"<Old value=\"0\"/>\n", u"<Old value=\"1\"/>\n"}) +
                            u"<Features_BC index=\"1\">\n" + List(u"BC", {Bc(u"g")}) + u"</Features_BC>\n";
    const auto [status, written] = Adjust(body, {{u"g", 5}});
    EXPECT_EQ(status, ProjectStatus::Written);
    // Element 1 of "Features_BC" is never examined: its "g" stays.
    EXPECT_EQ(Narrow(written),
              Narrow(Expected(u"<Features_BC index=\"0\">\n</Features_BC>\n<Features_BC index=\"1\">\n" +
                              List(u"BC", {Bc(u"g")}) + u"</Features_BC>\n" + u"<TS_Averaging_Nodes index=\"0\">\n" +
                              List(u"TS_Averaging_Node", {AveragingNode(u"5", NoArrays)}) +
                              u"</TS_Averaging_Nodes>\n<TS_Averaging_Nodes index=\"1\">\n<Old value=\"1\"/>\n"
                              u"</TS_Averaging_Nodes>\n")));
}

TEST(AveragingNodes, MissingFeaturesOrBoundaryConditionsLeaveTheTreeUnchanged)
{
    CKivoProjectSettings emptyFeatures = ReadBody(u"<a value=\"1\"/>\n");
    emptyFeatures.SetChildren(u"Features_BC", std::vector<CKivoProjectSettings>());
    const std::pair<CKivoProjectSettings, ProjectStatus> cases[] = {
        {ReadBody(u""), ProjectStatus::NoFeaturesBC},
        {ReadBody(List(u"Other", {Bc(u"g")})), ProjectStatus::NoFeaturesBC},
        {emptyFeatures, ProjectStatus::NoFeaturesBC},
        {ReadBody(List(u"Features_BC", {u"<BCs value=\"0\"/>\n" + List(u"bc", {Bc(u"g")})})), ProjectStatus::NoBCList},
    };
    for (const auto& [tree, expected] : cases) {
        CKivoProjectSettings adjusted = tree;
        EXPECT_EQ(CreateAveragingNodes(adjusted, {{u"g", 1}}), expected) << Narrow(WriteText(tree));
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
    node.SetValue(u"Node_id", static_cast<int>(id));
    for (const WideChar* name : {u"Excluded_Faces_Keys", u"Faces_Keys"}) {
        std::vector<std::int32_t> keys;
        bc.GetArray(name, keys);
        node.SetArray(name, keys);
    }
    std::vector<CKivoString> bodies;
    bc.GetArray(u"BodiesIDs", bodies);
    node.SetArray(u"BodiesIDs", bodies);
    return node;
}

CKivoProjectSettings CopyingReference(CKivoProjectSettings settings, const NativeNodeMap& nodeMap)
{
    CKivoProjectSettings features;
    std::vector<CKivoProjectSettings> bcs;
    settings.GetChild(u"Features_BC", features);
    features.GetChildren(u"BC", bcs);
    std::vector<std::size_t> positions(bcs.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    std::vector<std::pair<std::size_t, CKivoProjectSettings>> made;
    for (const auto& [key, id] : nodeMap) {
        for (std::size_t i = 0; i < bcs.size(); ++i) {
            if (GetGuid(bcs[i]) == key) {
                made.emplace_back(positions[i], ReferenceAveragingNode(bcs[i], id));
                bcs.erase(bcs.begin() + static_cast<std::ptrdiff_t>(i));
                positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CKivoProjectSettings> nodes;
    for (const auto& entry : made) {
        nodes.push_back(entry.second);
    }
    CKivoProjectSettings container;
    container.SetChildren(u"TS_Averaging_Node", nodes);
    settings.SetChild(u"TS_Averaging_Nodes", container);
    features.SetChildren(u"BC", bcs);
    settings.SetChild(u"Features_BC", features);
    return settings;
}

} // namespace

TEST(AveragingNodes, AgreesWithTheCopyingAlgorithm)
{
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 20; ++round) {
        std::vector<WideString> bcs;
        // At least one: without a "BC" list the step refuses the document.
        const int count = 1 + pick(60);
        for (int i = 0; i < count; ++i) {
            const WideString guid = u"g" + W(std::to_string(pick(40)));
            static const char16_t* const Keys[] = {u"0",           u"-0",         u"+7",         u"007",
                                                   u"-12",         u"2147483647", u"2147483648", u"-2147483648",
                                                   u"-2147483649", u"1e3",        u"x",          u"99"};
            WideString faces;
            for (int k = 0; k < 4; ++k) {
                faces += WideString(Keys[pick(12)]) + u" ";
            }
            WideString rest = u"<Faces_Keys size=\"5\"> " + W(std::to_string(i)) + u" " + faces + u"</Faces_Keys>\n" +
                              u"<BodiesIDs size=\"1\"> body" + W(std::to_string(i)) + u" </BodiesIDs>\n" +
                              List(u"Detail", {u"<n value=\"" + W(std::to_string(i)) + u"\"/>\n"});
            bcs.push_back(pick(10) == 0 ? rest : Bc(guid, rest));
        }
        const CKivoProjectSettings tree = ReadBody(Features(bcs) + u"<Other value=\"1\"/>\n");
        NativeNodeMap nodeMap;
        for (int k = pick(40); k > 0; --k) {
            // One draw per statement: argument order differs between compilers.
            const bool emptyKey = pick(8) == 0;
            const WideString key = emptyKey ? WideString() : u"g" + W(std::to_string(pick(50)));
            nodeMap.emplace(key, static_cast<unsigned short>(pick(65536)));
        }
        CKivoProjectSettings moved = tree;
        ASSERT_EQ(CreateAveragingNodes(moved, nodeMap), ProjectStatus::Written);
        EXPECT_EQ(Narrow(WriteText(moved)), Narrow(WriteText(CopyingReference(tree, nodeMap)))) << round;
    }
}
