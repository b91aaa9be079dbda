#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <new>
#include <vector>

namespace Tessaly::CorvaneUtils {

// A text drained from a host in blocks, as a wide stream buffer: the blocks
// are read one after the other and never joined. A settings tree that reads
// from it takes the blocks over and keeps its names and texts where they lie
// in them; the buffer then reports the end of its text.
class TextBlockBuffer : public WideStreamBuf {
public:
    struct Block {
        WideChar* Units; // from ::operator new
        std::size_t Size;
    };

    TextBlockBuffer() = default;
    TextBlockBuffer(const TextBlockBuffer&) = delete;
    TextBlockBuffer& operator=(const TextBlockBuffer&) = delete;
    ~TextBlockBuffer() override { FreeBlocks(); }

    // Takes the block over (::operator delete releases it), also when this
    // throws.
    void Append(WideChar* units, std::size_t size)
    {
        try {
            m_blocks.push_back(Block{units, size});
        } catch (...) {
            ::operator delete(units);
            throw;
        }
        m_size += size;
        if (m_blocks.size() == 1) {
            Enter(0);
        }
    }

    std::size_t Size() const noexcept { return m_size; }
    const std::vector<Block>& Blocks() const noexcept { return m_blocks; }
    // The block the get area lies in (Blocks().size() at the end), and the
    // next unit to read there.
    std::size_t CurrentBlock() const noexcept { return m_current; }
    const WideChar* Position() const noexcept { return gptr(); }

    // Hands every block to the caller, who frees each with ::operator
    // delete; the buffer is empty from then on.
    std::vector<Block> Release() noexcept
    {
        std::vector<Block> blocks;
        blocks.swap(m_blocks);
        m_size = 0;
        m_current = 0;
        setg(nullptr, nullptr, nullptr);
        return blocks;
    }

protected:
    int_type underflow() override
    {
        while (gptr() == egptr()) {
            if (m_current + 1 >= m_blocks.size()) {
                m_current = m_blocks.size();
                setg(nullptr, nullptr, nullptr);
                return traits_type::eof();
            }
            Enter(m_current + 1);
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    void Enter(std::size_t index)
    {
        m_current = index;
        WideChar* units = m_blocks[index].Units;
        setg(units, units, units + m_blocks[index].Size);
    }

    void FreeBlocks() noexcept
    {
        for (const Block& block : m_blocks) {
            ::operator delete(block.Units);
        }
        m_blocks.clear();
    }

    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
    std::size_t m_current = 0;
};

} // namespace Tessaly::CorvaneUtils
