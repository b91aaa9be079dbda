#pragma once

// What the settings reader meets on its way through a text, for whoever
// wants to say what the forgiving reader made of it (the pre-flight check).
// Not part of the installed interface.

#include <tandrelxml/platform/WideString.h>
#include <tandrelxml/settings/CKivoProjectSettings.h>

#include <cstddef>

namespace Tessaly::CorvaneUtils {

// Every call gets the line of the tag's "<" (counting from 1), or of the text
// it is about. The names of stored elements are the tree's own and stay valid
// while the tree lives, their values too until the element is given again or
// the callback's Replace sets it; every other view only during the call, the
// names and values inside an element with a negative index too (it is read
// into a tree of its own that goes when the element ends or the input does).
// The reader builds the same tree and makes the same callback calls with an
// observer as without.
class ISettingsReadObserver {
public:
    virtual ~ISettingsReadObserver() = default;

    // Header line 1 or 2, which the reader skips unread: its text without
    // the line feed, cut after HeaderTextLimit units.
    virtual void HeaderLine(std::size_t line, WideStringView text) = 0;
    // Units other than whitespace between two elements, which the reader
    // ignores: the first of them, up to the end of their line, cut.
    virtual void TextBetweenElements(std::size_t line, WideStringView text) = 0;
    // An indexed element begins its child (a negative index: read, then
    // dropped). NodeEnded follows when the child's end tag is read.
    virtual void NodeStarted(std::size_t line, WideStringView name, int index, WideStringView tag) = 0;
    // The current node's end tag, after the callback's Replace.
    virtual void NodeEnded(std::size_t line) = 0;
    // A value element, stored in the current node as `value`; `marked` false
    // when the tag had no value marker (the value is then empty).
    virtual void ValueRead(std::size_t line, WideStringView name, WideStringView value, WideStringView tag,
                           bool marked) = 0;
    // An array element of declared `size`: `words` from `firstNew` on are
    // what it appended, those from `firstInText` on read from `text` (the
    // run of the block the words ended in, from where they began or the
    // block did: the words and the whitespace between them); `after` is the
    // word read and dropped after them (normally the end tag), `afterRead`
    // false when the input ended first.
    virtual void ArrayRead(std::size_t line, WideStringView name, int size, const CKivoProjectSettings::WordList& words,
                           std::size_t firstNew, WideStringView text, std::size_t firstInText, WideStringView after,
                           bool afterRead) = 0;
    // The input ended inside the nodes that got NodeStarted but no NodeEnded
    // (the root at least): each keeps what was read.
    virtual void InputEnded(std::size_t line) = 0;

    static constexpr std::size_t HeaderTextLimit = 256;
    static constexpr std::size_t BetweenTextLimit = 40;
};

// Read, with `observer` told what the reader meets.
bool ReadObserved(CKivoProjectSettings& root, WideIStream& stream, const CKivoProjectSettings::CallbackPtr& callback,
                  ISettingsReadObserver& observer);

} // namespace Tessaly::CorvaneUtils
