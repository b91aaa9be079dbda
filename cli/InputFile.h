#pragma once

#include "platform/InputEncoding.h"
#include "platform/Utf8.h"

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <memory>
#include <string>

namespace TandrelTool {

// All bytes of a file, or of standard input. Throws ToolInputError naming
// `name` when the file cannot be opened or read.
std::string ReadFileBytes(const std::string& path, const std::string& name);
std::string ReadStandardInputBytes();

// The decoded text of an input file (or standard input) a block at a time:
// bytes are read and decoded as the units are asked for, so neither the
// file's bytes nor its whole text are held. The file is opened by the first
// ReadUnits and closed when its end is reached; errors throw ToolInputError
// naming `name`.
class InputTextReader {
public:
    InputTextReader(std::string path, std::string name, bool fromStandardInput);
    InputTextReader(const InputTextReader&) = delete;
    InputTextReader& operator=(const InputTextReader&) = delete;
    ~InputTextReader();

    // Fills up to `room` units; fewer only at the end, which sets `ended`.
    std::size_t ReadUnits(WideChar* out, std::size_t room, bool& ended);

private:
    void Open();
    void ReadMore();
    void Close() noexcept;

    std::string m_path;
    std::string m_name;
    bool m_fromStandardInput;
    int m_fd = -1;
    bool m_atEnd = false;
    bool m_ended = false;
    Tessaly::CorvaneUtils::Utf8::TextDecoder m_decoder;
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_begin = 0; // bytes [m_begin, m_end) not decoded yet
    std::size_t m_end = 0;
    // Where the bytes before the buffer's first end, so that a byte that does
    // not decode is said with its line. A regular file's bytes are read
    // again for it when one does not decode (m_start: where the reading
    // began); the bytes of anything else are counted as they pass.
    Tessaly::CorvaneUtils::InputEncoding::TextPosition PassedPosition();
    Tessaly::CorvaneUtils::InputEncoding::TextPosition m_passed;
    std::size_t m_passedBytes = 0;
    long long m_start = -1;
};

// The decoded text of a file, or of standard input; errors name `name`.
WideString ReadInputText(const std::string& path, const std::string& name, bool fromStandardInput = false);

} // namespace TandrelTool
