#pragma once

#include "support/TestSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace TestSupport {

// A fresh folder for one test, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // A name no other run holds: create_directory makes it or says it exists.
        std::random_device seed;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = temporary / ("tandrel-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& Path() const noexcept { return m_path; }
    std::filesystem::path Path(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bytes of a file written in text mode, each of the system's line ends
// read back as a line feed; a bare line feed where the system writes CR LF
// stays visible as "<bare LF>".
inline std::string ReadTextFileBytes(const std::filesystem::path& path)
{
    const std::string bytes = ReadFileBytes(path);
    const std::string lineEnd = TextLineEnd;
    if (lineEnd == "\n") {
        return bytes;
    }
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, lineEnd.size(), lineEnd) == 0) {
            text += '\n';
            i += lineEnd.size() - 1;
        } else if (bytes[i] == '\n') {
            text += "<bare LF>";
        } else {
            text += bytes[i];
        }
    }
    return text;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace TestSupport
