#pragma once

#include <tandrelxml/platform/Export.h>
#include <tandrelxml/platform/WideString.h>

#include <string>

namespace Tessaly::CorvaneUtils::SettingsText {

// The file name for a wide path on this platform: its UTF-8, a surrogate
// pair as its one four-byte sequence and an unpaired surrogate as three
// bytes (the file's content is written unit by unit). False when the path
// holds a NUL.
TANDREL_API bool ToFileName(const WideString& path, std::string& fileName);

} // namespace Tessaly::CorvaneUtils::SettingsText
