#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstdio>

namespace Tessaly::CorvaneUtils::Platform {

// Opens (creates or truncates) the file a UTF-16 name holding no NUL names,
// to be written as text: on Windows by the name itself through the wide
// API, each line feed then written as CR LF; elsewhere by the name's UTF-8.
// Null with errno set when it cannot be opened.
std::FILE* OpenTextFileForWriting(const WideString& path);

} // namespace Tessaly::CorvaneUtils::Platform
