#pragma once

#include "platform/wmembuf.h"
#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

namespace TestSupport {

// Reads settings text into a fresh tree, as the pipeline does: through a
// memory stream buffer over the text.
inline CKivoProjectSettings ReadText(const WideString& text, const CKivoProjectSettings::CallbackPtr& callback = {})
{
    Tessaly::CorvaneUtils::wmembuf buffer(text.data(), text.data() + text.size());
    WideIStream stream(&buffer);
    CKivoProjectSettings tree;
    tree.Read(stream, callback);
    return tree;
}

// A document: the two header lines the reader skips, then the body.
inline WideString Document(const WideString& body)
{
    return TANDREL_TEXT(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"regression test\" version =\"1\">\n") +
           body + TANDREL_TEXT("</settings>\n");
}

inline CKivoProjectSettings ReadBody(const WideString& body)
{
    return ReadText(Document(body));
}

inline WideString WriteText(const CKivoProjectSettings& tree)
{
    std::basic_stringbuf<WideChar> buffer;
    WideOStream stream(&buffer);
    tree.Write(stream);
    return buffer.str();
}

// UTF-16 text from ASCII or UTF-8 test literals, unit by unit for ASCII.
inline WideString W(const std::string& ascii)
{
    return WideString(ascii.begin(), ascii.end());
}

// Readable form for failure messages.
inline std::string Narrow(const WideString& text)
{
    std::string out;
    for (WideChar c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (c == u'\n') {
            out += "\\n";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// The tree in one line, for comparing with an expectation in a table:
// values as name="text", arrays as name[w,w], child lists as name:[{..} {..}],
// each group in key order; a double quote in a text shows as \".
inline std::string Describe(const CKivoProjectSettings& node)
{
    std::string out = "{";
    const auto quoted = [](const WideString& text) {
        std::string escaped;
        for (const char c : Narrow(text)) {
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        return escaped;
    };
    const auto separate = [&out] {
        if (out.size() > 1) {
            out += ' ';
        }
    };
    for (const auto& [name, text] : node.Values()) {
        separate();
        out += Narrow(name.ToWideString()) + "=\"" + quoted(text) + "\"";
    }
    for (const auto& [name, words] : node.Arrays()) {
        separate();
        out += Narrow(name.ToWideString()) + "[";
        for (std::size_t i = 0; i < words.size(); ++i) {
            out += (i == 0 ? "" : ",") + quoted(words[i]);
        }
        out += "]";
    }
    for (const auto& [name, children] : node.Children()) {
        separate();
        out += Narrow(name.ToWideString()) + ":[";
        for (std::size_t i = 0; i < children.size(); ++i) {
            out += (i == 0 ? "" : " ") + Describe(children[i]);
        }
        out += "]";
    }
    return out + "}";
}

} // namespace TestSupport

// Lets GoogleTest show a tree that differs from the expected one.
inline void PrintTo(const CKivoProjectSettings& node, std::ostream* os)
{
    *os << TestSupport::Describe(node);
}
