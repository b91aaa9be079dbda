/*
 * Turns a text into a GUID, leaving the parsing to GoalValues, and quotes refused texts for error
 * messages.
 */
#include "api/GuidText.h"
#include "goals/GoalValueSteps.h"
#include "platform/MessageQuote.h"

#include <tandrelxml/api/Errors.h>

#include <stdexcept>

namespace Tessaly::CorvaneUtils {

namespace {

[[noreturn]] void ThrowNoGuid(const WideString& text)
{
    throw GuidFormatError("goal GUID text " + QuotedGuidText(text) + " is no GUID");
}

} // namespace

boost::uuids::uuid ParseGuidText(const WideString& text)
{
    // The GUID starts zeroed but is returned only after parsing has succeeded.
    boost::uuids::uuid guid{};
    if (!GoalValues::TryParseGuid(text, guid)) {
        ThrowNoGuid(text);
    }
    return guid;
}

std::string QuotedGuidText(const WideString& text)
{
    return MessageQuote::QuotedAscii(text, 80);
}

} // namespace Tessaly::CorvaneUtils
