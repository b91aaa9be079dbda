#include "ToolProject.h"

#include "InputFile.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <stdexcept>

namespace TandrelTool {
namespace {

using namespace Tessaly::CorvaneUtils;

class SettingsFileReader final : public IStreamReader {
public:
    SettingsFileReader(const ProjectSpec& spec, std::size_t index, std::shared_ptr<RunProgress> progress)
        : m_path(spec.SettingsPath), m_name(SettingsName(spec)), m_fromStandardInput(spec.SettingsFromStandardInput),
          m_index(index), m_progress(std::move(progress))
    {
    }

    std::function<bool()> EndOfStream() const override
    {
        return [this] { return AtEnd(); };
    }

    std::function<WideChar()> ReadNext() const override
    {
        return [this] { return Next(); };
    }

private:
    void Load() const
    {
        if (m_loaded) {
            return;
        }
        m_progress->Reach(m_index);
        m_text = ReadInputText(m_path, m_name, m_fromStandardInput);
        m_loaded = true;
    }

    bool AtEnd() const
    {
        Load();
        if (m_position < m_text.size()) {
            return false;
        }
        // The library holds its own copy from here on.
        WideString().swap(m_text);
        m_position = 0;
        return true;
    }

    WideChar Next() const
    {
        Load();
        if (m_position >= m_text.size()) {
            throw std::logic_error("ReadNext called at the end of the settings text");
        }
        return m_text[m_position++];
    }

    std::string m_path;
    std::string m_name;
    bool m_fromStandardInput;
    std::size_t m_index;
    std::shared_ptr<RunProgress> m_progress;
    mutable bool m_loaded = false;
    mutable WideString m_text;
    mutable std::size_t m_position = 0;
};

class FixedTransientData final : public ITransientData {
public:
    explicit FixedTransientData(const TransientSpec& spec) : m_spec(spec) {}
    double TimeStep() const override { return m_spec.TimeStep; }
    double Duration() const override { return m_spec.Duration; }

private:
    TransientSpec m_spec;
};

class ToolProject final : public ICorvaneProject {
public:
    ToolProject(const ProjectSpec& spec, std::size_t index, const std::shared_ptr<RunProgress>& progress)
        : m_reader(std::make_shared<SettingsFileReader>(spec, index, progress)), m_path(spec.OutputPathText),
          m_nodeMap(std::make_shared<const NodeDictionary>(spec.NodeMap)),
          m_transient(spec.Transient ? std::make_shared<FixedTransientData>(*spec.Transient) : nullptr)
    {
    }

    std::shared_ptr<IStreamReader> ProjectConfig() const override { return m_reader; }
    std::optional<WideString> XmlConfigPath() const override { return m_path; }
    std::shared_ptr<const NodeDictionary> NodeMap() const override { return m_nodeMap; }
    std::shared_ptr<ITransientData> OptionalTransientData() const override { return m_transient; }

private:
    std::shared_ptr<IStreamReader> m_reader;
    WideString m_path;
    std::shared_ptr<const NodeDictionary> m_nodeMap;
    std::shared_ptr<ITransientData> m_transient;
};

} // namespace

namespace {

std::string InProject(const ProjectSpec& project, const std::string& name)
{
    return project.Origin.empty() ? name : project.Origin + ": " + name;
}

} // namespace

std::string SettingsName(const ProjectSpec& project)
{
    return InProject(project, project.SettingsFromStandardInput ? "standard input" : project.SettingsPath);
}

std::string OutputName(const ProjectSpec& project)
{
    return InProject(project, project.OutputPath == "-" ? "standard output" : project.OutputPath);
}

WideString OutputPathText(const std::string& path)
{
    try {
        return Utf8::Decode(path);
    } catch (const Utf8::DecodeError& error) {
        throw ToolInputError(path, std::string("the output path is not UTF-8: ") + error.what());
    }
}

std::shared_ptr<ICorvaneProject> MakeToolProject(const ProjectSpec& spec, std::size_t index,
                                                 const std::shared_ptr<RunProgress>& progress)
{
    return std::make_shared<ToolProject>(spec, index, progress);
}

} // namespace TandrelTool
