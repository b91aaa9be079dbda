#include "api/WrappedStreamReader.h"

#include <tandrelxml/api/Errors.h>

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

} // namespace Tessaly::CorvaneUtils
