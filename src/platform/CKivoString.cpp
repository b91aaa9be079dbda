/*
 * Implements a string that holds short text inside the object and longer text in a heap block it
 * owns, NUL-terminated in both cases. Copies go through Assign and moves through TakeFrom, while
 * Release frees the block. Release writes no terminator, so a caller that keeps using the object
 * must store text or a terminator right after it.
 */
#include "platform/UnitScan.h"
#include <tandrelxml/platform/CKivoString.h>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

std::size_t LengthBeforeNul(const WideChar* text, std::size_t limit) noexcept
{
    return static_cast<std::size_t>(Tessaly::CorvaneUtils::UnitScan::Find(text, text + limit, WideChar(0)) - text);
}

} // namespace

CKivoString::CKivoString() noexcept
{
    m_storage.inlineText[0] = WideChar(0);
}

CKivoString::CKivoString(const unsigned short* text) : CKivoString(reinterpret_cast<const WideChar*>(text)) {}

// Delegating first makes this a valid empty string, which Assign relies on when it checks for a
// block to free. Null text stays empty.
CKivoString::CKivoString(const WideChar* text) : CKivoString()
{
    if (text != nullptr) {
        Assign(text, std::char_traits<WideChar>::length(text));
    }
}

void CKivoString::AssignLong(const WideChar* text, std::size_t length)
{
    Assign(text, LengthBeforeNul(text, length));
}

CKivoString::CKivoString(const WideString& text) : CKivoString(text.data(), text.size()) {}

CKivoString::CKivoString(const CKivoString& other) : CKivoString()
{
    Assign(other.data(), other.m_length);
}

CKivoString::CKivoString(CKivoString&& other) noexcept
{
    TakeFrom(other);
}

CKivoString& CKivoString::operator=(const CKivoString& other)
{
    if (this != &other) {
        Assign(other.data(), other.m_length);
    }
    return *this;
}

CKivoString& CKivoString::operator=(CKivoString&& other) noexcept
{
    if (this != &other) {
        // TakeFrom overwrites the storage without freeing it, so the old block has to go first;
        // the self check keeps a self-move from losing its text here.
        Release();
        TakeFrom(other);
    }
    return *this;
}

void CKivoString::TakeFrom(CKivoString& other) noexcept
{
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    if (other.IsInline()) {
        // The extra unit carries the terminator along.
        std::memcpy(m_storage.inlineText, other.m_storage.inlineText, (m_length + 1) * sizeof(WideChar));
    } else {
        m_storage.heapText = other.m_storage.heapText;
    }
    // The source becomes an empty inline string, so its destructor does not free the block that
    // now belongs to this object.
    other.m_length = 0;
    other.m_capacity = 0;
    other.m_storage.inlineText[0] = WideChar(0);
}

CKivoString::~CKivoString()
{
    Release();
}

void CKivoString::clear() noexcept
{
    Release();
    m_storage.inlineText[0] = WideChar(0);
}

void CKivoString::Assign(const WideChar* text, std::size_t length)
{
    // The largest length accepted is 4294967294, so that adding the terminator's unit in 32 bits
    // gives 4294967295 and does not wrap to 0.
    if (length > std::numeric_limits<std::uint32_t>::max() - 1) {
        throw std::length_error("CKivoString: text too long");
    }
    const auto newLength = static_cast<std::uint32_t>(length);
    if (newLength <= InlineCapacity) {
        // Copy first: text may point into our own heap block.
        WideChar buffer[InlineCapacity + 1];
        std::memcpy(buffer, text, newLength * sizeof(WideChar));
        Release();
        std::memcpy(m_storage.inlineText, buffer, newLength * sizeof(WideChar));
        m_storage.inlineText[newLength] = WideChar(0);
        m_length = newLength;
        return;
    }
    if (!IsInline() && newLength <= m_capacity) {
        // memmove, because the text may be a part of this very block. The capacity stays, so later
        // text can reuse the whole block.
        std::memmove(m_storage.heapText, text, newLength * sizeof(WideChar));
        m_storage.heapText[newLength] = WideChar(0);
        m_length = newLength;
        return;
    }
    // The new block is filled before the old one is released: a failed allocation leaves the
    // string unchanged, and text inside the old storage is still readable.
    auto* block = new WideChar[newLength + 1];
    std::memcpy(block, text, newLength * sizeof(WideChar));
    block[newLength] = WideChar(0);
    Release();
    m_storage.heapText = block;
    m_capacity = newLength;
    m_length = newLength;
}

void CKivoString::Release() noexcept
{
    if (!IsInline()) {
        delete[] m_storage.heapText;
    }
    m_capacity = 0;
    m_length = 0;
}
