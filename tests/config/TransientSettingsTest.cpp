/*
 * Checks the changes made to a settings tree in memory before it is written, above all the time
 * limit of a transient project. Adjust reads a body into a tree, runs AdjustProjectSettings on it
 * and returns the status together with the tree. Options then writes out one "ConvergenceOptions"
 * element, and OptionsWith builds the text expected for it. The features are handled first, so a
 * tree without them is refused before the time limit is touched.
 */
#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"

#include <limits>

using namespace ConfigTest;
using namespace TestSupport;

namespace {

const WideString FeaturesBody =
    TANDREL_TEXT("<Features_BC index=\"0\">\n<BC index=\"0\">\n<GUID value=\"g\"/>\n</BC>\n</Features_BC>\n");

const WideString OptionsBody = TANDREL_TEXT("<ConvergenceOptions index=\"0\">\n")
    TANDREL_TEXT("<MaxPhysTime value=\"0\"/>\n") TANDREL_TEXT("<UseMaxPhysTime value=\"0\"/>\n")
        TANDREL_TEXT("<Iterations value=\"100\"/>\n") TANDREL_TEXT("<Goal index=\"0\">\n<GUID value=\"a\"/>\n</Goal>\n")
            TANDREL_TEXT("<Goal index=\"1\">\n<GUID value=\"b\"/>\n</Goal>\n") TANDREL_TEXT("</ConvergenceOptions>\n");

// The tree is kept beside the status because it is compared after a refused run as well.
struct Adjusted {
    ProjectStatus status;
    CKivoProjectSettings tree;
};

Adjusted Adjust(const WideString& body, std::shared_ptr<NativeTransientData> transient)
{
    // The path and the null reader are placeholders. AdjustProjectSettings works on the tree it is
    // given, so neither is needed here, though a full run would refuse a project without a reader.
    const auto project = MakeProject(TANDREL_TEXT("unused"), nullptr, {{TANDREL_TEXT("g"), 3}}, std::move(transient));
    // The status set here is overwritten by the next line; the tree has to exist first because it
    // is changed in place.
    Adjusted result{ProjectStatus::Written, ReadBody(body)};
    result.status = AdjustProjectSettings(*project, result.tree);
    return result;
}

// Element i of "ConvergenceOptions" as written, or "" when absent.
WideString Options(const CKivoProjectSettings& tree, std::size_t i = 0)
{
    std::vector<CKivoProjectSettings> list;
    if (!tree.GetChildren(TANDREL_TEXT("ConvergenceOptions"), list) || list.size() <= i) {
        return WideString();
    }
    return WriteText(list[i]);
}

// Starts from OptionsBody and sets just two entries, so the iterations and both goals are part of
// the expected text. A step that dropped or altered one of them would fail the comparison.
WideString OptionsWith(const WideString& maxPhysTime, const WideString& useMaxPhysTime)
{
    CKivoProjectSettings options;
    ReadBody(OptionsBody).GetChild(TANDREL_TEXT("ConvergenceOptions"), options);
    options.SetValue(TANDREL_TEXT("MaxPhysTime"), maxPhysTime);
    options.SetValue(TANDREL_TEXT("UseMaxPhysTime"), useMaxPhysTime);
    return WriteText(options);
}

} // namespace

TEST(TransientSettings, SteadyProjectKeepsItsConvergenceOptions)
{
    // A null transient pointer is what makes a project steady. Both limit entries must keep their
    // 0.
    const Adjusted adjusted = Adjust(FeaturesBody + OptionsBody, nullptr);
    EXPECT_EQ(adjusted.status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(Options(adjusted.tree)), Narrow(OptionsWith(TANDREL_TEXT("0"), TANDREL_TEXT("0"))));
    // Averaging nodes still come first, for every project.
    EXPECT_TRUE(adjusted.tree.Children().count(CKivoString(TANDREL_TEXT("TS_Averaging_Nodes"))));
}

TEST(TransientSettings, SteadyProjectNeedsNoConvergenceOptions)
{
    EXPECT_EQ(Adjust(FeaturesBody, nullptr).status, ProjectStatus::Written);
}

TEST(TransientSettings, DurationBecomesTheLimitWithSeventeenDigits)
{
    struct Case {
        double duration;
        const WideChar* text;
    };
    // Seventeen significant digits are enough to read a double back exactly. 3600 and 0.5 have
    // short exact forms and gain no extra digits, while 0.1 has none and shows its seventeenth
    // digit. 1e20 needs more than seventeen digits before the point, so it takes an exponent.
    const Case cases[] = {
        {3600.0, TANDREL_TEXT("3600")},
        {0.5, TANDREL_TEXT("0.5")},
        {0.1, TANDREL_TEXT("0.10000000000000001")},
        {1e20, TANDREL_TEXT("1e+20")},
        {-std::numeric_limits<double>::infinity(), TANDREL_TEXT("-inf")},
    };
    for (const Case& c : cases) {
        const Adjusted adjusted = Adjust(FeaturesBody + OptionsBody, Transient(0.01, c.duration));
        EXPECT_EQ(adjusted.status, ProjectStatus::Written);
        // Everything else of the node, its goal list too, stays as it was.
        EXPECT_EQ(Narrow(Options(adjusted.tree)), Narrow(OptionsWith(c.text, TANDREL_TEXT("1")))) << c.duration;
    }
}

TEST(TransientSettings, NodeWithoutEntriesGainsThem)
{
    // The node is present but empty, so both entries have to be added: the duration 2 as the
    // limit, and 1 to switch it on.
    const Adjusted adjusted = Adjust(
        FeaturesBody + TANDREL_TEXT("<ConvergenceOptions index=\"0\">\n</ConvergenceOptions>\n"), Transient(0.01, 2.0));
    EXPECT_EQ(adjusted.status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(Options(adjusted.tree)),
              Narrow(WriteText(ReadBody(TANDREL_TEXT("<MaxPhysTime value=\"2\"/>\n<UseMaxPhysTime value=\"1\"/>\n")))));
}

TEST(TransientSettings, OnlyElementZeroIsChanged)
{
    const WideString second =
        TANDREL_TEXT("<ConvergenceOptions index=\"1\">\n<MaxPhysTime value=\"7\"/>\n</ConvergenceOptions>\n");
    const Adjusted adjusted = Adjust(FeaturesBody + OptionsBody + second, Transient(0.01, 3600.0));
    EXPECT_EQ(adjusted.status, ProjectStatus::Written);
    EXPECT_EQ(Narrow(Options(adjusted.tree, 0)), Narrow(OptionsWith(TANDREL_TEXT("3600"), TANDREL_TEXT("1"))));
    // The second element keeps its 7 and does not gain a "UseMaxPhysTime" entry either.
    EXPECT_EQ(Narrow(Options(adjusted.tree, 1)),
              Narrow(WriteText(ReadBody(TANDREL_TEXT("<MaxPhysTime value=\"7\"/>\n")))));
}

TEST(TransientSettings, TransientProjectNeedsConvergenceOptions)
{
    const Adjusted adjusted = Adjust(FeaturesBody, Transient(0.01, 3600.0));
    EXPECT_EQ(adjusted.status, ProjectStatus::NoConvergenceOptions);

    CKivoProjectSettings tree = ReadBody(FeaturesBody);
    // Here the name exists but its list is empty, unlike above, where the name is absent. Both
    // give the same status, so the step must check for an element 0 before it uses one.
    tree.SetChildren(TANDREL_TEXT("ConvergenceOptions"), std::vector<CKivoProjectSettings>());
    const CKivoProjectSettings before = tree;
    EXPECT_EQ(SetMaxPhysTime(tree, NativeTransientData{0.01, 1.0}), ProjectStatus::NoConvergenceOptions);
    // A refused step leaves the tree exactly as it was.
    EXPECT_EQ(tree, before);
}

TEST(TransientSettings, MissingFeaturesStopBeforeConvergenceOptions)
{
    // Run once as steady and once as transient. The body has options but no features, so the
    // status must name the features in both runs, and the options must not have been changed by
    // then.
    for (const auto& transient : {std::shared_ptr<NativeTransientData>(), Transient(0.01, 3600.0)}) {
        const Adjusted adjusted = Adjust(OptionsBody, transient);
        EXPECT_EQ(adjusted.status, ProjectStatus::NoFeaturesBC);
        EXPECT_EQ(adjusted.tree, ReadBody(OptionsBody));
    }
}

TEST(TransientSettings, LimitKeepsDecimalPointUnderCommaLocale)
{
    NumericLocale locale(TestSupport::CommaLocaleName);
    if (!locale.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    // This locale writes a comma as decimal sign, so a plain locale-dependent conversion would
    // give "0,5" and not "0.5".
    const Adjusted adjusted = Adjust(FeaturesBody + OptionsBody, Transient(0.01, 0.5));
    EXPECT_EQ(Narrow(Options(adjusted.tree)), Narrow(OptionsWith(TANDREL_TEXT("0.5"), TANDREL_TEXT("1"))));
}
