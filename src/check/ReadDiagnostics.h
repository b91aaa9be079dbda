#pragma once

// What the forgiving reader made of a text, said as findings: it watches
// the reader through its observer and keeps the lines that the rules on the
// tree need.

#include "check/FindingPath.h"
#include "check/Findings.h"
#include "check/Message.h"
#include "settings/SettingsReadObserver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Tessaly::CorvaneUtils::Check::Detail {

// Up to nine decimal digits: a 32-bit integer whatever they are, found
// without the full conversion, as face keys nearly always are.
inline bool IsShortDecimal(WideStringView word) noexcept
{
    if (word.empty() || word.size() > 9) {
        return false;
    }
    for (const WideChar c : word) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

class ReadDiagnostics final : public ISettingsReadObserver {
public:
    explicit ReadDiagnostics(Findings& findings);

    // Lines of the elements that the rules on the tree speak of (0: not
    // read). Index i of BCLines is "Features_BC[0]/BC[i]", of GoalLines
    // "ConvergenceOptions[0]/GoalsInfo[0]/GoalInfo[i]".
    std::size_t FeaturesLine() const noexcept { return m_featuresLine; }
    std::size_t AveragingNodesLine() const noexcept { return m_averagingNodesLine; }
    const std::vector<std::size_t>& BCLines() const noexcept { return m_bcLines; }
    const std::vector<std::size_t>& GoalLines() const noexcept { return m_goalLines; }

    // What the coupling's rules need of each "BC" element of element 0 of
    // "Features_BC", noted while its text is at hand, in document order.
    struct BCRecord {
        // NodeMapIndex::Hash of its "GUID" text (GuidText), of the empty
        // text when it has none.
        std::uint64_t GuidHash = 0;
        // That text, in the tree.
        const WideChar* Guid = nullptr;
        std::uint32_t GuidLength = 0;
        std::uint16_t GuidValues = 0;
        // Whether every word of its face-key arrays is a short decimal, so
        // that the averaging node keeps them all.
        bool FaceKeysKept = true;

        WideStringView GuidText() const noexcept { return WideStringView(Guid, GuidLength); }
    };
    // The records when they say what the tree holds: one per element of the
    // tree's list of `listSize`, record i for element i (no repeats, gaps or
    // repeated "GUID" values); otherwise null, and the rules read the tree.
    const std::vector<BCRecord>* BCRecordsFor(std::size_t listSize) const noexcept
    {
        return m_bcRecordsRegular && m_bcRecords.size() == listSize ? &m_bcRecords : nullptr;
    }

    // "ExcelParameterType" texts that mean 1077 without being that text.
    struct TextAt {
        WideString Path;
        std::size_t Line = 0;
        WideString Text;
    };
    const std::vector<TextAt>& TypeNearMisses() const noexcept { return m_typeNearMisses; }

    // The node being read: its path and the line of its tag.
    WideString CurrentPath() const { return PathOf(m_depth); }
    std::size_t CurrentLine() const noexcept { return m_frames[m_depth].Line; }
    // The line of the last tag or text the reader reported.
    std::size_t LastLine() const noexcept { return m_lastLine; }

    void HeaderLine(std::size_t line, WideStringView text) override;
    void TextBetweenElements(std::size_t line, WideStringView text) override;
    void NodeStarted(std::size_t line, WideStringView name, int index, WideStringView tag) override;
    void NodeEnded(std::size_t line) override;
    void ValueRead(std::size_t line, WideStringView name, WideStringView value, WideStringView tag,
                   bool marked) override;
    void ArrayRead(std::size_t line, WideStringView name, int size, const CKivoProjectSettings::WordList& words,
                   std::size_t firstNew, WideStringView text, std::size_t firstInText, WideStringView after,
                   bool afterRead) override;
    void InputEnded(std::size_t line) override;

private:
    // Where the rules on the tree look.
    enum class Place : std::uint8_t { Other, Dropped, Features, BC, Convergence, GoalsInfo };

    static constexpr std::size_t NoEntry = static_cast<std::size_t>(-1);

    // A node's path is built from the frames only when a finding names it.
    struct Frame {
        WideString Name;
        int Index = 0;
        std::size_t Line = 0;
        Place Where = Place::Other;
        std::size_t EntriesStart = 0;
        // Whether its entries so far can hold no repeat or gap: the names of
        // each kind rising, and a child's index one more than the one before
        // of its name (0 for a new name), as the writer writes a node. Only a
        // node that breaks it is sorted when it closes.
        bool Ordered = true;
        // The last entry of each kind (NoEntry: none yet).
        std::size_t LastValue = NoEntry;
        std::size_t LastArray = NoEntry;
        std::size_t LastChild = NoEntry;
    };

    enum class Kind : std::uint8_t { Value, Array, Child };

    // An element of an open node, for what only shows once the node is
    // complete: repeats and gaps. Its name is the tree's, or in a dropped
    // element one of m_droppedNames; its Hash is set only when the node is
    // sorted.
    struct Entry {
        Kind What = Kind::Value;
        std::uint64_t Hash = 0;
        const WideChar* Name = nullptr;
        std::uint32_t NameLength = 0;
        int Index = 0;
        std::size_t Line = 0;
    };

    void AddEntry(Kind kind, WideStringView name, int index, std::size_t line);
    static WideStringView NameOf(const Entry& entry) noexcept { return WideStringView(entry.Name, entry.NameLength); }
    // The node's repeats and gaps, then it is closed.
    void CloseNode();
    // Of one group of entries of a name, sorted by index and then line.
    using EntryIterator = std::vector<Entry>::iterator;
    void ReportRepeatedElements(const Frame& frame, EntryIterator group, EntryIterator groupEnd);
    void ReportRepeatedIndexes(const Frame& frame, EntryIterator group, EntryIterator groupEnd);
    void ReportIndexGap(const Frame& frame, EntryIterator group, EntryIterator groupEnd);
    // The path of the node open at `depth` (0: the root, the empty path).
    WideString PathOf(std::size_t depth) const;
    WideString PathOf(const Frame& frame) const { return PathOf(static_cast<std::size_t>(&frame - m_frames.data())); }
    void CheckName(WideStringView name, std::size_t line, std::size_t depth, const char* what);
    void CheckValue(WideStringView name, WideStringView value, std::size_t line);

    Findings& m_findings;
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    std::vector<Entry> m_entries;
    // A dropped element's own tree is gone before the input may end inside
    // it; the names in it are kept here (a deque, so they do not move).
    std::deque<WideString> m_droppedNames;
    std::size_t m_lastLine = 0;
    std::size_t m_featuresLine = 0;
    std::size_t m_averagingNodesLine = 0;
    std::vector<std::size_t> m_bcLines;
    std::vector<BCRecord> m_bcRecords;
    bool m_bcRecordsRegular = true;
    std::vector<std::size_t> m_goalLines;
    std::vector<TextAt> m_typeNearMisses;
};

} // namespace Tessaly::CorvaneUtils::Check::Detail
