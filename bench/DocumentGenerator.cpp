/*
 * Writes a synthetic settings document of a chosen shape, as UTF-8 and as the same text in wide
 * characters. A shape function turns a byte size into element counts; GenerateDocument then emits
 * the sections in a fixed order through SettingsTextBuilder, which appends to the document's own
 * string. One Random is handed through all sections, so the text depends on the order of the
 * draws: adding, dropping or moving a draw changes everything random that follows it for the same
 * seed.
 */
#include "DocumentGenerator.h"

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace TandrelBench {
namespace {

// The element forms of the settings text, written as the writer writes them.
class SettingsTextBuilder {
public:
    explicit SettingsTextBuilder(std::string& out) : m_out(out) {}

    void Value(const char* name, const std::string& text)
    {
        m_out += '<';
        m_out += name;
        m_out += " value=\"";
        m_out += text;
        m_out += "\"/>\n";
    }

    // An array of three words comes out as <Name size="3"> 1 2 3 </Name>: the opening tag ends in
    // a space and each word brings its own. The size must be known before the first word, as the
    // tag is not patched later.
    void BeginArray(const char* name, std::size_t size) { Open(name, " size=\"", size, "\"> "); }
    void Word(const std::string& word)
    {
        m_out += word;
        m_out += ' ';
    }
    // Words already joined, each followed by one space.
    void Words(const std::string& words) { m_out += words; }
    void EndArray(const char* name) { End(name); }

    // The index counts from 0 among siblings of the same name. The caller must close with the same
    // name, since the builder keeps no stack of open elements.
    void BeginChild(const char* name, std::size_t index) { Open(name, " index=\"", index, "\">\n"); }
    void EndChild(const char* name) { End(name); }

    std::size_t Size() const { return m_out.size(); }

private:
    void Open(const char* name, const char* marker, std::size_t number, const char* close)
    {
        m_out += '<';
        m_out += name;
        m_out += marker;
        m_out += std::to_string(number);
        m_out += close;
    }
    void End(const char* name)
    {
        m_out += "</";
        m_out += name;
        m_out += ">\n";
    }

    std::string& m_out;
};

// mt19937_64's sequence is fixed by the standard; the distributions are not,
// so the mapping to ranges is our own.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}

    std::uint64_t Bits() { return m_engine(); }
    // The bound must not be 0, as it is the divisor of the remainder.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(m_engine() % bound); }
    // Both ends are included: Between(1, 3) is 1 + Below(3), so 1, 2 or 3. High must not be less
    // than low, or the unsigned difference wraps.
    std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }
    double Uniform(double low, double high)
    {
        // The top 53 bits of the draw, divided by 2^53, give a value from 0 up to but not
        // including 1. A double holds 53 bits exactly, so the conversion does not round.
        const double unit = static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0);
        return low + unit * (high - low);
    }

private:
    std::mt19937_64 m_engine;
};

// The tree's own text form of a double.
std::string DoubleText(double value)
{
    char text[32];
    // Seventeen significant digits are enough to read the same double back.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Takes exactly two draws. The 128 bits become 32 hex digits in groups of 8-4-4-4-12, with braces
// around about half of the results, so that both spellings occur. The longest form is 32 digits, 4
// dashes and 2 braces: the 38 characters reserved.
std::string GuidText(Random& random)
{
    static const char Hex[] = "0123456789ABCDEF";
    const std::uint64_t high = random.Bits();
    const std::uint64_t low = random.Bits();
    std::string text;
    text.reserve(38);
    // This bit also belongs to the last hex digit, so the texts with braces are those that end in
    // an odd digit.
    const bool braces = (low & 1) != 0;
    if (braces) {
        text += '{';
    }
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (nibble == 8 || nibble == 12 || nibble == 16 || nibble == 20) {
            text += '-';
        }
        const std::uint64_t word = nibble < 16 ? high : low;
        // Takes the digits from the top of each word: nibble 0 shifts high by 60, nibble 15 by 0,
        // and nibble 16 starts again at 60 in low.
        text += Hex[(word >> (60 - 4 * (nibble % 16))) & 0xF];
    }
    if (braces) {
        text += '}';
    }
    return text;
}

void IntegerArray(SettingsTextBuilder& out, const char* name, std::size_t count, std::size_t maxValue, Random& random)
{
    out.BeginArray(name, count);
    for (std::size_t i = 0; i < count; ++i) {
        out.Word(std::to_string(random.Between(1, maxValue)));
    }
    out.EndArray(name);
}

// One boundary condition: the values the host reads and the face arrays that
// averaging nodes copy. Keys within each group are in ordinal order.
void BoundaryCondition(SettingsTextBuilder& out, std::size_t index, const std::string& guid, const DocumentShape& shape,
                       Random& random)
{
    static const std::array<const char*, 6> Kinds = {"Inlet Velocity", "Environment Pressure", "Outlet Volume Flow",
                                                     "Real Wall",      "Heat Source",          "Fan"};
    out.BeginChild("BC", index);
    out.Value("Enabled", random.Below(8) == 0 ? "0" : "1");
    out.Value("GUID", guid);
    out.Value("HeatTransferCoefficient", DoubleText(random.Uniform(0.0, 50.0)));
    out.Value("Name", std::string(Kinds[random.Below(Kinds.size())]) + ' ' + std::to_string(index + 1));
    out.Value("Pressure", DoubleText(random.Uniform(90000.0, 110000.0)));
    out.Value("Temperature", DoubleText(random.Uniform(250.0, 400.0)));
    out.Value("Type", std::to_string(random.Between(1, 40)));
    // Seven values and three arrays make ten children without this one. It also takes a draw, so
    // the two forms differ in all random text after the first boundary condition's "Type".
    if (shape.ElevenChildren) {
        out.Value("Velocity", DoubleText(random.Uniform(0.0, 30.0)));
    }
    IntegerArray(out, "BodiesIDs", random.Between(1, 3), 500, random);
    // Below(5) gives 0 to 4 keys, so empty arrays occur as well.
    IntegerArray(out, "Excluded_Faces_Keys", random.Below(5), 2000000, random);
    IntegerArray(out, "Faces_Keys", random.Between(shape.MinFacesKeys, shape.MaxFacesKeys), 2000000, random);
    out.EndChild("BC");
}

void AmbientParameter(SettingsTextBuilder& out, std::size_t count, Random& random)
{
    // 1077 is the time step that transient runs substitute; make it common.
    static const std::array<int, 8> Types = {1, 2, 5, 12, 33, 1001, 1077, 2048};
    out.BeginChild("AmbientParameter", 0);
    out.Value("AmbientPressure", "101325");
    // The 17-digit form of 293.2, as DoubleText would print it.
    out.Value("AmbientTemperature", "293.19999999999999");
    out.BeginChild("ExcelParameterCollection", 0);
    out.Value("Description", "Parameters linked to the project workbook");
    for (std::size_t i = 0; i < count; ++i) {
        // Cycles through the eight types, so a 1077 first appears at i = 6 and then at every
        // eighth parameter. Fewer than seven parameters contain none.
        const int type = Types[i % Types.size()];
        out.BeginChild("ExcelParameter", i);
        out.Value("ExcelParameterName", "Parameter " + std::to_string(i + 1));
        out.Value("ExcelParameterType", std::to_string(type));
        out.Value("ExcelParameterValue", DoubleText(random.Uniform(0.0, 1000.0)));
        out.EndChild("ExcelParameter");
    }
    out.EndChild("ExcelParameterCollection");
    out.EndChild("AmbientParameter");
}

void ConvergenceOptions(SettingsTextBuilder& out, std::size_t goals, Random& random)
{
    out.BeginChild("ConvergenceOptions", 0);
    out.Value("MaxIterations", "4000");
    out.Value("MaxPhysTime", "0");
    out.Value("UseMaxPhysTime", "0");
    out.BeginChild("GoalsInfo", 0);
    for (std::size_t i = 0; i < goals; ++i) {
        out.BeginChild("GoalInfo", i);
        out.Value("GUID", GuidText(random));
        out.Value("Name", "Goal " + std::to_string(i + 1));
        out.Value("Parameter", std::to_string(random.Between(1, 60)));
        out.EndChild("GoalInfo");
    }
    out.EndChild("GoalsInfo");
    out.EndChild("ConvergenceOptions");
}

} // namespace

DocumentShape ShapeForSize(std::size_t utf8Bytes)
{
    // A boundary condition takes about 600 bytes of text, an Excel parameter
    // about 160 and a goal about 150.
    DocumentShape shape;
    // Multiplying before dividing keeps the integer rounding small. For 10 MB (10485760 bytes)
    // this gives 12233 boundary conditions, 1310 parameters and 699 goals. MeshWords stays 0,
    // which makes GenerateDocument fill up to the target with numbers.
    shape.BoundaryConditions = utf8Bytes * 7 / 10 / 600;
    shape.ExcelParameters = utf8Bytes * 2 / 100 / 160;
    shape.Goals = utf8Bytes / 100 / 150;
    shape.TargetUtf8Bytes = utf8Bytes;
    return shape;
}

DocumentShape DenseShapeForSize(std::size_t utf8Bytes)
{
    // At 10 MB the scale is 0.25: 15000 boundary conditions, 225000 mesh words, 58 parameters and
    // 26 goals.
    const double scale = static_cast<double>(utf8Bytes) / (40.0 * 1024 * 1024);
    DocumentShape shape;
    shape.BoundaryConditions = static_cast<std::size_t>(60000 * scale);
    shape.MeshWords = static_cast<std::size_t>(900000 * scale);
    // The added 8 is one full round of the parameter types, so even a tiny document has a time
    // step to substitute.
    shape.ExcelParameters = static_cast<std::size_t>(200 * scale) + 8;
    shape.Goals = static_cast<std::size_t>(100 * scale) + 1;
    // With MeshWords above 0 the target no longer limits the text; it only sizes the reservation.
    shape.TargetUtf8Bytes = utf8Bytes;
    shape.MinFacesKeys = 1;
    shape.MaxFacesKeys = 20;
    shape.ElevenChildren = true;
    shape.ShortMeshWords = true;
    return shape;
}

DocumentShape NamedShapeForSize(const std::string& name, std::size_t utf8Bytes)
{
    if (name == "bench") {
        return ShapeForSize(utf8Bytes);
    }
    if (name == "dense") {
        return DenseShapeForSize(utf8Bytes);
    }
    throw std::invalid_argument("unknown document shape \"" + name + "\" (bench, dense)");
}

GeneratedDocument GenerateDocument(const DocumentShape& shape, std::uint64_t seed)
{
    GeneratedDocument document;
    document.Shape = shape;
    Random random(seed);
    // The builder holds a reference to this same string, so the raw header and footer lines and
    // the builder's elements land in one text in the order of the calls.
    std::string& text = document.Utf8;
    text.reserve(shape.TargetUtf8Bytes + shape.BoundaryConditions * 700 + (1 << 16));
    SettingsTextBuilder out(text);

    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<settings product=\"regression test\" version =\"1\">\n";
    out.Value("ProjectName", "Coupled cooling study");
    out.Value("Version", "2024.1");
    IntegerArray(out, "SolverFlags", 16, 9, random);
    AmbientParameter(out, shape.ExcelParameters, random);
    ConvergenceOptions(out, shape.Goals, random);

    out.BeginChild("Features_BC", 0);
    out.Value("Count", std::to_string(shape.BoundaryConditions));
    document.BcGuids.reserve(shape.BoundaryConditions);
    for (std::size_t i = 0; i < shape.BoundaryConditions; ++i) {
        const std::string guid = GuidText(random);
        // Kept exactly as written, braces included, so that a node map can be keyed with the
        // document's own spelling.
        document.BcGuids.emplace_back(guid.begin(), guid.end());
        BoundaryCondition(out, i, guid, shape, random);
    }
    out.EndChild("Features_BC");

    // The numeric array fills the rest; its size is known once its words are.
    const std::size_t closing = 96;
    // Collected apart from the document, because the opening tag in front of them carries their
    // count.
    std::string words;
    std::size_t count = 0;
    char shortWord[32];
    // Either an exact word count or a fill up to the target. The fill checks the size before each
    // word and allows a flat 96 bytes for the surrounding tags, so the document ends near the
    // target, not exactly on it. If the sections above already reach the target, no word is added.
    while (shape.MeshWords > 0 ? count < shape.MeshWords
                               : out.Size() + words.size() + closing < shape.TargetUtf8Bytes) {
        const double value = random.Uniform(-2.0, 2.0);
        if (shape.ShortMeshWords) {
            std::snprintf(shortWord, sizeof shortWord, "%.6f", value);
            words += shortWord;
        } else {
            words += DoubleText(value);
        }
        words += ' ';
        ++count;
    }
    out.BeginChild("MeshData", 0);
    out.Value("Description", "Node coordinates");
    out.BeginArray("NodeCoordinates", count);
    out.Words(words);
    out.EndArray("NodeCoordinates");
    out.EndChild("MeshData");
    text += "</settings>\n";

    document.NumericWords = count;
    // Widens one byte to one character, which is right for ASCII text only; any other character
    // added to the generator would break the match between the two texts.
    document.Utf16.assign(text.begin(), text.end());
    return document;
}

} // namespace TandrelBench
