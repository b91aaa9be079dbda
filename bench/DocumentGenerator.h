#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TandrelBench {

// What a generated document holds. The large numeric array takes whatever
// room is left up to TargetUtf8Bytes (none when the rest already fills it),
// or exactly MeshWords words when that is given.
struct DocumentShape {
    std::size_t BoundaryConditions = 0;
    std::size_t ExcelParameters = 0;
    std::size_t Goals = 0;
    std::size_t TargetUtf8Bytes = 0;
    std::size_t MeshWords = 0;
    // Words of each boundary condition's "Faces_Keys".
    std::size_t MinFacesKeys = 4;
    std::size_t MaxFacesKeys = 40;
    // An eleventh child ("Velocity") in every boundary condition.
    bool ElevenChildren = false;
    // Mesh words in six decimals rather than the tree's 17 digits.
    bool ShortMeshWords = false;
};

// A document of about `utf8Bytes` in the proportions of a large project:
// about 70% of the text in boundary conditions, a quarter in the numeric
// array, the rest in Excel parameters and goals.
DocumentShape ShapeForSize(std::size_t utf8Bytes);

// A document dense with boundary conditions: at 40 MB, 60,000 of them with
// eleven children each and short face-key lists, and 900,000 mesh words;
// smaller and larger sizes in proportion.
DocumentShape DenseShapeForSize(std::size_t utf8Bytes);

// The shapes `process_bench` and `settings_bench` run: "bench" (the bench's
// own) and "dense"; an unknown name throws std::invalid_argument.
DocumentShape NamedShapeForSize(const std::string& name, std::size_t utf8Bytes);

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
