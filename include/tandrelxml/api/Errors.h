#pragma once

#include <tandrelxml/platform/Export.h>

#include <stdexcept>

namespace Tessaly::CorvaneUtils {

// What the host's runtime would raise, one type per kind.
// A required object is missing (the runtime's null reference).
class TANDREL_API MissingObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A goal's GUID text is no GUID (the runtime's format exception).
class TANDREL_API GuidFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Two GUID texts denote the same GUID (the runtime's argument exception).
class TANDREL_API DuplicateGuidError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Tessaly::CorvaneUtils
