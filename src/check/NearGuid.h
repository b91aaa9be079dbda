#pragma once

#include <tandrelxml/platform/WideString.h>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Whether two GUIDs' letters (braces, hyphens, blanks and case taken out)
// differ by one slip of the keyboard: one digit other, one missing or
// extra, or two digits swapped.
bool IsOneSlipApart(WideStringView a, WideStringView b) noexcept;

// The boundary conditions' GUIDs by their letters, to find the one a
// mistyped node-map key stands for without comparing the key with each.
// One slip leaves one of three pieces of the 32 digits as it was: the first
// 11, the middle 11 (when no digit is missing or extra) or the last 10.
class NearGuidIndex {
public:
    // `letters[i]`: the letters of boundary condition i's GUID text; only
    // those of 32 hex digits are kept.
    explicit NearGuidIndex(std::vector<WideString> letters);

    // The one boundary condition (the first of its GUID) whose GUID is one
    // slip from `keyLetters`; none when there is none or more than one GUID.
    std::optional<std::size_t> Find(WideStringView keyLetters) const;

private:
    void Candidates(int piece, WideStringView text, std::vector<std::size_t>& found) const;

    std::vector<WideString> m_letters;
    std::unordered_multimap<WideString, std::size_t> m_pieces; // piece number + its digits -> BC
};

} // namespace Tessaly::CorvaneUtils::Check::Detail
