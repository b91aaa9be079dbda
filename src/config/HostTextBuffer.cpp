/*
 * Hands a host's text on block by block, swapping LC_NUMERIC around each call to the host. Pull
 * asks ReadUnderHostLocale for units until some arrive or the end is reported. The end flag and
 * the host's locale name carry over from one call to the next, so a locale the host sets in one
 * block is in force for its next.
 */
#include "config/HostTextBuffer.h"

#include "config/ConfigurationSteps.h"

#include <algorithm>
#include <clocale>
#include <new>
#include <string>
#include <utility>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

HostTextBuffer::HostTextBuffer(const INativeStreamReader& reader, std::string hostLocale)
    : m_reader(reader), m_hostLocale(std::move(hostLocale))
{
}

std::size_t HostTextBuffer::ReadUnderHostLocale(WideChar* into, std::size_t capacity)
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current == nullptr) {
        return m_reader.ReadBlock(into, capacity, m_ended);
    }
    // Copied, because a later setlocale call may overwrite the string that `current` points to.
    // With "C" here and a host on "de_DE", the host runs under "de_DE" and "C" returns afterwards.
    const std::string during = current;
    if (during != m_hostLocale && std::setlocale(LC_NUMERIC, m_hostLocale.c_str()) == nullptr) {
        throw std::bad_alloc();
    }
    // Back to the reader's locale however the call ends; a switch the host
    // made in the call is noted first.
    struct Restore {
        HostTextBuffer& buffer;
        const std::string& during;
        ~Restore()
        {
            const char* host = std::setlocale(LC_NUMERIC, nullptr);
            if (host != nullptr && buffer.m_hostLocale != host) {
                try {
                    buffer.m_hostLocale = host;
                } catch (...) {
                    // Keeps the name it had: the run restores that one.
                }
            }
            if (host == nullptr || during != host) {
                std::setlocale(LC_NUMERIC, during.c_str());
            }
        }
    } restore{*this, during};
    return m_reader.ReadBlock(into, capacity, m_ended);
}

std::size_t HostTextBuffer::Pull(WideChar* into, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled == 0 && !m_ended) {
        // Clamped, so a reader that reports more than `capacity` cannot push the count past the
        // room given. Once the end is reported, later pulls return 0 without calling the host.
        filled = std::min(ReadUnderHostLocale(into, capacity), capacity);
        if (filled == 0 && !m_ended) {
            ThrowReaderHandedOverNothing();
        }
    }
    return filled;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
