#include "platform/FileOpen.h"

#include "platform/Utf8.h"

namespace Tessaly::CorvaneUtils::Platform {

std::FILE* OpenTextFileForWriting(const WideString& path)
{
#if defined(_WIN32)
    // A narrow name would be read in the ANSI code page: another file, or none.
    return ::_wfopen(path.c_str(), L"w");
#else
    // By code point, as every other program names the file.
    return std::fopen(Utf8::EncodeCodePoints(path).c_str(), "w");
#endif
}

} // namespace Tessaly::CorvaneUtils::Platform
