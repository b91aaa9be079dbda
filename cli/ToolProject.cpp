/*
 * Turns a ProjectSpec into the project object that the library runs. ToolProject answers the
 * library's questions from what it took from the spec at construction, and its SettingsFileReader
 * supplies the settings text. That text comes from a file or from a string already held, passes
 * through Read and then the lookahead, and leaves by blocks or unit by unit. Both ways out share
 * one position in the text, which only moves forward. The remaining functions build names for
 * messages and decode the output path.
 */
#include "ToolProject.h"

#include "InputFile.h"
#include "ToolError.h"
#include "platform/UnitLookahead.h"
#include "platform/Utf8.h"

#include <algorithm>

namespace TandrelTool {
namespace {

using namespace Tessaly::CorvaneUtils;

// Decodes the settings file while the library drains it, a block at a
// time, so that the tool never holds the file's bytes or its whole text;
// or hands over the text that a command already holds.
class SettingsFileReader final : public IStreamReader {
    // The source's fetch, first in the class: the calls below deduce its type.
    auto Fetcher() const
    {
        return [this](WideChar* buffer, std::size_t capacity, bool& ended) { return Read(buffer, capacity, ended); };
    }

public:
    SettingsFileReader(const ProjectSpec& spec, std::size_t index, std::shared_ptr<RunProgress> progress)
        : m_held(spec.SettingsText), m_index(index), m_progress(std::move(progress))
    {
        // Exactly one source is in use: m_text is filled only when the spec holds no text, and
        // Read relies on that when it dereferences m_text.
        if (!m_held) {
            m_text.emplace(spec.SettingsPath, SettingsName(spec), spec.SettingsFromStandardInput);
        }
    }

    BlockReader ReadBlock() const override
    {
        // The function returned captures `this` without owning it, so the reader must outlive it.
        // The same holds for EndOfStream and ReadNext.
        return [this](WideChar* buffer, std::size_t capacity, bool& ended) {
            return m_lookahead.ReadBlock(buffer, capacity, ended, Fetcher());
        };
    }

    // The unit-by-unit road, for a caller that takes no blocks.
    std::function<bool()> EndOfStream() const override
    {
        return [this] { return m_lookahead.EndOfStream(Fetcher()); };
    }

    std::function<WideChar()> ReadNext() const override
    {
        return [this] { return m_lookahead.ReadNext(Fetcher()); };
    }

private:
    // The one place where units are fetched, whichever interface the caller uses. The interface's
    // methods are const, so the state that reading advances is mutable.
    std::size_t Read(WideChar* buffer, std::size_t capacity, bool& ended) const
    {
        // Runs on each fetch, for a held text as well as a file, so the progress pointer must not
        // be null.
        m_progress->Reach(m_index);
        if (!m_held) {
            return m_text->ReadUnits(buffer, capacity, ended);
        }
        // A held text of 10 units read with room for 4 comes out as 4, 4 and 2, with `ended` set
        // on the third call. With 8 units it is set on the second, together with a full block; an
        // empty text gives 0 units and `ended` at once.
        const std::size_t count = std::min(capacity, m_held->size() - m_heldAt);
        std::copy_n(m_held->data() + m_heldAt, count, buffer);
        m_heldAt += count;
        ended = m_heldAt == m_held->size();
        return count;
    }

    mutable std::optional<InputTextReader> m_text;
    std::shared_ptr<const WideString> m_held;
    mutable std::size_t m_heldAt = 0;
    std::size_t m_index;
    std::shared_ptr<RunProgress> m_progress;
    mutable UnitLookahead m_lookahead;
};

class FixedTransientData final : public ITransientData {
public:
    explicit FixedTransientData(const TransientSpec& spec) : m_spec(spec) {}
    double TimeStep() const override { return m_spec.TimeStep; }
    double Duration() const override { return m_spec.Duration; }

private:
    // A copy, so the values stay valid whatever becomes of the spec.
    TransientSpec m_spec;
};

class ToolProject final : public ICorvaneProject, public IGuidMatchingProject, public INativeNodeMapProject {
public:
    ToolProject(const ProjectSpec& spec, std::size_t index, const std::shared_ptr<RunProgress>& progress)
        : m_reader(std::make_shared<SettingsFileReader>(spec, index, progress)), m_path(spec.OutputPathText),
          m_nodeMap(spec.NodeMap),
          m_transient(spec.Transient ? std::make_shared<FixedTransientData>(*spec.Transient) : nullptr),
          m_matchGuids(spec.MatchGuids)
    {
    }

    std::shared_ptr<IStreamReader> ProjectConfig() const override { return m_reader; }
    std::optional<WideString> XmlConfigPath() const override { return m_path; }
    // Only for a caller other than the library, which takes NativeNodeMap.
    std::shared_ptr<const NodeDictionary> NodeMap() const override
    {
        // Copies the whole node map into a new dictionary on each call, whereas NativeNodeMap
        // shares the one already held. The held pointer must not be null here.
        return std::make_shared<const NodeDictionary>(m_nodeMap->begin(), m_nodeMap->end());
    }
    std::shared_ptr<const NativeTandrelXmlConfig::NativeNodeMap> NativeNodeMap() const override { return m_nodeMap; }
    std::shared_ptr<ITransientData> OptionalTransientData() const override { return m_transient; }
    bool MatchGuids() const override { return m_matchGuids; }

private:
    std::shared_ptr<IStreamReader> m_reader;
    WideString m_path;
    std::shared_ptr<const NativeTandrelXmlConfig::NativeNodeMap> m_nodeMap;
    std::shared_ptr<ITransientData> m_transient;
    bool m_matchGuids;
};

} // namespace

namespace {

// With the origin "job.json" and the name "a.settings" this gives "job.json: a.settings"; without
// an origin the name stands alone.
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
    // An output path of "-" means standard output, so the message names that and not the dash.
    return InProject(project, project.OutputPath == "-" ? "standard output" : project.OutputPath);
}

WideString OutputPathText(const std::string& path)
{
    try {
        // A decoding failure is turned into a ToolInputError with the path as its subject, so that
        // the report can say which output path was meant.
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
