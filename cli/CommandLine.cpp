/*
 * Keeps the process's arguments as strings of its own, together with an array of pointers into
 * them that has the shape of main's argv.
 */
#include "CommandLine.h"

#if defined(_WIN32)
#include "SystemFile.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Needs windows.h first.
#include <shellapi.h>
#else
#include <csignal>
#endif

namespace TandrelTool {

CommandLine::CommandLine(int argc, char** argv)
{
#if defined(_WIN32)
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            m_arguments.push_back(Utf8Path(wide[i]));
        }
        ::LocalFree(wide);
    }
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
#else
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Still empty on POSIX systems, and on Windows when the wide command line could not be split;
    // main's arguments serve then.
    if (m_arguments.empty()) {
        m_arguments.assign(argv, argv + argc);
    }
    // The pointers lead into the strings' own buffers, so they are taken only once m_arguments is
    // complete: growing it later could move the strings and leave them dangling.
    for (std::string& argument : m_arguments) {
        m_values.push_back(argument.data());
    }
    // argv ends with a null pointer, which Count() does not include.
    m_values.push_back(nullptr);
}

} // namespace TandrelTool
