/*
 * Checks how ReadProjectSettings treats nodes whose "ExcelParameterType" is 1077. With transient
 * data such a node's "ExcelParameterValue" becomes the time step as text; without it the document
 * is read as written. The tests read a small body through ReadTransient and look up the resulting
 * value with ValueOf. They cover the number format, the exact match of the type, and which node a
 * match belongs to when nodes are nested.
 */
#include "ConfigTestSupport.h"
#include "config/ConfigurationSteps.h"

#include <limits>

using namespace ConfigTest;
using namespace TestSupport;
using Tessaly::CorvaneUtils::wmembuf;

namespace {

// A null transient stands for a steady project.
CKivoProjectSettings Read(const WideString& body, std::shared_ptr<NativeTransientData> transient)
{
    const WideString text = Document(body);
    // The buffer is given pointers into text, so text is a named local that outlives the reading.
    wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    return ReadProjectSettings(stream, transient);
}

// The default step gives "0.010000", which differs from the 0.005 in the documents, so a replaced
// value can be told from a kept one. The duration is the same for each test.
CKivoProjectSettings ReadTransient(const WideString& body, double timeStep = 0.01)
{
    return Read(body, Transient(timeStep, 3600.0));
}

// The "ExcelParameterValue" of element i of the named list of node, or "-"
// when absent.
WideString ValueOf(const CKivoProjectSettings& node, const WideChar* list = nullptr, std::size_t i = 0)
{
    // Without a list name the node itself is examined.
    CKivoProjectSettings child = node;
    if (list != nullptr) {
        std::vector<CKivoProjectSettings> children;
        if (!node.GetChildren(list, children) || children.size() <= i) {
            // A missing list or element gives a mark other than "-", so a wrong path in a test is
            // not taken for an absent value.
            return TANDREL_TEXT("?");
        }
        child = children[i];
    }
    // Stays "-" when GetValue finds nothing to store.
    WideString value = TANDREL_TEXT("-");
    child.GetValue(TANDREL_TEXT("ExcelParameterValue"), value);
    return value;
}

const WideString Parameter1077 =
    TANDREL_TEXT("<P index=\"0\">\n") TANDREL_TEXT("<ExcelParameterType value=\"1077\"/>\n")
        TANDREL_TEXT("<ExcelParameterValue value=\"0.005\"/>\n") TANDREL_TEXT("</P>\n");

} // namespace

// The node has the matching type, yet keeps 0.005 because there is no transient data. The whole
// tree must equal that of a plain read.
TEST(ExcelParameters, SteadyProjectIsReadAsWritten)
{
    const CKivoProjectSettings tree = Read(Parameter1077, nullptr);
    EXPECT_EQ(ValueOf(tree, TANDREL_TEXT("P")), TANDREL_TEXT("0.005"));
    EXPECT_EQ(tree, ReadBody(Parameter1077));
}

// Six decimals are expected where that text reads back as the same double, and otherwise up to 17
// significant digits. 1.25e-5 would become 0.000013 with six decimals, and 0.1 + 0.2 would become
// 0.300000, which is the double 0.3 and not the sum.
TEST(ExcelParameters, TimeStepTakesSixFixedDecimalsWhereTheyReadBackAsTheStep)
{
    struct Case {
        double timeStep;
        const WideChar* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.01, TANDREL_TEXT("0.010000")},
        {2.5, TANDREL_TEXT("2.500000")},
        {42.125, TANDREL_TEXT("42.125000")},
        {0.001, TANDREL_TEXT("0.001000")},
        {0.3, TANDREL_TEXT("0.300000")},
        {1e20, TANDREL_TEXT("100000000000000000000.000000")},
        // "%f" would give another step, or none at all.
        {0.0000001, TANDREL_TEXT("9.9999999999999995e-08")},
        {1.25e-5, TANDREL_TEXT("1.2500000000000001e-05")},
        {0.1 + 0.2, TANDREL_TEXT("0.30000000000000004")},
        {1.0 / 3, TANDREL_TEXT("0.33333333333333331")},
        {1e-300, TANDREL_TEXT("1e-300")},
        {-0.25, TANDREL_TEXT("-0.250000")},
        {1e6, TANDREL_TEXT("1000000.000000")},
        {inf, TANDREL_TEXT("inf")},
        {-inf, TANDREL_TEXT("-inf")},
        {std::numeric_limits<double>::quiet_NaN(), TANDREL_TEXT("nan")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(ValueOf(ReadTransient(Parameter1077, c.timeStep), TANDREL_TEXT("P"))), Narrow(c.text))
            << c.timeStep;
    }
}

// The text must have a point even when the process locale writes a comma, since "2,500000" would
// be another text in the document. The last check makes sure that reading leaves the locale as it
// was.
TEST(ExcelParameters, TimeStepKeepsDecimalPointUnderCommaLocale)
{
    NumericLocale locale(TestSupport::CommaLocaleName);
    // Without the locale the test would pass for the wrong reason, so it is skipped.
    if (!locale.Active) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(Narrow(ValueOf(ReadTransient(Parameter1077, 2.5), TANDREL_TEXT("P"))), "2.500000");
    EXPECT_EQ(NumericLocale::Current(), TestSupport::CommaLocaleName);
}

TEST(ExcelParameters, OnlyTheExactTypeTextMatches)
{
    // Some of these equal 1077 as numbers, such as "01077" and "1077.0". They must not match,
    // because the type is compared as text.
    const WideChar* types[] = {TANDREL_TEXT("77"),     TANDREL_TEXT("01077"), TANDREL_TEXT(" 1077"),
                               TANDREL_TEXT("1077.0"), TANDREL_TEXT("1077 "), TANDREL_TEXT("")};
    for (const WideChar* type : types) {
        const WideString body = TANDREL_TEXT("<P index=\"0\">\n<ExcelParameterType value=\"") + WideString(type) +
                                TANDREL_TEXT("\"/>\n<ExcelParameterValue value=\"0.005\"/>\n</P>\n");
        EXPECT_EQ(ValueOf(ReadTransient(body), TANDREL_TEXT("P")), TANDREL_TEXT("0.005")) << Narrow(type);
    }
    // The element name differs in the case of its first letter. The node has no value element, and
    // a match would have added one, so "-" shows that there was none.
    const WideString otherCase = TANDREL_TEXT("<P index=\"0\">\n<excelParameterType value=\"1077\"/>\n</P>\n");
    EXPECT_EQ(ValueOf(ReadTransient(otherCase), TANDREL_TEXT("P")), TANDREL_TEXT("-"));
}

// Neither the order of the elements nor a missing value element matters. In the last case the
// types are 5, 1077 and 9; the one in the middle suffices, and the node gains the value
// "0.010000".
TEST(ExcelParameters, MatchingNodeGetsTheTimeStepWhateverItsOtherElements)
{
    struct Case {
        const char* what;
        const WideChar* elements;
    };
    const Case cases[] = {
        {"no value element: it gains one", TANDREL_TEXT("<ExcelParameterType value=\"1077\"/>\n")},
        {"value before type",
         TANDREL_TEXT("<ExcelParameterValue value=\"0.005\"/>\n<ExcelParameterType value=\"1077\"/>\n")},
        // A later type element overwrites the stored type, not the decision.
        {"first matching type decides", TANDREL_TEXT("<ExcelParameterType value=\"5\"/>\n<ExcelParameterType ")
                                            TANDREL_TEXT("value=\"1077\"/>\n<ExcelParameterType value=\"9\"/>\n")},
    };
    for (const Case& c : cases) {
        // Any node name qualifies.
        const WideString body =
            TANDREL_TEXT("<Whatever index=\"0\">\n") + WideString(c.elements) + TANDREL_TEXT("</Whatever>\n");
        EXPECT_EQ(Narrow(ValueOf(ReadTransient(body), TANDREL_TEXT("Whatever"))), "0.010000") << c.what;
    }
}

// A collection's own value elements decide it, not those of its children.
TEST(ExcelParameters, CollectionIsJudgedByItsOwnElementsOnly)
{
    // Builds a collection inside "Ambient" with one parameter for each type, indexed from 0, and
    // each with the value 0.005.
    auto collection = [](std::initializer_list<const WideChar*> types) {
        WideString body = TANDREL_TEXT("<Ambient index=\"0\">\n<ExcelParameterCollection index=\"0\">\n");
        int index = 0;
        for (const WideChar* type : types) {
            body += TANDREL_TEXT("<ExcelParameter index=\"") + W(std::to_string(index++)) +
                    TANDREL_TEXT("\">\n<ExcelParameterType value=\"") + type +
                    TANDREL_TEXT("\"/>\n<ExcelParameterValue value=\"0.005\"/>\n</ExcelParameter>\n");
        }
        return body + TANDREL_TEXT("</ExcelParameterCollection>\n</Ambient>\n");
    };
    // The match stands once between two other parameters and once at the end. In the second list
    // the collection closes right after the matching parameter, where a match carried over to the
    // parent would show.
    for (const auto& types :
         {std::initializer_list<const WideChar*>{TANDREL_TEXT("5"), TANDREL_TEXT("1077"), TANDREL_TEXT("9")},
          {TANDREL_TEXT("5"), TANDREL_TEXT("1077")}}) {
        const CKivoProjectSettings tree = ReadTransient(collection(types));
        CKivoProjectSettings ambient;
        CKivoProjectSettings parameters;
        ASSERT_TRUE(tree.GetChild(TANDREL_TEXT("Ambient"), ambient));
        ASSERT_TRUE(ambient.GetChild(TANDREL_TEXT("ExcelParameterCollection"), parameters));
        EXPECT_EQ(ValueOf(parameters, TANDREL_TEXT("ExcelParameter"), 0), TANDREL_TEXT("0.005"));
        EXPECT_EQ(ValueOf(parameters, TANDREL_TEXT("ExcelParameter"), 1), TANDREL_TEXT("0.010000"));
        // The shorter list has no third parameter to look at.
        if (types.size() == 3) {
            EXPECT_EQ(ValueOf(parameters, TANDREL_TEXT("ExcelParameter"), 2), TANDREL_TEXT("0.005"));
        }
        // The collection, its parent and the root have no type element of their own, so none of
        // them may gain a value.
        EXPECT_EQ(ValueOf(parameters), TANDREL_TEXT("-"));
        EXPECT_EQ(ValueOf(ambient), TANDREL_TEXT("-"));
        EXPECT_EQ(ValueOf(tree), TANDREL_TEXT("-"));
    }
}

// A child node opens and closes between the type and the value. The match of "P" must survive
// that, so its later value is still replaced.
TEST(ExcelParameters, ParameterWithAChildAfterItsTypeKeepsItsMatch)
{
    const CKivoProjectSettings tree =
        ReadTransient(TANDREL_TEXT("<P index=\"0\">\n") TANDREL_TEXT("<ExcelParameterType value=\"1077\"/>\n")
                          TANDREL_TEXT("<Unit index=\"0\">\n<Name value=\"s\"/>\n</Unit>\n")
                              TANDREL_TEXT("<ExcelParameterValue value=\"0.005\"/>\n") TANDREL_TEXT("</P>\n"));
    EXPECT_EQ(ValueOf(tree, TANDREL_TEXT("P")), TANDREL_TEXT("0.010000"));
    CKivoProjectSettings parameter;
    ASSERT_TRUE(tree.GetChild(TANDREL_TEXT("P"), parameter));
    // The child must not take over its parent's match either.
    EXPECT_EQ(ValueOf(parameter, TANDREL_TEXT("Unit")), TANDREL_TEXT("-"));
}

// The root counts as a node like the others: its own type element gives it a value. The parameter
// below it has a matching type as well and is changed independently.
TEST(ExcelParameters, RootTypeElementChangesTheRoot)
{
    const CKivoProjectSettings tree =
        ReadTransient(TANDREL_TEXT("<ExcelParameterType value=\"1077\"/>\n") + Parameter1077);
    EXPECT_EQ(ValueOf(tree), TANDREL_TEXT("0.010000"));
    EXPECT_EQ(ValueOf(tree, TANDREL_TEXT("P")), TANDREL_TEXT("0.010000"));
}
