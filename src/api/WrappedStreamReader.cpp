/*
 * Feeds the core from the host's callables. Each read goes through Reader(), which refuses a
 * missing reader, then fetches the callable it needs and runs it. An empty callable is an error
 * for the single-unit calls, while an empty block reader falls back to the base class.
 */
#include "api/WrappedStreamReader.h"

#include <tandrelxml/api/Errors.h>
#include <tandrelxml/config/NativeTandrelXmlConfig.h>

#include <functional>
#include <utility>

namespace Tessaly::CorvaneUtils {

WrappedStreamReader::WrappedStreamReader(std::shared_ptr<IStreamReader> reader) noexcept : m_reader(std::move(reader))
{
}

WrappedStreamReader::~WrappedStreamReader() = default;

const IStreamReader& WrappedStreamReader::Reader() const
{
    if (!m_reader) {
        throw MissingObjectError("ICorvaneProject::ProjectConfig is missing: the project has no stream reader "
                                 "for its settings document");
    }
    return *m_reader;
}

bool WrappedStreamReader::EndOfStream() const
{
    const std::function<bool()> endOfStream = Reader().EndOfStream();
    if (!endOfStream) {
        throw MissingObjectError("IStreamReader::EndOfStream returned an empty callable");
    }
    return endOfStream();
}

WideChar WrappedStreamReader::ReadNext() const
{
    const std::function<WideChar()> readNext = Reader().ReadNext();
    if (!readNext) {
        throw MissingObjectError("IStreamReader::ReadNext returned an empty callable");
    }
    return readNext();
}

std::size_t WrappedStreamReader::ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const
{
    const IStreamReader::BlockReader readBlock = Reader().ReadBlock();
    if (!readBlock) {
        return INativeStreamReader::ReadBlock(buffer, capacity, ended);
    }
    // A block reader that breaks its contract breaks the project's, as the
    // native entry refuses it: the same error through every entry.
    const std::size_t count = readBlock(buffer, capacity, ended);
    if (count > capacity) {
        throw NativeTandrelXmlConfig::InvalidProjectError(
            "IStreamReader::ReadBlock reported more code units than the block holds");
    }
    // With a capacity of 4096, a full block passes without an end and 10 units pass with one, but
    // 10 units without an end throw. Zero units without an end throw too, so a host cannot stall a
    // non-empty read silently.
    if (count < capacity && !ended) {
        throw NativeTandrelXmlConfig::InvalidProjectError(
            "IStreamReader::ReadBlock returned a short block without reporting the end");
    }
    return count;
}

} // namespace Tessaly::CorvaneUtils
