#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>

namespace TestSupport {

// Serves a text that outlives it, as a host's stream reader does.
class TextReader final : public Tessaly::CorvaneUtils::INativeStreamReader {
public:
    explicit TextReader(const WideString& text) : m_text(text) {}
    bool EndOfStream() const override { return m_position >= m_text.size(); }
    WideChar ReadNext() const override { return m_text[m_position++]; }

private:
    const WideString& m_text;
    mutable std::size_t m_position = 0;
};

} // namespace TestSupport
