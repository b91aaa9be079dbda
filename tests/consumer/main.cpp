// Writes one configuration file and reads the goal values through the
// installed public API only, as a native host would, then uses the settings
// tree and its string type, and the C interface, from the same package.

#include "ConsumerDocument.h"

#include <tandrelxml/api/TandrelXmlConfig.h>
#include <tandrelxml/capi/tandrel.h>
#include <tandrelxml/platform/CKivoString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessaly::CorvaneUtils;

namespace {

// Each char becomes one unit, which is right for ASCII only.
WideString Widen(const std::string& ascii)
{
    return WideString(ascii.begin(), ascii.end());
}

// Serves the text one unit at a time through two closures. Both capture this, so the reader must
// outlive them, and they share m_position: the one from ReadNext advances it, the one from
// EndOfStream only looks at it.
class TextReader : public IStreamReader {
public:
    explicit TextReader(WideString text) : m_text(std::move(text)) {}
    std::function<bool()> EndOfStream() const override
    {
        return [this] { return m_position == m_text.size(); };
    }
    std::function<WideChar()> ReadNext() const override
    {
        // Does not test for the end itself; the caller has to ask the EndOfStream closure before
        // each unit.
        return [this] { return m_text[m_position++]; };
    }

private:
    WideString m_text;
    // Mutable because ReadNext is const in the interface, yet its closure moves the position.
    mutable std::size_t m_position = 0;
};

class Project : public ICorvaneProject {
public:
    explicit Project(std::string path) : m_path(std::move(path)) {}
    std::shared_ptr<IStreamReader> ProjectConfig() const override
    {
        // A new reader for each call, so every one starts at the first unit of the document.
        return std::make_shared<TextReader>(Widen(Document));
    }
    std::optional<WideString> XmlConfigPath() const override { return Widen(m_path); }
    std::shared_ptr<const NodeDictionary> NodeMap() const override
    {
        // The key equals the GUID of the document's BC; main then looks for the 7 in the written
        // file.
        return std::make_shared<NodeDictionary>(NodeDictionary{{TANDREL_TEXT("inlet"), 7}});
    }
    std::shared_ptr<ITransientData> OptionalTransientData() const override { return nullptr; }

private:
    std::string m_path;
};

// Reads the document into a tree, changes it and writes it back; false with
// a message when anything is not as the library promises.
bool UseTheSettingsTree()
{
    std::basic_stringbuf<WideChar> in(Widen(Document));
    WideIStream input(&in);
    CKivoProjectSettings root;
    root.Read(input);
    CKivoProjectSettings ambient;
    std::vector<CKivoProjectSettings> goals;
    CKivoProjectSettings options;
    if (!root.GetChild(TANDREL_TEXT("AmbientParameter"), ambient) ||
        !root.GetChild(TANDREL_TEXT("ConvergenceOptions"), options)) {
        std::cerr << "consumer: the tree lacks a node of the document\n";
        return false;
    }
    CKivoProjectSettings goalsInfo;
    options.GetChild(TANDREL_TEXT("GoalsInfo"), goalsInfo);
    std::int32_t parameter = 0;
    CKivoString guid;
    // The order matters: goals[0] is touched only once the size is known to be 1.
    if (!goalsInfo.GetChildren(TANDREL_TEXT("GoalInfo"), goals) || goals.size() != 1 ||
        !goals[0].GetValue(TANDREL_TEXT("Parameter"), parameter) || parameter != 1 ||
        !goals[0].GetValue(TANDREL_TEXT("GUID"), guid) || guid != CKivoString(Widen(GoalGuid))) {
        std::cerr << "consumer: the goal reads back wrong\n";
        return false;
    }
    // 0.5 is exact in binary and short in decimal, so the output can be searched for its literal
    // text.
    root.SetValue(TANDREL_TEXT("Added"), 0.5);
    std::basic_stringbuf<WideChar> out;
    WideOStream output(&out);
    root.Write(output);
    if (out.str().find(TANDREL_TEXT("<Added value=\"0.5\"/>")) == WideString::npos) {
        std::cerr << "consumer: the written tree lacks the added value\n";
        return false;
    }
    // Nesting beyond the reader's limit: the library's exception type is
    // the consumer's too.
    WideString deep;
    // The <= gives MaxReadDepth + 1 nested nodes, so they exceed the limit even if the settings
    // element does not count: a limit of 3 would give four. They are never closed, since the read
    // has to stop before it could miss the closing tags.
    for (int depth = 0; depth <= CKivoProjectSettings::MaxReadDepth; ++depth) {
        deep += TANDREL_TEXT("<N index=\"0\">\n");
    }
    std::basic_stringbuf<WideChar> deepText(TANDREL_TEXT("<?xml version=\"1.0\"?>\n<settings>\n") + deep);
    WideIStream deepInput(&deepText);
    // Only CKivoReadLimitError passes; another exception type leaves this function uncaught.
    try {
        CKivoProjectSettings().Read(deepInput);
        std::cerr << "consumer: the read limit was not reported\n";
        return false;
    } catch (const CKivoReadLimitError&) {
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: consumer OUTPUT\n";
        return 2;
    }
    const ProjectCollection projects{std::make_shared<Project>(argv[1])};
    if (!TandrelXmlConfig::WriteTandrelXmlConfigFiles(projects)) {
        std::cerr << "consumer: the configuration file was not written\n";
        return 1;
    }
    std::ifstream written(argv[1]);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    if (text.find("<Node_id value=\"7\"/>") == std::string::npos) {
        std::cerr << "consumer: no averaging node in the written file\n";
        return 1;
    }
    const auto goals = TandrelXmlConfig::PopulateAmbientParameterValues(Widen(Document));
    if (goals.size() != 1 || goals.begin()->second != 293.5) {
        std::cerr << "consumer: unexpected goal values\n";
        return 1;
    }
    WideString broken = Widen(Document);
    // Five units replace five, so the braces and the length of the GUID stay right and only its
    // digits are wrong: X is not hexadecimal. The text now holds {XXXX2D3C and so on.
    broken.replace(broken.find(TANDREL_TEXT("{0F1E")), 5, TANDREL_TEXT("{XXXX"));
    try {
        TandrelXmlConfig::PopulateAmbientParameterValues(broken);
        std::cerr << "consumer: a GUID error was not reported\n";
        return 1;
    } catch (const GuidFormatError&) {
        // Thrown in the library, caught here: the type is shared across it.
    }
    if (!UseTheSettingsTree()) {
        return 1;
    }
    // Compared by content, as the two functions need not return the same pointer.
    if (std::strcmp(tandrel_project_status_message(TANDREL_PROJECT_NO_FEATURES_BC),
                    NativeTandrelXmlConfig::Describe(NativeTandrelXmlConfig::ProjectStatus::NoFeaturesBC)) != 0) {
        std::cerr << "consumer: the C interface describes a status otherwise\n";
        return 1;
    }
    std::cout << "consumer: ok\n";
    return 0;
}
