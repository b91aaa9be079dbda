#include "config/ConfigurationSteps.h"
#include "platform/wmembuf.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

// Fills up to `room` units; fewer only when the reader reports its end.
std::size_t FillBlock(const INativeStreamReader& reader, WideChar* block, std::size_t room, bool& ended)
{
    std::size_t filled = 0;
    while (filled < room && !ended) {
        filled += std::min(reader.ReadBlock(block + filled, room - filled, ended), room - filled);
    }
    return filled;
}

ProjectStatus ToProjectStatus(CKivoProjectSettings::WriteStatus status)
{
    switch (status) {
    case CKivoProjectSettings::WriteStatus::Written:
        return ProjectStatus::Written;
    case CKivoProjectSettings::WriteStatus::PathHoldsNul:
        return ProjectStatus::PathHoldsNul;
    case CKivoProjectSettings::WriteStatus::CannotOpen:
        return ProjectStatus::CannotOpenOutput;
    case CKivoProjectSettings::WriteStatus::Incomplete:
        break;
    }
    return ProjectStatus::OutputIncomplete;
}

} // namespace

std::vector<WideChar> ReadAllCharacters(const INativeStreamReader& reader)
{
    std::vector<WideChar> text(DrainBufferUnits);
    bool ended = false;
    text.resize(FillBlock(reader, text.data(), text.size(), ended));
    if (ended) {
        return text;
    }

    // A longer text is kept in blocks of the same room while it arrives and
    // then joined once into a buffer of exactly its size: at most twice the
    // text (plus one block) is held at any moment, where a doubling vector
    // holds three times the text while it grows.
    std::vector<std::unique_ptr<WideChar[]>> blocks;
    std::size_t total = text.size();
    std::size_t lastBlockSize = 0;
    while (!ended) {
        blocks.emplace_back(new WideChar[DrainBufferUnits]);
        lastBlockSize = FillBlock(reader, blocks.back().get(), DrainBufferUnits, ended);
        total += lastBlockSize;
    }

    std::vector<WideChar> joined;
    joined.reserve(total);
    joined.insert(joined.end(), text.begin(), text.end());
    std::vector<WideChar>().swap(text);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t size = i + 1 == blocks.size() ? lastBlockSize : DrainBufferUnits;
        joined.insert(joined.end(), blocks[i].get(), blocks[i].get() + size);
        blocks[i].reset();
    }
    return joined;
}

CKivoProjectSettings ReadProjectSettings(WideIStream& stream,
                                         const std::shared_ptr<NativeTransientData>& optionalTransientData)
{
    // Constructed first: the root switches LC_NUMERIC to "C" for the run.
    CKivoProjectSettings settings;
    if (!optionalTransientData) {
        settings.Read(stream);
        return settings;
    }
    settings.Read(stream, MakeTimeStepSubstitution(optionalTransientData->TimeStep));
    return settings;
}

ProjectStatus AdjustProjectSettings(const NativeCorvaneProject& project, CKivoProjectSettings& settings)
{
    const ProjectStatus averaged = CreateAveragingNodes(settings, *project.NodeMap);
    if (averaged != ProjectStatus::Written || !project.OptionalTransientData) {
        return averaged;
    }
    return SetMaxPhysTime(settings, *project.OptionalTransientData);
}

ProjectStatus WriteProjectXmlConfigFile(const NativeCorvaneProject& project, int* systemError)
{
    CKivoProjectSettings settings = [&project] {
        const std::vector<WideChar> text = ReadAllCharacters(*project.ProjectConfig);
        // The stream reads the text in place; text, buffer and stream go as
        // soon as the tree is read, which lowers the project's peak memory.
        wmembuf buffer(text.data(), text.data() + text.size());
        WideIStream stream(&buffer);
        return ReadProjectSettings(stream, project.OptionalTransientData);
    }();

    const ProjectStatus adjusted = AdjustProjectSettings(project, settings);
    if (adjusted != ProjectStatus::Written) {
        // The file is not opened, so whatever lies at the path stays.
        return adjusted;
    }
    return ToProjectStatus(settings.WriteFile(project.XmlConfigPath, systemError));
}

ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects)
{
    ConfigurationResult result;
    for (const std::shared_ptr<NativeCorvaneProject>& project : projects) {
        result.Status = WriteProjectXmlConfigFile(*project, &result.SystemError);
        if (!result.Succeeded()) {
            break;
        }
        ++result.ProjectsWritten;
    }
    return result;
}

bool WriteTandrelXmlConfigFiles(NativeProjectList projects)
{
    return WriteTandrelXmlConfigFilesWithResult(std::move(projects)).Succeeded();
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
