/*
 * Finds the one known GUID that a mistyped key is a single slip away from. The constructor files
 * each 32-digit GUID under three pieces of its digits; Find looks up the key's own pieces, which
 * gives a short list of candidates, and IsOneSlipApart then decides on each. Sharing a piece is
 * only a hint, so no candidate is accepted without that comparison.
 */
#include "check/NearGuid.h"

#include <algorithm>

namespace Tessaly::CorvaneUtils::Check::Detail {
namespace {

constexpr std::size_t GuidDigits = 32;
constexpr std::size_t FirstPiece = 11;
constexpr std::size_t LastPiece = 10;

// Capital letters fail, so the digits must already be in lower case.
bool IsHexDigits(WideStringView text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](WideChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

WideString PieceKey(int piece, WideStringView digits)
{
    // The leading piece number keeps equal digits from different places apart: the first and
    // middle pieces are both 11 long and could otherwise match each other.
    WideString key(1, static_cast<WideChar>(u'0' + piece));
    key.append(digits.data(), digits.size());
    return key;
}

} // namespace

// Equal texts are not one slip apart and give false. The swapped digits need not be neighbours.
bool IsOneSlipApart(WideStringView a, WideStringView b) noexcept
{
    if (a.size() == b.size()) {
        std::size_t first = a.size();
        std::size_t second = a.size();
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                (differing == 0 ? first : second) = i;
                if (++differing > 2) {
                    return false;
                }
            }
        }
        return differing == 1 || (differing == 2 && a[first] == b[second] && a[second] == b[first]);
    }
    const WideStringView longer = a.size() > b.size() ? a : b;
    const WideStringView shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) {
        return false;
    }
    std::size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i]) {
        ++i;
    }
    // After the common start, the longer text must match once its next unit is skipped: for "abd"
    // and "abcd" i is 2, and "d" equals "d". If the shorter text is a prefix of the longer, both
    // rests are empty and equal.
    return shorter.substr(i) == longer.substr(i + 1);
}

NearGuidIndex::NearGuidIndex(std::vector<WideString> letters) : m_letters(std::move(letters))
{
    for (std::size_t i = 0; i < m_letters.size(); ++i) {
        const WideStringView digits = m_letters[i];
        if (digits.size() != GuidDigits || !IsHexDigits(digits)) {
            // A skipped entry still keeps its place in m_letters, so the stored numbers remain
            // positions in the caller's list.
            continue;
        }
        m_pieces.emplace(PieceKey(0, digits.substr(0, FirstPiece)), i);
        m_pieces.emplace(PieceKey(1, digits.substr(FirstPiece, GuidDigits - FirstPiece - LastPiece)), i);
        m_pieces.emplace(PieceKey(2, digits.substr(GuidDigits - LastPiece)), i);
    }
}

void NearGuidIndex::Candidates(int piece, WideStringView text, std::vector<std::size_t>& found) const
{
    const auto range = m_pieces.equal_range(PieceKey(piece, text));
    for (auto it = range.first; it != range.second; ++it) {
        found.push_back(it->second);
    }
}

std::optional<std::size_t> NearGuidIndex::Find(WideStringView key) const
{
    if (key.size() + 1 < GuidDigits || key.size() > GuidDigits + 1) {
        return std::nullopt;
    }
    std::vector<std::size_t> candidates;
    Candidates(0, key.substr(0, FirstPiece), candidates);
    // A missing or extra digit shifts the middle, but leaves either the first 11 or the last 10
    // digits intact, the latter counted from the key's end. A swap can touch two pieces at once,
    // so at full length all three are tried.
    if (key.size() == GuidDigits) {
        Candidates(1, key.substr(FirstPiece, GuidDigits - FirstPiece - LastPiece), candidates);
    }
    Candidates(2, key.substr(key.size() - LastPiece), candidates);
    // Sorting puts an entry found through two pieces side by side, so that the loop can skip the
    // repeat, and makes the lowest index of a repeated GUID the one returned.
    std::sort(candidates.begin(), candidates.end());
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::size_t bc = candidates[i];
        if ((i > 0 && candidates[i - 1] == bc) || !IsOneSlipApart(key, m_letters[bc])) {
            continue;
        }
        if (!nearest) {
            nearest = bc;
        } else if (m_letters[*nearest] != m_letters[bc]) {
            return std::nullopt; // two GUIDs as near: no guess
        }
    }
    return nearest;
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
