#pragma once

#include <tandrelxml/platform/WideString.h>

#include <boost/uuid/uuid.hpp>

#include <string>

namespace Tessaly::CorvaneUtils {

// The GUID a text denotes: 32 hex digits, either plain or hyphenated 8-4-4-4-12,
// optionally in curly braces. Anything else, the empty text included, throws
// GuidFormatError naming the text.
boost::uuids::uuid ParseGuidText(const WideString& text);

// A GUID text quoted for an exception's message: printable ASCII as it is,
// every other code unit as \uXXXX, long texts cut short.
std::string QuotedGuidText(const WideString& text);

} // namespace Tessaly::CorvaneUtils
