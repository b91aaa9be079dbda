#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <utility>

namespace TestSupport {

// A stream buffer that hands out one code unit at a time and never says how
// many are left, as a pipe or a host stream would: readers cannot size
// anything from it in advance.
class TrickleStreamBuf final : public WideStreamBuf {
public:
    explicit TrickleStreamBuf(WideString text) : m_text(std::move(text)) {}

protected:
    int_type underflow() override
    {
        if (m_next >= m_text.size()) {
            return traits_type::eof();
        }
        m_unit = m_text[m_next++];
        setg(&m_unit, &m_unit, &m_unit + 1);
        return traits_type::to_int_type(m_unit);
    }

private:
    WideString m_text;
    std::size_t m_next = 0;
    WideChar m_unit = 0;
};

} // namespace TestSupport
