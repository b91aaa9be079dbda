#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <memory>

namespace Tessaly::CorvaneUtils {

// A text pulled from its source a block at a time into one block that is
// refilled, as a wide stream buffer. A reader that knows it scans the block
// where it lies (Next, End, Consume, NextBlock) and copies what it keeps;
// text read ahead of the block (to learn whether the text is at least so
// long) waits apart, so the block stays as it is until it is left.
class PulledTextBuffer : public WideStreamBuf {
public:
    static constexpr std::size_t BlockUnits = 0x8000;

    PulledTextBuffer() : m_block(new WideChar[BlockUnits]) {}
    PulledTextBuffer(const PulledTextBuffer&) = delete;
    PulledTextBuffer& operator=(const PulledTextBuffer&) = delete;
    ~PulledTextBuffer() override = default;

    const WideChar* Next() const noexcept { return gptr(); }
    const WideChar* End() const noexcept { return egptr(); }
    void Consume(std::size_t count) noexcept { setg(eback(), gptr() + count, egptr()); }
    // Leaves the current block, which must be consumed, for the next one;
    // false at the end of the text.
    // Told by the get area, not by what underflow returns: where wint_t is
    // 16 bits, a block that starts with U+FFFF returns the end-of-file value.
    bool NextBlock()
    {
        underflow();
        return gptr() != egptr();
    }

    // Pulls one more block ahead of the current one; false at the end.
    bool ReadAhead();
    // Units read ahead and not yet in the block.
    std::size_t AheadUnits() const noexcept { return m_ahead.size() - m_aheadAt; }

    // Pulls what is left of the text, dropping it.
    void DropRest();

protected:
    // Up to `capacity` units into `into`; 0 only at the end of the text.
    virtual std::size_t Pull(WideChar* into, std::size_t capacity) = 0;

    int_type underflow() override;

private:
    std::unique_ptr<WideChar[]> m_block;
    WideString m_ahead;
    std::size_t m_aheadAt = 0;
    bool m_ended = false;
};

} // namespace Tessaly::CorvaneUtils
