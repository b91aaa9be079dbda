/*
 * Serves text to a stream reader from one refilled block. underflow takes text read ahead first
 * and calls Pull only when none waits, which keeps the text in order; once Pull returns 0, neither
 * it nor ReadAhead pulls again.
 */
#include "platform/PulledTextBuffer.h"

#include <algorithm>

namespace Tessaly::CorvaneUtils {

PulledTextBuffer::int_type PulledTextBuffer::underflow()
{
    if (gptr() != egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    std::size_t filled = 0;
    if (m_aheadAt < m_ahead.size()) {
        filled = std::min(m_ahead.size() - m_aheadAt, BlockUnits);
        std::copy_n(m_ahead.data() + m_aheadAt, filled, m_block.get());
        m_aheadAt += filled;
        if (m_aheadAt == m_ahead.size()) {
            WideString().swap(m_ahead);
            m_aheadAt = 0;
        }
    } else if (!m_ended) {
        filled = Pull(m_block.get(), BlockUnits);
        m_ended = filled == 0;
    }
    if (filled == 0) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(m_block.get(), m_block.get(), m_block.get() + filled);
    return traits_type::to_int_type(*gptr());
}

bool PulledTextBuffer::ReadAhead()
{
    if (m_ended) {
        return false;
    }
    const std::size_t held = m_ahead.size();
    m_ahead.resize(held + BlockUnits);
    std::size_t got = 0;
    try {
        got = Pull(m_ahead.data() + held, BlockUnits);
    } catch (...) {
        // Cuts off the unfilled units, so a throwing Pull leaves only real text waiting.
        m_ahead.resize(held);
        throw;
    }
    m_ahead.resize(held + got);
    m_ended = got == 0;
    return got != 0;
}

void PulledTextBuffer::DropRest()
{
    WideString().swap(m_ahead);
    m_aheadAt = 0;
    setg(nullptr, nullptr, nullptr);
    while (NextBlock()) {
        // Marks the block as consumed; otherwise underflow would return at once with the same
        // block and the loop would never end.
        setg(nullptr, nullptr, nullptr);
    }
}

} // namespace Tessaly::CorvaneUtils
