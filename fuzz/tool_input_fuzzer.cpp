// Arbitrary bytes as each of the tool's inputs: a settings or JSON file to
// sniff and decode, the decoded text as a node map and as a job, and the
// bytes as a --node value. Every input decodes or gives a one-line error; what decodes
// encodes back unit for unit, and a goal key survives the JSON output.
#include "GoalsOutput.h"
#include "JobFile.h"
#include "JsonInput.h"
#include "NodeMapInput.h"
#include "ToolError.h"
#include "platform/InputEncoding.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

using namespace TandrelTool;
namespace Utf8 = Tessaly::CorvaneUtils::Utf8;

namespace {

void CheckOneLine(const std::exception& error)
{
    if (std::string_view(error.what()).find('\n') != std::string_view::npos || *error.what() == '\0') {
        std::abort();
    }
}

bool HasUnpairedSurrogate(const WideString& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

void CheckGoalsJson(const WideString& key)
{
    const std::string json = FormatGoalsJson({{key, 1.5}});
    if (HasUnpairedSurrogate(key)) {
        return; // kept as a \uXXXX escape, which strict parsers refuse
    }
    const nlohmann::json parsed = nlohmann::json::parse(json);
    if (parsed.size() != 1 || parsed.begin().key() != Utf8::EncodeCodePoints(key)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        NodeMapBuilder builder;
        builder.AddOption(bytes);
    } catch (const ToolInputError& error) {
        CheckOneLine(error);
    }

    if (Tessaly::CorvaneUtils::InputEncoding::UnreadableEncoding(bytes).find('\n') != std::string::npos) {
        std::abort();
    }

    WideString text;
    try {
        text = Utf8::DecodeTextFile(bytes);
    } catch (const Utf8::DecodeError& error) {
        CheckOneLine(error);
        if (Tessaly::CorvaneUtils::InputEncoding::DecodeErrorDetail(error, bytes).find('\n') != std::string::npos) {
            std::abort();
        }
        return 0;
    }
    if (Utf8::Decode(Utf8::EncodeCodePoints(text)) != text) {
        std::abort();
    }
    CheckGoalsJson(text);

    try {
        NodeMapBuilder builder;
        builder.AddObject(ParseJsonText(text), "map.json");
    } catch (const ToolInputError& error) {
        CheckOneLine(error);
    }
    // A node-map file, read straight into the map, says what its JSON value
    // says: the same message, or the same map.
    const auto readMap = [&text](bool asFile, std::string& message) {
        NodeMapBuilder builder;
        try {
            if (asFile) {
                builder.AddText(text, "map.json");
            } else {
                builder.AddObject(ParseJsonText(text, JsonSyntax::Relaxed), "map.json");
            }
        } catch (const ToolInputError& error) {
            CheckOneLine(error);
            message = error.what();
        }
        return builder.Map();
    };
    std::string valueMessage;
    std::string fileMessage;
    const bool sameMap = readMap(false, valueMessage) == readMap(true, fileMessage);
    if (valueMessage != fileMessage || (valueMessage.empty() && !sameMap)) {
        std::abort();
    }
    try {
        ParseJob(text, "jobs", "job.json");
    } catch (const ToolInputError& error) {
        CheckOneLine(error);
    }
    return 0;
}
