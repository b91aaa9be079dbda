#pragma once

#include <tandrelxml/config/NativeCorvaneProject.h>
#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <memory>
#include <string>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {

// A host's text as a wide stream buffer that asks the host for the next
// block only when the reader has used the last one: the whole text is never
// held, only one block of it, refilled in place. What a tree keeps of it is
// copied out, so the block can be reused. The host is called while the
// tree's root holds LC_NUMERIC at "C", so each call runs under the host's
// own locale again, and a locale the host sets in a call is its own.
class HostTextBuffer : public WideStreamBuf {
public:
    static constexpr std::size_t BlockUnits = 0x8000;

    // `hostLocale`: the LC_NUMERIC name the host had before the root was made.
    HostTextBuffer(const INativeStreamReader& reader, std::string hostLocale);
    HostTextBuffer(const HostTextBuffer&) = delete;
    HostTextBuffer& operator=(const HostTextBuffer&) = delete;
    ~HostTextBuffer() override = default;

    // Reads what the reader left of the host's text up to its end, so the
    // host's stream is taken whole (and its errors met) as when it was
    // drained before the read.
    void ReadToEnd();

    // The host's LC_NUMERIC name after its last call, for the run to leave
    // once the root has restored what it saved.
    const std::string& HostLocale() const noexcept { return m_hostLocale; }

protected:
    // Throws InvalidProjectError for a reader that hands over nothing
    // without reporting its end; the host's own exceptions pass through.
    int_type underflow() override;

private:
    std::size_t ReadUnderHostLocale();

    const INativeStreamReader& m_reader;
    std::string m_hostLocale;
    std::unique_ptr<WideChar[]> m_block;
    bool m_ended = false;
};

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
