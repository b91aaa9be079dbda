#pragma once

#include <tandrelxml/platform/Export.h>

#include <stdexcept>

// Thrown when a document asks the reader for more than its own length can
// justify (nesting too deep, a child index far beyond the text). The tree
// keeps what was read before.
class TANDREL_API CKivoReadLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
