#include "config/ConfigurationSteps.h"
#include "platform/TextBlockBuffer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

// Fills up to `room` units; fewer only when the reader reports its end.
std::size_t FillBlock(const INativeStreamReader& reader, WideChar* block, std::size_t room, bool& ended)
{
    std::size_t filled = 0;
    while (filled < room && !ended) {
        const std::size_t count = reader.ReadBlock(block + filled, room - filled, ended);
        if (count == 0 && !ended) {
            // Asking again would wait forever.
            throw InvalidProjectError("a stream reader handed over no code unit without reporting its end");
        }
        filled += std::min(count, room - filled);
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

void DrainTextBlocks(const INativeStreamReader& reader, TextBlockBuffer& text)
{
    // Blocks grow with the text, so a long one takes few of them, and are
    // never joined: the tree reads them where they are and keeps them.
    constexpr std::size_t LargestBlockUnits = std::size_t(1) << 22;
    std::size_t room = DrainBufferUnits;
    bool ended = false;
    while (!ended) {
        auto* block = static_cast<WideChar*>(::operator new(room * sizeof(WideChar)));
        std::size_t filled = 0;
        try {
            filled = FillBlock(reader, block, room, ended);
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        if (filled == 0) {
            ::operator delete(block);
            break;
        }
        // Units the last block did not fill were never touched, so they take
        // no memory of the machine.
        text.Append(block, filled);
        room = std::min(room * 2, LargestBlockUnits);
    }
}

std::vector<WideChar> ReadAllCharacters(const INativeStreamReader& reader)
{
    TextBlockBuffer blocks;
    DrainTextBlocks(reader, blocks);
    std::vector<WideChar> text;
    text.reserve(std::max(blocks.Size(), DrainBufferUnits));
    for (const TextBlockBuffer::Block& block : blocks.Blocks()) {
        text.insert(text.end(), block.Units, block.Units + block.Size);
    }
    return text;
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

namespace {

ProjectStatus WriteProjectSettings(const NativeCorvaneProject& project, int* systemError)
{
    CKivoProjectSettings settings = [&project] {
        // The tree takes the drained blocks over and keeps its names and
        // texts where they lie in them: the text is held once, by the tree.
        TextBlockBuffer text;
        DrainTextBlocks(*project.ProjectConfig, text);
        WideIStream stream(&text);
        return ReadProjectSettings(stream, project.OptionalTransientData);
    }();

    const ProjectStatus adjusted = AdjustProjectSettings(project, settings);
    if (adjusted != ProjectStatus::Written) {
        // The file is not opened, so whatever lies at the path stays.
        return adjusted;
    }
    return ToProjectStatus(settings.WriteFile(project.XmlConfigPath, systemError));
}

} // namespace

ProjectStatus WriteProjectXmlConfigFile(const NativeCorvaneProject& project, int* systemError)
{
    // The project's root switches LC_NUMERIC while it exists; once it is
    // gone the host's locale must be back, or the project is not a success.
    NumericLocaleCheck locale;
    const ProjectStatus status = WriteProjectSettings(project, systemError);
    locale.Confirm();
    return status;
}

ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects)
{
    // Every record checked before the first is drained: nothing is written
    // for a list that cannot be run to its end.
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const char* missing = !projects[i]                  ? "is null"
                              : !projects[i]->NodeMap       ? "has no node map"
                              : !projects[i]->ProjectConfig ? "has no stream reader"
                                                            : nullptr;
        if (missing != nullptr) {
            throw InvalidProjectError("project " + std::to_string(i + 1) + " of " + std::to_string(projects.size()) +
                                      " " + missing);
        }
    }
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
