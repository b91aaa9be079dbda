// Writes one configuration file and reads the goal values through the
// installed public API only, as a native host would.

#include <tandrelxml/api/TandrelXmlConfig.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace Tessaly::CorvaneUtils;

namespace {

const char* const Document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<settings product=\"regression test\" version =\"1\">\n"
                             "<AmbientParameter index=\"0\">\n"
                             "<ExcelParameterCollection index=\"0\">\n"
                             "<ExcelParameter index=\"0\">\n"
                             "<ExcelParameterType value=\"1\"/>\n"
                             "<ExcelParameterValue value=\"293.5\"/>\n"
                             "</ExcelParameter>\n"
                             "</ExcelParameterCollection>\n"
                             "</AmbientParameter>\n"
                             "<ConvergenceOptions index=\"0\">\n"
                             "<GoalsInfo index=\"0\">\n"
                             "<GoalInfo index=\"0\">\n"
                             "<GUID value=\"{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}\"/>\n"
                             "<Parameter value=\"1\"/>\n"
                             "</GoalInfo>\n"
                             "</GoalsInfo>\n"
                             "</ConvergenceOptions>\n"
                             "<Features_BC index=\"0\">\n"
                             "<BC index=\"0\">\n"
                             "<GUID value=\"inlet\"/>\n"
                             "<Faces_Keys size=\"1\"> 4 </Faces_Keys>\n"
                             "</BC>\n"
                             "</Features_BC>\n"
                             "</settings>\n";

WideString Widen(const std::string& ascii)
{
    return WideString(ascii.begin(), ascii.end());
}

class TextReader : public IStreamReader {
public:
    explicit TextReader(WideString text) : m_text(std::move(text)) {}
    std::function<bool()> EndOfStream() const override
    {
        return [this] { return m_position == m_text.size(); };
    }
    std::function<WideChar()> ReadNext() const override
    {
        return [this] { return m_text[m_position++]; };
    }

private:
    WideString m_text;
    mutable std::size_t m_position = 0;
};

class Project : public ICorvaneProject {
public:
    explicit Project(std::string path) : m_path(std::move(path)) {}
    std::shared_ptr<IStreamReader> ProjectConfig() const override
    {
        return std::make_shared<TextReader>(Widen(Document));
    }
    std::optional<WideString> XmlConfigPath() const override { return Widen(m_path); }
    std::shared_ptr<const NodeDictionary> NodeMap() const override
    {
        return std::make_shared<NodeDictionary>(NodeDictionary{{u"inlet", 7}});
    }
    std::shared_ptr<ITransientData> OptionalTransientData() const override { return nullptr; }

private:
    std::string m_path;
};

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
    broken.replace(broken.find(u"{0F1E"), 5, u"{XXXX");
    try {
        TandrelXmlConfig::PopulateAmbientParameterValues(broken);
        std::cerr << "consumer: a GUID error was not reported\n";
        return 1;
    } catch (const GuidFormatError&) {
        // Thrown in the library, caught here: the type is shared across it.
    }
    std::cout << "consumer: ok\n";
    return 0;
}
