/*
 * Builds the sample projects on first use as function-local statics and hands out references that
 * stay valid until the process ends. A project that names a settings file has its text read and
 * decoded anew at each request, while the generated one carries its text along. The output class
 * works on a fixed list of paths: a comparison in reference mode stores the files' bytes, and
 * later comparisons measure new files against them, so the reference call has to come first.
 */
#include "FaultFixtures.h"

#include "DocumentGenerator.h"
#include "platform/Utf8.h"

namespace FaultFixtures {

const ExampleProject& PumpHousing()
{
    static const ExampleProject Project{"pump-housing.settings",
                                        {{TANDREL_TEXT("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}"), 12},
                                         {TANDREL_TEXT("{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}"), 17},
                                         {TANDREL_TEXT("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}"), 23}},
                                        {}};
    return Project;
}

const ExampleProject& HeatExchanger()
{
    static const ExampleProject Project{"heat-exchanger.settings",
                                        {{TANDREL_TEXT("{6E7F8091-A2B3-4C4D-9E5F-60718293A4B5}"), 17},
                                         {TANDREL_TEXT("{9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}"), 31}},
                                        {}};
    return Project;
}

const ExampleProject& LargeProject()
{
    static const ExampleProject Project = [] {
        const TandrelBench::GeneratedDocument document =
            TandrelBench::GenerateDocument(TandrelBench::ShapeForSize(LargeProjectBytes));
        // SettingsFile stays empty here, and that is what makes ExampleText return GeneratedText
        // instead of opening a file.
        ExampleProject project;
        for (std::size_t i = 0; i < document.BcGuids.size(); ++i) {
            // Ids follow the order of the GUIDs and wrap to fit 16 bits: index 65535 gets 65535,
            // index 65536 gets 0 again. A GUID that came twice would keep its first id, as emplace
            // does not overwrite.
            project.Nodes.emplace(document.BcGuids[i], static_cast<std::uint16_t>(i % 65536));
        }
        project.GeneratedText = document.Utf16;
        return project;
    }();
    return Project;
}

std::filesystem::path ExamplesFolder()
{
    return TANDREL_EXAMPLES_DIR;
}

WideString ExampleText(const ExampleProject& project)
{
    if (project.SettingsFile.empty()) {
        return project.GeneratedText;
    }
    return Tessaly::CorvaneUtils::Utf8::DecodeTextFile(
        TestSupport::ReadFileBytes(ExamplesFolder() / project.SettingsFile));
}

OutputFiles OutputFiles::Numbered(const std::filesystem::path& folder, const std::string& stem, std::size_t count)
{
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(folder / (stem + std::to_string(i) + ".xml"));
    }
    return OutputFiles(std::move(paths));
}

void OutputFiles::Remove() const
{
    for (const std::filesystem::path& path : m_paths) {
        // The overload with an error code does not throw, so a file that a failed run never wrote
        // does not stop the loop.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

std::string OutputFiles::Compare(bool reference)
{
    // Everything is read before anything is stored or compared, so a missing file returns early
    // and leaves m_normal as it was.
    std::vector<std::string> contents;
    for (const std::filesystem::path& path : m_paths) {
        if (!std::filesystem::exists(path)) {
            return path.filename().string() + " was not written";
        }
        contents.push_back(TestSupport::ReadFileBytes(path));
    }
    if (reference) {
        m_normal = std::move(contents);
        return {};
    }
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // Both vectors follow the order of m_paths, so equal indexes mean the same file. This
        // relies on an earlier reference call that found all its files.
        if (contents[i] != m_normal[i]) {
            return m_paths[i].filename().string() + " differs from the normal output (" +
                   std::to_string(contents[i].size()) + " bytes, normally " + std::to_string(m_normal[i].size()) + ")";
        }
    }
    return {};
}

} // namespace FaultFixtures
