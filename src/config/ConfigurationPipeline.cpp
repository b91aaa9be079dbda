#include "config/ConfigurationSteps.h"
#include "config/HostTextBuffer.h"
#include "platform/LargeBlock.h"
#include "platform/TextBlockBuffer.h"
#include "settings/SettingsMemory.h"

#include <algorithm>
#include <clocale>
#include <memory>
#include <new>
#include <optional>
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
            ThrowReaderHandedOverNothing();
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

void ThrowReaderHandedOverNothing()
{
    // Asking again would wait forever.
    throw InvalidProjectError("a stream reader handed over no code unit without reporting its end");
}

void DrainTextBlocks(const INativeStreamReader& reader, TextBlockBuffer& text)
{
    // Blocks grow with the text, so a long one takes few of them, and are
    // never joined: the tree reads them where they are and keeps them.
    constexpr std::size_t LargestBlockUnits = std::size_t(1) << 22;
    std::size_t room = DrainBufferUnits;
    bool ended = false;
    while (!ended) {
        auto* block = static_cast<WideChar*>(AllocateBlock(room * sizeof(WideChar)));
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
        // no memory of the machine (beyond the large page they begin in).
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
                                         const std::shared_ptr<NativeTransientData>& optionalTransientData,
                                         ISettingsReadObserver* observer, const TimeStepSubstituted& substituted)
{
    // Constructed first: the root switches LC_NUMERIC to "C" for the run.
    CKivoProjectSettings settings;
    CKivoProjectSettings::CallbackPtr callback;
    if (optionalTransientData) {
        callback = MakeTimeStepSubstitution(optionalTransientData->TimeStep, substituted);
    }
    if (observer != nullptr) {
        ReadObserved(settings, stream, callback, *observer);
    } else {
        settings.Read(stream, callback);
    }
    return settings;
}

ProjectStatus AdjustProjectSettings(const NativeCorvaneProject& project, CKivoProjectSettings& settings,
                                    bool verdictOnly)
{
    const ProjectStatus averaged = verdictOnly ? AveragingNodesVerdict(settings)
                                   : project.MatchGuids
                                       ? CreateAveragingNodes(settings, MatchNodeMapGuids(settings, *project.NodeMap))
                                       : CreateAveragingNodes(settings, *project.NodeMap);
    if (averaged != ProjectStatus::Written || !project.OptionalTransientData) {
        return averaged;
    }
    return SetMaxPhysTime(settings, *project.OptionalTransientData);
}

namespace {

// `locale` is taken just before the root is made, so it aims at the name the
// root saves; a locale the host sets while its text is read is its own and
// comes back in `hostLocale`.
ProjectStatus RunProject(const NativeCorvaneProject& project, std::size_t index, IProjectRunWatcher* watcher,
                         RunMode mode, int* systemError, std::optional<NumericLocaleCheck>& locale,
                         std::string& hostLocale)
{
    ISettingsReadObserver* observer = watcher != nullptr ? watcher->ProjectStarting(index, project) : nullptr;
    TimeStepSubstituted substituted;
    if (watcher != nullptr) {
        substituted = [watcher](const CKivoProjectSettings& node, const WideString& text) {
            watcher->TimeStepSubstituted(node, text);
        };
    }
    CKivoProjectSettings settings = [&] {
        // The reader asks for the text a block at a time and copies out what
        // the tree keeps: the whole text is never held.
        locale.emplace();
        HostTextBuffer text(*project.ProjectConfig, locale->Name());
        WideIStream stream(&text);
        CKivoProjectSettings read = ReadProjectSettings(stream, project.OptionalTransientData, observer, substituted);
        text.ReadToEnd();
        hostLocale = text.HostLocale();
        return read;
    }();
    if (watcher != nullptr) {
        watcher->ProjectRead(settings);
    }

    const ProjectStatus adjusted = AdjustProjectSettings(project, settings, mode == RunMode::CheckOnly);
    if (watcher != nullptr) {
        watcher->ProjectAdjusted(adjusted, settings);
    }
    if (adjusted != ProjectStatus::Written || mode == RunMode::CheckOnly) {
        // The file is not opened, so whatever lies at the path stays.
        return adjusted;
    }
    const ProjectStatus written = ToProjectStatus(settings.WriteFile(project.XmlConfigPath, systemError));
    // Written and closed: a tool that exits next may skip taking it apart.
    SettingsMemory::LeaveTreeToProcessExit(settings);
    return written;
}

ProjectStatus RunProjectChecked(const NativeCorvaneProject& project, std::size_t index, IProjectRunWatcher* watcher,
                                RunMode mode, int* systemError)
{
    // The project's root switches LC_NUMERIC while it exists; once it is
    // gone the name it saved must be back, or the project is not a success.
    std::optional<NumericLocaleCheck> locale;
    std::string hostLocale;
    const ProjectStatus status = RunProject(project, index, watcher, mode, systemError, locale, hostLocale);
    if (locale) {
        locale->Confirm();
        // A locale the host switched to while its text was read is its own,
        // once the root has restored what it saved.
        if (!hostLocale.empty() && hostLocale != locale->Name() &&
            std::setlocale(LC_NUMERIC, hostLocale.c_str()) == nullptr) {
            throw std::bad_alloc();
        }
    }
    return status;
}

// Every record checked before the first is drained: nothing is written for
// a list that cannot be run to its end.
void CheckRecords(const NativeProjectList& projects)
{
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
}

ConfigurationResult Run(const NativeProjectList& projects, IProjectRunWatcher* watcher, RunMode mode)
{
    CheckRecords(projects);
    ConfigurationResult result;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        int systemError = 0;
        const ProjectStatus status = RunProjectChecked(*projects[i], i, watcher, mode, &systemError);
        if (!result.Succeeded()) {
            // Checking on past the project the write stops at.
            continue;
        }
        result.Status = status;
        result.SystemError = systemError;
        if (!result.Succeeded()) {
            if (mode == RunMode::Write) {
                break;
            }
            continue;
        }
        ++result.ProjectsWritten;
        if (watcher != nullptr && mode == RunMode::Write) {
            watcher->ProjectWritten(i);
        }
    }
    return result;
}

} // namespace

ProjectStatus WriteProjectXmlConfigFile(const NativeCorvaneProject& project, int* systemError)
{
    return RunProjectChecked(project, 0, nullptr, RunMode::Write, systemError);
}

ConfigurationResult RunProjects(const NativeProjectList& projects, IProjectRunWatcher& watcher, RunMode mode)
{
    return Run(projects, &watcher, mode);
}

ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects)
{
    return Run(projects, nullptr, RunMode::Write);
}

namespace {

// Watches nothing but the files written: the reads go unobserved.
class WrittenWatcher final : public IProjectRunWatcher {
public:
    explicit WrittenWatcher(const ProjectWrittenCallback& written) : m_written(written) {}
    ISettingsReadObserver* ProjectStarting(std::size_t, const NativeCorvaneProject&) override { return nullptr; }
    void TimeStepSubstituted(const CKivoProjectSettings&, const WideString&) override {}
    void ProjectRead(const CKivoProjectSettings&) override {}
    void ProjectAdjusted(ProjectStatus, const CKivoProjectSettings&) override {}
    void ProjectWritten(std::size_t index) override { m_written(index); }

private:
    const ProjectWrittenCallback& m_written;
};

} // namespace

ConfigurationResult WriteTandrelXmlConfigFilesWithResult(NativeProjectList projects,
                                                         const ProjectWrittenCallback& written)
{
    if (!written) {
        return Run(projects, nullptr, RunMode::Write);
    }
    WrittenWatcher watcher(written);
    return Run(projects, &watcher, RunMode::Write);
}

bool WriteTandrelXmlConfigFiles(NativeProjectList projects)
{
    return WriteTandrelXmlConfigFilesWithResult(std::move(projects)).Succeeded();
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
