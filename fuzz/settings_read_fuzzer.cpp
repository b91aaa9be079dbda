// Reads arbitrary bytes, taken as UTF-16 code units (pairs of bytes, low byte
// first), as a settings document; writes the tree to memory and reads that
// back. Checks what must hold whatever the input:
// - a read ends normally or with CKivoReadLimitError, never otherwise;
// - the tree does not depend on how the stream buffer hands out the units,
//   nor on whether the check's observer watches the read;
// - a tree whose entries the text format can carry reads back from its own
//   document to an equal tree, and that tree writes the same document.
#include "check/ReadDiagnostics.h"
#include "platform/wmembuf.h"
#include "settings/SettingsReadObserver.h"
#include "support/TrickleStreamBuf.h"
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using Tessaly::CorvaneUtils::Text::IsSpace;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "settings_read_fuzzer: %s\n", what);
        std::abort();
    }
}

// Changes nothing; checks that no node ends without having started.
class BalanceCallback final : public CKivoProjectSettings::IFindAndReplaceExcelParameters {
public:
    void Find(const WideString&, const WideString&) override {}
    void Replace(CKivoProjectSettings&) override { Check(++m_replaced <= m_reset, "Replace without its Reset"); }
    void Reset() override { ++m_reset; }

private:
    std::size_t m_reset = 0;
    std::size_t m_replaced = 0;
};

// False when the read stopped at one of our limits.
bool Read(WideStreamBuf& buffer, CKivoProjectSettings& tree, const CKivoProjectSettings::CallbackPtr& callback = {})
{
    WideIStream stream(&buffer);
    try {
        tree.Read(stream, callback);
        return true;
    } catch (const CKivoReadLimitError&) {
        return false;
    }
}

WideString WriteToMemory(const CKivoProjectSettings& tree)
{
    std::basic_stringbuf<WideChar> buffer;
    WideOStream stream(&buffer);
    tree.Write(stream);
    return buffer.str();
}

bool HasUnit(WideStringView text, bool (*unwanted)(WideChar))
{
    for (const WideChar c : text) {
        if (unwanted(c)) {
            return true;
        }
    }
    return false;
}

// U+FFFF is the end-of-file value of char16_t streams: a stringbuf may pass
// it through that form while growing and hand back U+FFFD.
bool NotInName(WideChar c)
{
    return IsSpace(c) || c == u'"' || c == u'>' || c == u'\uffff';
}
bool NotInValue(WideChar c)
{
    return c == u'\n' || c == u'"' || c == WideChar(0) || c == u'\uffff';
}
bool NotInWord(WideChar c)
{
    return IsSpace(c) || c == u'\uffff';
}

// A value ending in "size=" or "index=" meets the writer's closing quote and
// becomes a marker: the element reads back as an array or a child.
bool EndsLikeAMarker(WideStringView text)
{
    const auto endsWith = [&text](WideStringView tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(TANDREL_TEXT("size=")) || endsWith(TANDREL_TEXT("index="));
}

bool NameCarries(const CKivoString& name)
{
    return !name.empty() && !HasUnit(name.ToWideString(), NotInName);
}

// Whether the writer's text of this subtree reads back unchanged.
bool FormatCarries(const CKivoProjectSettings& node)
{
    for (const auto& [name, text] : node.Values()) {
        if (!NameCarries(name) || HasUnit(text, NotInValue) || EndsLikeAMarker(text)) {
            return false;
        }
    }
    for (const auto& [name, words] : node.Arrays()) {
        if (!NameCarries(name)) {
            return false;
        }
        for (const CKivoProjectSettings::Text& word : words) {
            if (word.empty() || HasUnit(word, NotInWord)) {
                return false;
            }
        }
    }
    for (const auto& [name, children] : node.Children()) {
        // An empty list writes nothing and so does not come back.
        if (!NameCarries(name) || children.empty()) {
            return false;
        }
        for (const CKivoProjectSettings& child : children) {
            if (!FormatCarries(child)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WideString text(size / 2, WideChar(0));
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<WideChar>(data[2 * i] | (data[2 * i + 1] << 8));
    }

    Tessaly::CorvaneUtils::wmembuf memory(text.data(), text.data() + text.size());
    CKivoProjectSettings tree;
    const bool complete = Read(memory, tree);

    // One unit at a time, with a callback: the length is unknown to the
    // reader, yet the limits and the tree are the same.
    TestSupport::TrickleStreamBuf trickle(text);
    CKivoProjectSettings trickled;
    const bool trickledComplete = Read(trickle, trickled, boost::make_shared<BalanceCallback>());
    Check(trickledComplete == complete, "the reader's limits depend on how the text is buffered");
    Check(trickled == tree, "the tree depends on the stream buffer");

    // With the check's observer: the same tree, the same limits.
    Tessaly::CorvaneUtils::wmembuf observedMemory(text.data(), text.data() + text.size());
    WideIStream observedStream(&observedMemory);
    CKivoProjectSettings observed;
    Tessaly::CorvaneUtils::Check::Detail::Findings findings;
    Tessaly::CorvaneUtils::Check::Detail::ReadDiagnostics diagnostics(findings);
    bool observedComplete = true;
    try {
        Tessaly::CorvaneUtils::ReadObserved(observed, observedStream, {}, diagnostics);
    } catch (const CKivoReadLimitError&) {
        observedComplete = false;
    }
    Check(observedComplete == complete, "the observer changes where the reader's limits stop it");
    Check(observed == tree, "the observer changes the tree");
    findings.Take();

    const WideString document = WriteToMemory(tree);
    Tessaly::CorvaneUtils::wmembuf written(document.data(), document.data() + document.size());
    CKivoProjectSettings reread;
    const bool rereadComplete = Read(written, reread);
    if (FormatCarries(tree)) {
        Check(rereadComplete, "a written document hit a read limit");
        Check(reread == tree, "a written tree does not read back equal");
        Check(WriteToMemory(reread) == document, "a reread tree writes another document");
    } else {
        WriteToMemory(reread);
    }
    return 0;
}
