#pragma once

#include "config/NativeCorvaneProject.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ConfigTest {

using Tessaly::CorvaneUtils::INativeStreamReader;
using namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig;

// Serves a text and counts the calls; a ReadNext that does not follow an
// EndOfStream reporting more, or an EndOfStream right after another one,
// counts as out of order.
class CountingReader final : public INativeStreamReader {
public:
    explicit CountingReader(const WideString& text) : m_text(text.begin(), text.end()) {}

    bool EndOfStream() const override
    {
        ++EndOfStreamCalls;
        if (m_lastWasEndOfStream) {
            ++OutOfOrderCalls;
        }
        m_lastWasEndOfStream = true;
        return m_position >= m_text.size();
    }

    WideChar ReadNext() const override
    {
        ++ReadNextCalls;
        if (!m_lastWasEndOfStream || m_position >= m_text.size()) {
            ++OutOfOrderCalls;
        }
        m_lastWasEndOfStream = false;
        return m_position < m_text.size() ? m_text[m_position++] : WideChar(0);
    }

    mutable std::size_t EndOfStreamCalls = 0;
    mutable std::size_t ReadNextCalls = 0;
    mutable std::size_t OutOfOrderCalls = 0;

private:
    std::vector<WideChar> m_text;
    mutable std::size_t m_position = 0;
    mutable bool m_lastWasEndOfStream = false;
};

// A source whose first call fails, as a host's stream may.
class ThrowingReader final : public INativeStreamReader {
public:
    bool EndOfStream() const override { throw std::runtime_error("host stream failed"); }
    WideChar ReadNext() const override { throw std::runtime_error("host stream failed"); }
};

// A fresh folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-config-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::filesystem::path Path(const std::string& name) const { return m_path / name; }
    // The same path as a project's XmlConfigPath (ASCII names only).
    WideString WidePath(const std::string& name) const { return TestSupport::W(Path(name).string()); }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

inline std::shared_ptr<NativeCorvaneProject> MakeProject(const WideString& path,
                                                         std::shared_ptr<INativeStreamReader> reader,
                                                         NativeNodeMap nodeMap = {},
                                                         std::shared_ptr<NativeTransientData> transient = {})
{
    auto project = std::make_shared<NativeCorvaneProject>();
    project->XmlConfigPath = path;
    project->NodeMap = std::make_shared<NativeNodeMap>(std::move(nodeMap));
    project->ProjectConfig = std::move(reader);
    project->OptionalTransientData = std::move(transient);
    return project;
}

inline std::shared_ptr<NativeTransientData> Transient(double timeStep, double duration)
{
    return std::make_shared<NativeTransientData>(NativeTransientData{timeStep, duration});
}

// Sets LC_NUMERIC to a name other than "C" for a test and restores it.
class NumericLocale {
public:
    explicit NumericLocale(const char* name) : m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
        Active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    static std::string Current() { return std::setlocale(LC_NUMERIC, nullptr); }

    bool Active = false;

private:
    std::string m_saved;
};

} // namespace ConfigTest
