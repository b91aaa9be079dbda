/*
 * Rewrites node-map keys so that a GUID spelled differently from the document still finds its
 * boundary condition. GuidDigits reduces a text to 32 lower-case digits, and MatchNodeMapGuids
 * groups the document's GUID texts by those digits, then looks up each key that has no exact
 * match. The result is a new map with the same node ids; the settings and the given map stay as
 * they are.
 */
#include "config/ConfigurationSteps.h"
#include "config/NodeMapIndex.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig {
namespace {

bool IsHexDigit(WideChar c) noexcept
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

const CKivoProjectSettings::NodeList* ChildList(const CKivoProjectSettings& node, const WideChar* name)
{
    const auto it = node.Children().find(CKivoString(name));
    return it == node.Children().end() ? nullptr : &it->second;
}

} // namespace

std::optional<WideString> GuidDigits(WideStringView text)
{
    // Braces go only as a pair and before the length test: 38 units become 36, 34 become 32. A
    // lone brace leaves 37 or 33, which is refused below.
    if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') {
        text = text.substr(1, text.size() - 2);
    }
    const bool hyphenated = text.size() == 36;
    if (!hyphenated && text.size() != 32) {
        return std::nullopt;
    }
    WideString digits;
    digits.reserve(32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphenAt = hyphenated && (i == 8 || i == 13 || i == 18 || i == 23);
        // Refuses both a missing hyphen and a stray one: in the 36-unit form, index 8 must hold a
        // hyphen and index 9 must not. The 32-unit form allows none.
        if (hyphenAt != (text[i] == u'-')) {
            return std::nullopt;
        }
        if (hyphenAt) {
            continue;
        }
        if (!IsHexDigit(text[i])) {
            return std::nullopt;
        }
        const WideChar c = text[i];
        digits.push_back(c >= u'A' && c <= u'F' ? static_cast<WideChar>(c - u'A' + u'a') : c);
    }
    return digits;
}

NativeNodeMap MatchNodeMapGuids(const CKivoProjectSettings& settings, const NativeNodeMap& nodeMap,
                                std::vector<TakenGuidKey>* taken)
{
    const CKivoProjectSettings::NodeList* features = ChildList(settings, TANDREL_TEXT("Features_BC"));
    const CKivoProjectSettings::NodeList* bcs =
        features == nullptr || features->empty() ? nullptr : ChildList(features->front(), TANDREL_TEXT("BC"));
    if (bcs == nullptr) {
        return nodeMap;
    }
    // Each GUID's texts as the document has them, with the first boundary
    // condition of each text; the exact texts, which every key matches first.
    struct Texts {
        std::vector<std::pair<WideStringView, std::size_t>> Written;
    };
    // Holds views, not copies, so the texts behind them must stay unchanged until the function
    // returns.
    std::unordered_set<WideStringView> exact;
    std::map<WideString, Texts> byGuid;
    for (std::size_t i = 0; i < bcs->size(); ++i) {
        const WideStringView guid = GuidView((*bcs)[i]);
        exact.insert(guid);
        if (const auto digits = GuidDigits(guid)) {
            auto& written = byGuid[*digits].Written;
            // Boundary conditions that repeat one text count once, so a repeat does not make the
            // GUID ambiguous; the index stays that of the first.
            if (std::none_of(written.begin(), written.end(), [&](const auto& w) { return w.first == guid; })) {
                written.emplace_back(guid, i);
            }
        }
    }
    // Keys in text order, so that which of two keys of one text is taken
    // does not depend on the map's order.
    std::vector<const NativeNodeMap::value_type*> keys;
    keys.reserve(nodeMap.size());
    for (const auto& entry : nodeMap) {
        keys.push_back(&entry);
    }
    std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    NativeNodeMap matched;
    matched.reserve(nodeMap.size());
    for (const auto* entry : keys) {
        if (exact.count(entry->first) == 0) {
            const auto digits = GuidDigits(entry->first);
            const auto found = digits ? byGuid.find(*digits) : byGuid.end();
            // One text only: two texts of one GUID stay the error they are.
            if (found != byGuid.end() && found->second.Written.size() == 1) {
                const auto& [text, index] = found->second.Written.front();
                WideString written(text);
                // With the document text "a1...", the keys "A1..." and "{a1...}" are one GUID:
                // "A1..." sorts first and takes the text, and "{a1...}" then keeps its own.
                if (nodeMap.count(written) == 0 && matched.count(written) == 0) {
                    if (taken != nullptr) {
                        taken->push_back(TakenGuidKey{entry->first, index, written});
                    }
                    matched.emplace(std::move(written), entry->second);
                    continue;
                }
            }
        }
        // Cannot collide with a rewritten key, since a text that is already a key of nodeMap is
        // never taken above; so no entry is lost.
        matched.emplace(entry->first, entry->second);
    }
    return matched;
}

} // namespace Tessaly::CorvaneUtils::NativeTandrelXmlConfig
