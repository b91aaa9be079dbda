#pragma once

// What the tests must know of the system they run on, from the build
// (tests/CMakeLists.txt) rather than from the platform's macros. Targets that
// do not say (the benchmarks, the fuzz targets: built on Linux only) get the
// POSIX values.
#ifndef TANDREL_TEST_OTHER_LOCALE
#define TANDREL_TEST_OTHER_LOCALE "C.utf8"
#define TANDREL_TEST_COMMA_LOCALE "de_DE.UTF-8"
#define TANDREL_TEST_TEXT_LINE_END "\n"
#define TANDREL_TEST_FILE_NAMES_ARE_BYTES true
#endif

namespace TestSupport {

// Locale names that this system's C runtime takes: one other than "C"
// ("C.utf8"; msvcrt knows none of the POSIX names), and one whose decimal
// separator is a comma.
constexpr const char* OtherLocaleName = TANDREL_TEST_OTHER_LOCALE;
constexpr const char* CommaLocaleName = TANDREL_TEST_COMMA_LOCALE;

// How a file written in text mode ends its lines: "\r\n" on Windows.
constexpr const char* TextLineEnd = TANDREL_TEST_TEXT_LINE_END;

// Whether file names are bytes, so that the library names a file by the
// UTF-8 of its UTF-16 name; on Windows the UTF-16 name is the name.
constexpr bool FileNamesAreBytes = TANDREL_TEST_FILE_NAMES_ARE_BYTES;

} // namespace TestSupport
