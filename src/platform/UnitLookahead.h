#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <stdexcept>

namespace Tessaly::CorvaneUtils {

// A reader that fetches its text in blocks and also answers the unit-by-unit
// calls (EndOfStream, then ReadNext): those are served from one unit fetched
// ahead, which the next block hands on first, so the two roads can be mixed
// without losing a unit. `fetch(buffer, capacity, ended)` fills up to
// `capacity` units and sets `ended` with the last.
class UnitLookahead {
public:
    template <typename Fetch> bool EndOfStream(Fetch&& fetch)
    {
        if (!m_has && !m_ended) {
            m_has = fetch(&m_unit, std::size_t{1}, m_ended) == 1;
        }
        return !m_has;
    }

    template <typename Fetch> WideChar ReadNext(Fetch&& fetch)
    {
        if (EndOfStream(fetch)) {
            throw std::logic_error("ReadNext called past the end of the settings text");
        }
        m_has = false;
        return m_unit;
    }

    template <typename Fetch> std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended, Fetch&& fetch)
    {
        std::size_t count = 0;
        if (capacity > 0 && m_has) {
            buffer[count++] = m_unit;
            m_has = false;
        }
        while (count < capacity && !m_ended) {
            count += fetch(buffer + count, capacity - count, m_ended);
        }
        if (m_ended && !m_has) {
            ended = true;
        }
        return count;
    }

private:
    WideChar m_unit = 0;
    bool m_has = false;
    bool m_ended = false;
};

} // namespace Tessaly::CorvaneUtils
