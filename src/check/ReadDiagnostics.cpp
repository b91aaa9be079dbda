/*
 * Follows a settings document as it is read and turns what the finished tree can no longer show,
 * such as repeated elements, index gaps, stray text and wrong end tags, into findings with a line
 * and a path. The calls must come in document order: NodeStarted opens a frame in m_frames,
 * ValueRead and ArrayRead record into the frame at m_depth, and NodeEnded closes it. Open nodes
 * share m_entries as one stack, each owning the stretch from its EntriesStart on, which CloseNode
 * judges and then cuts off. On the way, lines and short records of boundary conditions and goals
 * are kept. InputEnded closes whatever a cut-off document left open.
 */
#include "check/ReadDiagnostics.h"

#include "check/OutputForm.h"
#include "config/ConfigurationSteps.h"
#include "config/NodeMapIndex.h"
#include "platform/UnitScan.h"
#include "settings/DocumentNames.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <algorithm>
#include <numeric>

namespace Tessaly::CorvaneUtils::Check::Detail {
namespace {

// The names the observer looks for, their lengths known before the read:
// compared with the pointers, each comparison would count the units first.
namespace Names {
constexpr WideStringView FeaturesBC(DocumentNames::FeaturesBC);
constexpr WideStringView AveragingNodes(DocumentNames::AveragingNodes);
constexpr WideStringView ConvergenceOptions(DocumentNames::ConvergenceOptions);
constexpr WideStringView GoalsInfo(DocumentNames::GoalsInfo);
constexpr WideStringView BC(DocumentNames::BC);
constexpr WideStringView GoalInfo(DocumentNames::GoalInfo);
constexpr WideStringView Guid(DocumentNames::Guid);
constexpr WideStringView ExcelParameterType(DocumentNames::ExcelParameterType);
constexpr WideStringView FacesKeys(DocumentNames::FacesKeys);
constexpr WideStringView ExcludedFacesKeys(DocumentNames::ExcludedFacesKeys);
} // namespace Names

// Mixes in whole 16-bit units, not bytes. CloseNode uses the result only to bring equal names
// together and still compares the text where hashes agree, so a collision costs time but cannot
// merge two names.
std::uint64_t HashOf(WideStringView text) noexcept
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const WideChar unit : text) {
        hash = (hash ^ static_cast<std::uint16_t>(unit)) * 1099511628211ull;
    }
    return hash;
}

// The result is a view into the same storage as `text`, so it lives no longer than that; text of
// nothing but spaces gives an empty view.
WideStringView Trimmed(WideStringView text) noexcept
{
    while (!text.empty() && Text::IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && Text::IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A type code text that a person means as 1077 (" 1077", "01077",
// "1077.0") but that the exact match of the substitution does not take.
bool MeansTimeStepType(WideStringView text)
{
    using NativeTandrelXmlConfig::TimeStepExcelParameterType;
    static const WideString exact = SettingsText::FromInteger(TimeStepExcelParameterType);
    // The exact text is what the substitution takes, so it is no near miss. For " 1077" this test
    // fails, the trimmed text then parses to 1077, and the answer is true.
    if (text == exact) {
        return false;
    }
    const WideStringView trimmed = Trimmed(text);
    std::int32_t integer = 0;
    double number = 0.0;
    // Each number is looked at only after its own parse has succeeded, so a failed parse cannot
    // match through a leftover value.
    return (SettingsText::ToInt32(trimmed, integer) && integer == TimeStepExcelParameterType) ||
           (SettingsText::ToDouble(trimmed, number) && number == TimeStepExcelParameterType);
}

std::uint64_t EmptyGuidHash() noexcept
{
    static const std::uint64_t hash = NativeTandrelXmlConfig::NodeMapIndex::Hash(WideStringView());
    return hash;
}

bool StartsWith(WideStringView text, WideStringView prefix) noexcept
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Line 1 as the writer writes it: an XML declaration.
bool IsXmlDeclaration(WideStringView line)
{
    // The shortest line that passes is "<?xml?>", seven units: five for the opening and two for
    // the close.
    line = Trimmed(line);
    return StartsWith(line, TANDREL_TEXT("<?xml")) && line.size() >= 7 &&
           line.substr(line.size() - 2) == TANDREL_TEXT("?>");
}

// Line 2 as the writer writes it: the settings start tag.
bool IsSettingsStartTag(WideStringView line)
{
    line = Trimmed(line);
    if (!StartsWith(line, TANDREL_TEXT("<settings")) || line.back() != u'>') {
        return false;
    }
    // "<settings" fills units 0 to 8. The line ends in '>' while the prefix ends in 's', so there
    // is a tenth unit to read here. It tells "<settings>" and "<settings a='1'>" from a longer
    // name such as "<settingsX>".
    const WideChar next = line[9];
    return next == u'>' || Text::IsSpace(next);
}

// Whether `word` is "</name>", the end tag of the array `name`.
bool IsEndTagOf(WideStringView word, WideStringView name) noexcept
{
    // The length is tested first, which keeps the unit accesses in range: three units more than
    // the name, so "BC" matches only the five units of "</BC>".
    return word.size() == name.size() + 3 && word[0] == u'<' && word[1] == u'/' && word.back() == u'>' &&
           word.substr(2, name.size()) == name;
}

} // namespace

// Frame 0 stands for the settings element itself and stays for the whole read. No NodeStarted
// opens it, so the elements directly under it are at depth 1.
ReadDiagnostics::ReadDiagnostics(Findings& findings) : m_findings(findings)
{
    m_frames.emplace_back();
    m_frames.front().Name = DocumentNames::Settings;
}

void ReadDiagnostics::HeaderLine(std::size_t line, WideStringView text)
{
    m_lastLine = line;
    // Any line number other than 1 is judged as the settings start tag, so the caller must pass
    // header lines only.
    const bool expected = line == 1 ? IsXmlDeclaration(text) : IsSettingsStartTag(text);
    if (expected) {
        return;
    }
    Message message;
    message << (line == 1 ? "line 1 is not an XML declaration" : "line 2 is not the <settings> start tag");
    message << "; the reader skips it unread";
    if (Trimmed(text).empty()) {
        message << " (it is empty)";
    } else {
        // A '<' anywhere in the line means that markup may be lost with it, which the message then
        // adds.
        if (UnitScan::Find(text.data(), text.data() + text.size(), u'<') != text.data() + text.size()) {
            message << ", with any element on it";
        }
        message << ": ";
        message.Quoted(Trimmed(text));
    }
    m_findings.Add(CheckRule::UnexpectedHeader, WideString(), line, message.Take());
}

void ReadDiagnostics::TextBetweenElements(std::size_t line, WideStringView text)
{
    m_lastLine = line;
    Message message;
    message << "text outside the elements is ignored: ";
    message.Quoted(text);
    m_findings.Add(CheckRule::TextBetweenElements, PathOf(m_depth), line, message.Take());
}

// Until the last statement m_depth still names the parent, so the entry and the name check are
// booked there. The entry must also be added before EntriesStart is taken: otherwise it would fall
// into the new node's own stretch and be cut off when that node closes, and the parent would miss
// a repeat or a gap.
void ReadDiagnostics::NodeStarted(std::size_t line, WideStringView name, int index, WideStringView tag)
{
    static_cast<void>(tag);
    m_lastLine = line;
    const Frame& parent = m_frames[m_depth];
    // Taken by value, because m_frames may grow below and `parent` is not to be used after that.
    const Place parentPlace = parent.Where;
    const std::size_t depth = m_depth + 1;
    // A negative index gets no entry, so the index rules never see one. The frame is still opened,
    // as Dropped, to keep the depth in step with the end tags to come.
    if (index < 0) {
        Message message;
        message << "\"" << name << "\" index " << index << " has no place in a list: the element is dropped with "
                << "everything in it";
        WideString path = PathOf(parent);
        AppendStep(path, name, index);
        m_findings.Add(CheckRule::NegativeIndex, std::move(path), line, message.Take());
    } else {
        AddEntry(Kind::Child, name, index, line);
    }
    CheckName(name, line, m_depth, "element");

    if (m_frames.size() <= depth) {
        m_frames.emplace_back();
    }
    // Closed frames are not removed, so this slot may still hold an earlier node at the same
    // depth. Each field has to be set again here; a new field in Frame needs its reset too.
    Frame& frame = m_frames[depth];
    frame.Name.assign(name.data(), name.size());
    frame.Index = index;
    frame.Line = line;
    frame.EntriesStart = m_entries.size();
    frame.Ordered = true;
    frame.LastValue = NoEntry;
    frame.LastArray = NoEntry;
    frame.LastChild = NoEntry;
    frame.Where = Place::Other;
    // Dropped passes from parent to child, so nothing below a dropped element can be taken for a
    // boundary condition or a goal.
    if (index < 0 || parentPlace == Place::Dropped) {
        frame.Where = Place::Dropped;
    } else if (depth == 1 && index == 0 && name == Names::FeaturesBC) {
        frame.Where = Place::Features;
        // A repeated element 0 replaces the one before, lines and all.
        m_featuresLine = line;
        m_bcLines.clear();
        m_bcRecords.clear();
        m_bcRecordsRegular = true;
    } else if (depth == 1 && index == 0 && name == Names::AveragingNodes) {
        m_averagingNodesLine = line;
    } else if (depth == 1 && index == 0 && name == Names::ConvergenceOptions) {
        frame.Where = Place::Convergence;
        // Cleared here and again at "GoalsInfo": a repeated "ConvergenceOptions" may come without
        // a "GoalsInfo", and the lines of the replaced element must not outlive it.
        m_goalLines.clear();
    } else if (depth == 2 && index == 0 && parentPlace == Place::Convergence && name == Names::GoalsInfo) {
        frame.Where = Place::GoalsInfo;
        m_goalLines.clear();
    } else if (depth == 2 && parentPlace == Place::Features && name == Names::BC) {
        frame.Where = Place::BC;
        // Stays true only while the boundary conditions come as 0, 1, 2 and so on, so that a
        // record's position equals its index. Indexes 0, 1, 3 clear it at the third, where two
        // records exist but the index is 3; a repeated index clears it as well.
        m_bcRecordsRegular = m_bcRecordsRegular && static_cast<std::size_t>(index) == m_bcRecords.size();
        BCRecord record;
        // A boundary condition without a GUID value thus hashes like one whose GUID text is empty.
        record.GuidHash = EmptyGuidHash();
        m_bcRecords.push_back(record);
        // This list goes by index, not by order of arrival, with 0 for an index that had no
        // element: indexes 0 and 3 give four places, the middle two 0. A repeated index overwrites
        // its line, as the later element replaces the earlier one.
        if (m_bcLines.size() <= static_cast<std::size_t>(index)) {
            m_bcLines.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        m_bcLines[static_cast<std::size_t>(index)] = line;
    } else if (depth == 3 && parentPlace == Place::GoalsInfo && name == Names::GoalInfo) {
        if (m_goalLines.size() <= static_cast<std::size_t>(index)) {
            m_goalLines.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        m_goalLines[static_cast<std::size_t>(index)] = line;
    }
    m_depth = depth;
}

void ReadDiagnostics::NodeEnded(std::size_t line)
{
    m_lastLine = line;
    CloseNode();
}

void ReadDiagnostics::ValueRead(std::size_t line, WideStringView name, WideStringView value, WideStringView tag,
                                bool marked)
{
    m_lastLine = line;
    const Frame& frame = m_frames[m_depth];
    // Returns without an entry and without closing the frame, so the elements that follow are
    // booked under the same node, just as the message says.
    if (!name.empty() && name.front() == u'/') {
        Message message;
        message << "end tag \"<" << tag << ">\" does not end \"" << frame.Name << "\"";
        if (frame.Line != 0) {
            message << " (line " << frame.Line << ")";
        }
        message << ": it is read as a value named ";
        message.Quoted(name);
        message << ", and the elements after it stay inside \"" << frame.Name << "\"";
        m_findings.Add(CheckRule::MismatchedEndTag, PathOf(frame), line, message.Take());
        return;
    }
    // Unlike the end tag above, such a tag goes on through the rest of the method, since the
    // reader keeps it as a value and it can repeat or break the output like any other.
    if (!marked || name.empty() || name.front() == u'!' || name.front() == u'?') {
        Message message;
        message << "\"<";
        message << tag.substr(0, std::min<std::size_t>(tag.size(), 60));
        message << (tag.size() > 60 ? "..." : "") << ">\" is none of the settings format's elements";
        message << " (a comment or a processing instruction is not understood): it is read as a value named ";
        message.Quoted(name);
        m_findings.Add(CheckRule::UnknownTag, JoinPath(PathOf(frame), name), line, message.Take());
    }
    if (frame.Where == Place::BC && name == Names::Guid) {
        // The last record belongs to this frame: one is added when a "BC" opens, and the next "BC"
        // cannot open before this one has closed.
        BCRecord& record = m_bcRecords.back();
        const WideStringView guid = NativeTandrelXmlConfig::GuidText(value);
        record.GuidHash = NativeTandrelXmlConfig::NodeMapIndex::Hash(guid);
        // Only a pointer and a length are kept, so the text that GuidText points to must outlive
        // the record.
        record.Guid = guid.data();
        record.GuidLength = static_cast<std::uint32_t>(guid.size());
        // A second one leaves the tree with one of the two: the tree says.
        m_bcRecordsRegular = m_bcRecordsRegular && ++record.GuidValues == 1;
    }
    if (name == Names::ExcelParameterType && frame.Where != Place::Dropped && MeansTimeStepType(value)) {
        m_typeNearMisses.push_back(TextAt{PathOf(frame), line, WideString(value)});
    }
    AddEntry(Kind::Value, name, 0, line);
    CheckName(name, line, m_depth, "value");
    CheckValue(name, value, line);
}

// `words` may begin with words of an earlier array of the same name; this one's start at
// `firstNew`. `text` covers the words from `firstInText` on, and `after` counts only when
// `afterRead` is true.
void ReadDiagnostics::ArrayRead(std::size_t line, WideStringView name, int size,
                                const CKivoProjectSettings::WordList& words, std::size_t firstNew, WideStringView text,
                                std::size_t firstInText, WideStringView after, bool afterRead)
{
    m_lastLine = line;
    const Frame& frame = m_frames[m_depth];
    AddEntry(Kind::Array, name, 0, line);
    CheckName(name, line, m_depth, "array");

    // The face keys' verdict is taken while the words are at hand; a rule
    // would look them up again.
    const bool faceKeys = frame.Where == Place::BC && (name == Names::FacesKeys || name == Names::ExcludedFacesKeys);
    const WideChar* const textEnd = text.data() + text.size();
    // Most arrays are numbers: one scan of the text they were read from
    // tells that none of its words needs a closer look.
    bool plain = false;
    // The scan vouches only for words inside `text`, so this short way needs the text to start at
    // the array's first new word.
    if (faceKeys && firstInText == firstNew && !text.empty() &&
        UnitScan::FindNonDecimal(text.data(), textEnd) == textEnd) {
        // Digits only, so each word is a short decimal unless it is long.
        plain = true;
        // The verdict can only fall from true to false, and both face key arrays of a boundary
        // condition share it. With "12 1234567890" the second word has ten digits and clears it;
        // no later array sets it back.
        bool& kept = m_bcRecords.back().FaceKeysKept;
        for (std::size_t i = firstNew; kept && i < words.size(); ++i) {
            kept = words[i].size() <= 9;
        }
    } else {
        // An empty text proves nothing about the words, so it does not count as plain and each new
        // word is looked at.
        plain = !text.empty() && UnitScan::FindXmlContentSpecial(text.data(), textEnd) == textEnd;
        if (faceKeys) {
            bool& kept = m_bcRecords.back().FaceKeysKept;
            for (std::size_t i = firstNew; kept && i < words.size(); ++i) {
                kept = IsShortDecimal(words[i].View());
            }
        }
    }
    // One pass over the words: the end tag among them, and the first that
    // the XML of the file cannot hold.
    std::size_t found = words.size();
    std::size_t faulty = words.size();
    // In a plain array only the words before the scanned text remain to be checked. With firstNew
    // 4 and firstInText 6 the loop looks at words 4 and 5; with both at 4 it looks at none. For
    // both positions above, words.size() means "not found".
    const std::size_t looked = plain ? std::max(firstInText, firstNew) : words.size();
    for (std::size_t i = firstNew; i < looked; ++i) {
        const WideStringView word = words[i].View();
        // A quick filter ahead of the costlier tests. It has to let end tags through, or a size
        // declared too large would go unnoticed.
        if (!MayBreakXml(word)) {
            continue;
        }
        if (IsEndTagOf(word, name)) {
            found = i;
            break;
        }
        if (faulty == words.size() && ContentFault(word, false) != nullptr) {
            faulty = i;
        }
    }
    if (found != words.size()) {
        Message message;
        // For a declared size of 5 and the words 1 2 3 </A> x, the end tag is the fourth new word,
        // so the message says 3.
        message << "\"" << name << "\" declares " << size << " words but has " << (found - firstNew)
                << ": its end tag is read as a word";
        if (afterRead) {
            message << " and the text after it, ";
            message.Quoted(after);
            message << ", is swallowed";
        }
        m_findings.Add(CheckRule::ArraySizeMismatch, JoinPath(PathOf(frame), name), line, message.Take());
    } else if (afterRead && !IsEndTagOf(after, name)) {
        Message message;
        message << "\"" << name << "\" declares " << size << " words, but the word after them is ";
        message.Quoted(after);
        message << ", not its end tag: the words after the first " << size << " are lost";
        m_findings.Add(CheckRule::ArraySizeMismatch, JoinPath(PathOf(frame), name), line, message.Take());
    }
    if (faulty != words.size()) {
        const WideStringView word = words[faulty].View();
        Message message;
        // The position counts from the start of the joined list, earlier arrays of the name
        // included.
        message << "word " << (faulty + 1) << " of \"" << name << "\", ";
        message.Quoted(word);
        message << ", " << ContentFault(word, false) << ": the configuration file will not be well-formed XML";
        m_findings.Add(CheckRule::NotWellFormedOutput, JoinPath(PathOf(frame), name), line, message.Take());
    }
}

void ReadDiagnostics::InputEnded(std::size_t line)
{
    m_lastLine = line;
    Message message;
    if (m_depth == 0 && m_entries.empty() && line <= 1) {
        message << "the document is empty";
    } else {
        message << "the document ends inside ";
        // Names the open nodes from the innermost out to the settings element. The depth is
        // unsigned, so the loop ends by the break at 0 and not by a condition.
        for (std::size_t depth = m_depth;; --depth) {
            const Frame& frame = m_frames[depth];
            const WideString path = depth == 0 ? WideString(DocumentNames::Settings) : PathOf(depth);
            message << "\"" << WideStringView(path) << "\"";
            if (frame.Line != 0) {
                message << " (line " << frame.Line << ")";
            }
            if (depth == 0) {
                break;
            }
            message << (depth == 1 ? " and " : ", ");
        }
        message << ": what the cut-off part held is missing";
    }
    // Added before the nodes are closed, while m_depth still gives the place where the input
    // stopped.
    m_findings.Add(CheckRule::DocumentTruncated, PathOf(m_depth), line, message.Take());
    for (;;) {
        // CloseNode leaves the depth at 0 for the root, so whether this is the root must be known
        // before the call. Closing them here still reports the repeats in the part that was read.
        const bool root = m_depth == 0;
        CloseNode();
        if (root) {
            break;
        }
    }
}

// Keeps a running check that lets CloseNode skip its sort for a node whose elements came in strict
// order. Values, arrays and children each have an order of their own.
void ReadDiagnostics::AddEntry(Kind kind, WideStringView name, int index, std::size_t line)
{
    Frame& frame = m_frames[m_depth];
    if (frame.Where == Place::Dropped) {
        // An entry points at its name instead of holding it, so the name must last until the node
        // closes. Names under a dropped element are therefore copied.
        name = m_droppedNames.emplace_back(name);
    }
    if (frame.Ordered) {
        std::size_t& last = kind == Kind::Value   ? frame.LastValue
                            : kind == Kind::Array ? frame.LastArray
                                                  : frame.LastChild;
        const bool first = kind != Kind::Child || index == 0;
        if (last == NoEntry) {
            frame.Ordered = first;
        } else {
            const Entry& before = m_entries[last];
            const int order = NameOf(before).compare(name);
            // A later name must start at index 0, and the same name is in order only for a child
            // whose index is one higher. A0 A1 B0 passes; A0 A2, a second value A, or B before A
            // does not. The wider type keeps the + 1 from overflowing at the largest index.
            frame.Ordered = order < 0 ? first
                                      : order == 0 && kind == Kind::Child &&
                                            static_cast<long long>(index) == static_cast<long long>(before.Index) + 1;
        }
        // The position of the entry added just below, so this must come before emplace_back. It is
        // a position and not a pointer because m_entries may move as it grows.
        last = m_entries.size();
    }
    // Filled in place: a copy made on the stack first stalls the store.
    Entry& entry = m_entries.emplace_back();
    entry.What = kind;
    entry.Name = name.data();
    entry.NameLength = static_cast<std::uint32_t>(name.size());
    entry.Index = index;
    entry.Line = line;
}

void ReadDiagnostics::CloseNode()
{
    const Frame& frame = m_frames[m_depth];
    const auto begin = m_entries.begin() + static_cast<std::ptrdiff_t>(frame.EntriesStart);
    const auto end = m_entries.end();
    // Only a node with more than one element can repeat or miss one, and
    // only one whose elements came out of order.
    if (!frame.Ordered && end - begin > 1) {
        // Hashes are filled in only here, so nodes in order never pay for them; the sort below
        // relies on them being set.
        for (auto entry = begin; entry != end; ++entry) {
            entry->Hash = HashOf(NameOf(*entry));
        }
        // Into groups of one kind and name, children by index, each in
        // document order.
        std::sort(begin, end, [](const Entry& a, const Entry& b) {
            if (a.What != b.What) {
                return a.What < b.What;
            }
            if (a.Hash != b.Hash) {
                return a.Hash < b.Hash;
            }
            const int order = NameOf(a).compare(NameOf(b));
            if (order != 0) {
                return order < 0;
            }
            if (a.Index != b.Index) {
                return a.Index < b.Index;
            }
            return a.Line < b.Line;
        });
        for (auto group = begin; group != end;) {
            auto groupEnd = group + 1;
            while (groupEnd != end && groupEnd->What == group->What && groupEnd->Hash == group->Hash &&
                   NameOf(*groupEnd) == NameOf(*group)) {
                ++groupEnd;
            }
            if (group->What != Kind::Child) {
                ReportRepeatedElements(frame, group, groupEnd);
            } else {
                ReportRepeatedIndexes(frame, group, groupEnd);
                // Asked first so that the group is not walked for a finding nobody wants.
                if (m_findings.Wants(CheckRule::IndexGap)) {
                    ReportIndexGap(frame, group, groupEnd);
                }
            }
            group = groupEnd;
        }
    }
    // Leaves the parent's entries on top of the stack again. The iterators above are of no use
    // from here on.
    m_entries.resize(frame.EntriesStart);
    if (m_depth > 0) {
        --m_depth;
    }
}

void ReadDiagnostics::ReportRepeatedElements(const Frame& frame, EntryIterator group, EntryIterator groupEnd)
{
    const WideStringView name = NameOf(*group);
    for (auto repeat = group + 1; repeat != groupEnd; ++repeat) {
        Message message;
        message << "\"" << name << "\" is given again (first on line " << group->Line << "): ";
        message << (group->What == Kind::Value ? "the last one is kept" : "its words are joined to the earlier ones");
        m_findings.Add(group->What == Kind::Value ? CheckRule::RepeatedValue : CheckRule::RepeatedArray,
                       JoinPath(PathOf(frame), name), repeat->Line, message.Take());
    }
}

void ReadDiagnostics::ReportRepeatedIndexes(const Frame& frame, EntryIterator group, EntryIterator groupEnd)
{
    const WideStringView name = NameOf(*group);
    for (auto child = group + 1; child != groupEnd; ++child) {
        // Relies on the sort having put equal indexes side by side: 0, 1, 1, 2 gives one finding,
        // for the second 1.
        if (child->Index != (child - 1)->Index) {
            continue;
        }
        Message message;
        message << "\"" << name << "\" index " << child->Index << " is given again (first on line " << (child - 1)->Line
                << "): this element replaces the earlier one";
        WideString path = PathOf(frame);
        AppendStep(path, name, child->Index);
        m_findings.Add(CheckRule::RepeatedIndex, std::move(path), child->Line, message.Take());
    }
}

// Walks the sorted indexes and counts the places skipped. For 0, 2, 2, 5 it finds 1 missing before
// the first 2, passes over the second 2, then adds 3 and 4: the first missing index is 1, with
// three missing in all. The finding gets the line of the element after the first gap.
void ReadDiagnostics::ReportIndexGap(const Frame& frame, EntryIterator group, EntryIterator groupEnd)
{
    int expected = 0;
    std::size_t missing = 0;
    int firstMissing = -1;
    std::size_t lineAfterGap = 0;
    for (auto child = group; child != groupEnd; ++child) {
        if (child != group && child->Index == (child - 1)->Index) {
            continue;
        }
        if (child->Index > expected) {
            if (firstMissing < 0) {
                firstMissing = expected;
                lineAfterGap = child->Line;
            }
            missing += static_cast<std::size_t>(child->Index - expected);
        }
        expected = child->Index + 1;
    }
    if (missing == 0) {
        return;
    }
    const WideStringView name = NameOf(*group);
    Message message;
    message << "\"" << name << "\" has no element at index " << firstMissing;
    if (missing > 1) {
        message << " (" << missing << " indexes missing in all)";
    }
    message << ": an empty node stands in " << (missing > 1 ? "each place" : "its place");
    m_findings.Add(CheckRule::IndexGap, JoinPath(PathOf(frame), name), lineAfterGap, message.Take());
}

// Starts at depth 1, so the settings element is in no path and depth 0 gives an empty one.
WideString ReadDiagnostics::PathOf(std::size_t depth) const
{
    WideString path;
    for (std::size_t i = 1; i <= depth; ++i) {
        AppendStep(path, m_frames[i].Name, m_frames[i].Index);
    }
    return path;
}

void ReadDiagnostics::CheckName(WideStringView name, std::size_t line, std::size_t depth, const char* what)
{
    // An empty value name already has its finding from ValueRead, and a name with a leading '/' is
    // a stray end tag rather than a badly chosen name.
    if (name.empty() || name.front() == u'/' || IsXmlName(name)) {
        return;
    }
    Message message;
    message << "the " << what << " name ";
    message.Quoted(name);
    message << " is no XML name: the configuration file will not be well-formed XML";
    m_findings.Add(CheckRule::NotWellFormedOutput, JoinPath(PathOf(depth), name), line, message.Take());
}

void ReadDiagnostics::CheckValue(WideStringView name, WideStringView value, std::size_t line)
{
    // This filter stands before both checks, so a value it passes over is not tested for reading
    // back either.
    if (!MayBreakXml(value)) {
        return;
    }
    // The writer writes a value up to its first NUL.
    if (const char* fault = ContentFault(value.substr(0, value.find(WideChar(0))), true)) {
        Message message;
        message << "the value of \"" << name << "\" " << fault
                << ": the configuration file will not be well-formed XML";
        m_findings.Add(CheckRule::NotWellFormedOutput, JoinPath(PathOf(m_depth), name), line, message.Take());
    }
    // Gets the whole value, including what follows a NUL, where the check above stops at it. One
    // value can draw both findings.
    if (const char* change = ReadBackChange(name, value)) {
        Message message;
        message << "the value of \"" << name << "\", ";
        message.Quoted(value);
        message << ", " << change;
        m_findings.Add(CheckRule::ValueReadsBackDifferently, JoinPath(PathOf(m_depth), name), line, message.Take());
    }
}

} // namespace Tessaly::CorvaneUtils::Check::Detail
