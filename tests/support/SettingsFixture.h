#pragma once

#include "platform/WideString.h"
#include "platform/wmembuf.h"
#include "settings/CKivoProjectSettings.h"

#include <cstdio>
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
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"regression test\" version =\"1\">\n" +
           body + u"</settings>\n";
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

} // namespace TestSupport
