#include "InputFile.h"

#include "Descriptor.h"
#include "InputEncoding.h"
#include "ToolError.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TandrelTool {
namespace {

namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

std::string ReadAll(const Descriptor& file, const std::string& name)
{
    std::string bytes;
    struct stat status {};
    if (::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char block[65536];
    for (;;) {
        const ssize_t count = ::read(file.Get(), block, sizeof block);
        if (count == 0) {
            return bytes;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ToolInputError(name, std::string("cannot read: ") + std::strerror(errno));
        }
        bytes.append(block, static_cast<std::size_t>(count));
    }
}

} // namespace

std::string ReadFileBytes(const std::string& path, const std::string& name)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        throw ToolInputError(name, std::string("cannot open: ") + std::strerror(errno));
    }
    return ReadAll(file, name);
}

std::string ReadStandardInputBytes()
{
    return ReadAll(Descriptor(STDIN_FILENO), "standard input");
}

WideString ReadInputText(const std::string& path, const std::string& name, bool fromStandardInput)
{
    const std::string bytes = fromStandardInput ? ReadStandardInputBytes() : ReadFileBytes(path, name);
    if (const std::string unreadable = UnreadableEncoding(bytes); !unreadable.empty()) {
        throw ToolInputError(name, unreadable);
    }
    try {
        return Utf8::DecodeTextFile(bytes);
    } catch (const Utf8::DecodeError& error) {
        throw ToolInputError(name, error.what());
    }
}

} // namespace TandrelTool
