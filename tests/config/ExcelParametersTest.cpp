#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"

#include <limits>

using namespace ConfigTest;
using namespace TestSupport;
using Tessaly::CorvaneUtils::wmembuf;

namespace {

CKivoProjectSettings Read(const WideString& body, std::shared_ptr<NativeTransientData> transient)
{
    const WideString text = Document(body);
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    return ReadProjectSettings(stream, transient);
}

CKivoProjectSettings ReadTransient(const WideString& body, double timeStep = 0.01)
{
    return Read(body, Transient(timeStep, 3600.0));
}

// The "ExcelParameterValue" of element i of the named list of node, or "-"
// when absent.
WideString ValueOf(const CKivoProjectSettings& node, const WideChar* list = nullptr, std::size_t i = 0)
{
    CKivoProjectSettings child = node;
    if (list != nullptr) {
        std::vector<CKivoProjectSettings> children;
        if (!node.GetChildren(list, children) || children.size() <= i) {
            return u"?";
        }
        child = children[i];
    }
    WideString value = u"-";
    child.GetValue(u"ExcelParameterValue", value);
    return value;
}

const WideString Parameter1077 = u"<P index=\"0\">\n"
                                 u"<ExcelParameterType value=\"1077\"/>\n"
                                 u"<ExcelParameterValue value=\"0.005\"/>\n"
                                 u"</P>\n";

} // namespace

TEST(ExcelParameters, SteadyProjectIsReadAsWritten)
{
    const CKivoProjectSettings tree = Read(Parameter1077, nullptr);
    EXPECT_EQ(ValueOf(tree, u"P"), u"0.005");
    EXPECT_EQ(tree, ReadBody(Parameter1077));
}

TEST(ExcelParameters, TimeStepTakesSixFixedDecimalsWhereTheyReadBackAsTheStep)
{
    struct Case {
        double timeStep;
        const char16_t* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.01, u"0.010000"},
        {2.5, u"2.500000"},
        {42.125, u"42.125000"},
        {0.001, u"0.001000"},
        {0.3, u"0.300000"},
        {1e20, u"100000000000000000000.000000"},
        // "%f" would give another step, or none at all.
        {0.0000001, u"9.9999999999999995e-08"},
        {1.25e-5, u"1.2500000000000001e-05"},
        {0.1 + 0.2, u"0.30000000000000004"},
        {1.0 / 3, u"0.33333333333333331"},
        {1e-300, u"1e-300"},
        {-0.25, u"-0.250000"},
        {1e6, u"1000000.000000"},
        {inf, u"inf"},
        {-inf, u"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), u"nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(ValueOf(ReadTransient(Parameter1077, c.timeStep), u"P")), Narrow(c.text)) << c.timeStep;
    }
}

TEST(ExcelParameters, TimeStepKeepsDecimalPointUnderCommaLocale)
{
    NumericLocale locale("de_DE.UTF-8");
    if (!locale.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(Narrow(ValueOf(ReadTransient(Parameter1077, 2.5), u"P")), "2.500000");
    EXPECT_EQ(NumericLocale::Current(), "de_DE.UTF-8");
}

TEST(ExcelParameters, OnlyTheExactTypeTextMatches)
{
    const char16_t* types[] = {u"77", u"01077", u" 1077", u"1077.0", u"1077 ", u""};
    for (const char16_t* type : types) {
        const WideString body = u"<P index=\"0\">\n<ExcelParameterType value=\"" + WideString(type) +
                                u"\"/>\n<ExcelParameterValue value=\"0.005\"/>\n</P>\n";
        EXPECT_EQ(ValueOf(ReadTransient(body), u"P"), u"0.005") << Narrow(type);
    }
    const WideString otherCase = u"<P index=\"0\">\n<excelParameterType value=\"1077\"/>\n</P>\n";
    EXPECT_EQ(ValueOf(ReadTransient(otherCase), u"P"), u"-");
}

TEST(ExcelParameters, MatchingNodeGetsTheTimeStepWhateverItsOtherElements)
{
    struct Case {
        const char* what;
        const char16_t* elements;
    };
    const Case cases[] = {
        {"no value element: it gains one", u"<ExcelParameterType value=\"1077\"/>\n"},
        {"value before type", u"<ExcelParameterValue value=\"0.005\"/>\n<ExcelParameterType value=\"1077\"/>\n"},
        // A later type element overwrites the stored type, not the decision.
        {"first matching type decides", u"<ExcelParameterType value=\"5\"/>\n<ExcelParameterType "
                                        u"value=\"1077\"/>\n<ExcelParameterType value=\"9\"/>\n"},
    };
    for (const Case& c : cases) {
        // Any node name qualifies.
        const WideString body = u"<Whatever index=\"0\">\n" + WideString(c.elements) + u"</Whatever>\n";
        EXPECT_EQ(Narrow(ValueOf(ReadTransient(body), u"Whatever")), "0.010000") << c.what;
    }
}

// A collection's own value elements decide it, not those of its children.
TEST(ExcelParameters, CollectionIsJudgedByItsOwnElementsOnly)
{
    auto collection = [](std::initializer_list<const char16_t*> types) {
        WideString body = u"<Ambient index=\"0\">\n<ExcelParameterCollection index=\"0\">\n";
        int index = 0;
        for (const char16_t* type : types) {
            body += u"<ExcelParameter index=\"" + W(std::to_string(index++)) + u"\">\n<ExcelParameterType value=\"" +
                    type + u"\"/>\n<ExcelParameterValue value=\"0.005\"/>\n</ExcelParameter>\n";
        }
        return body + u"</ExcelParameterCollection>\n</Ambient>\n";
    };
    for (const auto& types : {std::initializer_list<const char16_t*>{u"5", u"1077", u"9"}, {u"5", u"1077"}}) {
        const CKivoProjectSettings tree = ReadTransient(collection(types));
        CKivoProjectSettings ambient;
        CKivoProjectSettings parameters;
        ASSERT_TRUE(tree.GetChild(u"Ambient", ambient));
        ASSERT_TRUE(ambient.GetChild(u"ExcelParameterCollection", parameters));
        EXPECT_EQ(ValueOf(parameters, u"ExcelParameter", 0), u"0.005");
        EXPECT_EQ(ValueOf(parameters, u"ExcelParameter", 1), u"0.010000");
        if (types.size() == 3) {
            EXPECT_EQ(ValueOf(parameters, u"ExcelParameter", 2), u"0.005");
        }
        EXPECT_EQ(ValueOf(parameters), u"-");
        EXPECT_EQ(ValueOf(ambient), u"-");
        EXPECT_EQ(ValueOf(tree), u"-");
    }
}

TEST(ExcelParameters, ParameterWithAChildAfterItsTypeKeepsItsMatch)
{
    const CKivoProjectSettings tree = ReadTransient(u"<P index=\"0\">\n"
                                                    u"<ExcelParameterType value=\"1077\"/>\n"
                                                    u"<Unit index=\"0\">\n<Name value=\"s\"/>\n</Unit>\n"
                                                    u"<ExcelParameterValue value=\"0.005\"/>\n"
                                                    u"</P>\n");
    EXPECT_EQ(ValueOf(tree, u"P"), u"0.010000");
    CKivoProjectSettings parameter;
    ASSERT_TRUE(tree.GetChild(u"P", parameter));
    EXPECT_EQ(ValueOf(parameter, u"Unit"), u"-");
}

TEST(ExcelParameters, RootTypeElementChangesTheRoot)
{
    const CKivoProjectSettings tree = ReadTransient(u"<ExcelParameterType value=\"1077\"/>\n" + Parameter1077);
    EXPECT_EQ(ValueOf(tree), u"0.010000");
    EXPECT_EQ(ValueOf(tree, u"P"), u"0.010000");
}
