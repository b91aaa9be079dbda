#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TandrelBench {

// What a generated document holds. The large numeric array takes whatever
// room is left up to TargetUtf8Bytes (none when the rest already fills it).
struct DocumentShape {
    std::size_t BoundaryConditions = 0;
    std::size_t ExcelParameters = 0;
    std::size_t Goals = 0;
    std::size_t TargetUtf8Bytes = 0;
};

// A document of about `utf8Bytes` in the proportions of a large project:
// about 70% of the text in boundary conditions, a quarter in the numeric
// array, the rest in Excel parameters and goals.
DocumentShape ShapeForSize(std::size_t utf8Bytes);

struct GeneratedDocument {
    // The same text twice: the generator writes ASCII only.
    WideString Utf16;
    std::string Utf8;
    // The "GUID" text of every "BC" node, in document order.
    std::vector<WideString> BcGuids;
    DocumentShape Shape;
    std::size_t NumericWords = 0;
};

constexpr std::uint64_t DefaultSeed = 20240611;

// The document exactly as the writer lays it out (header, element order by
// ordinal key, one element per line), so a read and a write give the same
// bytes back. The same shape and seed give the same text on every platform.
GeneratedDocument GenerateDocument(const DocumentShape& shape, std::uint64_t seed = DefaultSeed);

} // namespace TandrelBench
