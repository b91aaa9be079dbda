#pragma once

#include "platform/PulledTextBuffer.h"
#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <string>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// A host's text, asked for a block at a time as the reader needs it: the
// whole text is never held, only the block the reader is in. The host is
// called while the tree's root holds LC_NUMERIC at "C", so each call runs
// under the host's own locale again, and a locale the host sets in a call
// is its own.
class HostTextBuffer final : public PulledTextBuffer {
public:
    // `hostLocale`: the LC_NUMERIC name the host had before the root was made.
    HostTextBuffer(const INativeStreamReader& reader, std::string hostLocale);

    // Reads what the reader left of the host's text up to its end, so the
    // host's stream is taken whole (and its errors met) as when it was
    // drained before the read.
    void ReadToEnd() { DropRest(); }

    // The host's LC_NUMERIC name after its last call, for the run to leave
    // once the root has restored what it saved.
    const std::string& HostLocale() const noexcept { return m_hostLocale; }

protected:
    // Throws InvalidProjectError for a reader that hands over nothing
    // without reporting its end; the host's own exceptions pass through.
    std::size_t Pull(WideChar* into, std::size_t capacity) override;

private:
    std::size_t ReadUnderHostLocale(WideChar* into, std::size_t capacity);

    const INativeStreamReader& m_reader;
    std::string m_hostLocale;
    bool m_ended = false;
};

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
