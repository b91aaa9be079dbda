#pragma once

#include <tandrelxml/api/HostInterfaces.h>
#include <tandrelxml/config/NativeCorvaneProject.h>

#include <memory>

namespace Tessaly::CorvaneUtils {

// The core's character source over the host's stream reader. Each call asks
// the host for its callable again, so a host may swap callables at any time.
// A missing reader or an empty callable is not refused here but when the
// core first pulls from it (MissingObjectError).
class WrappedStreamReader final : public INativeStreamReader {
public:
    explicit WrappedStreamReader(std::shared_ptr<IStreamReader> reader) noexcept;
    ~WrappedStreamReader() override;

    bool EndOfStream() const override;
    WideChar ReadNext() const override;
    // The host's block reader when it gives one; else unit by unit.
    std::size_t ReadBlock(WideChar* buffer, std::size_t capacity, bool& ended) const override;

private:
    const IStreamReader& Reader() const;

    // Keeps the host's object alive as long as the record holds this reader.
    std::shared_ptr<IStreamReader> m_reader;
};

} // namespace Tessaly::CorvaneUtils
