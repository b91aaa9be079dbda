#pragma once

#include <tandrelxml/platform/Export.h>

#include <memory>
#include <string>

namespace Tessaly::CorvaneUtils {

// Holds LC_NUMERIC at "C" while it lives: made by SwitchToClassic while the
// locale is another name, it saves that name and restores it when destroyed
// (see NumericLocaleCheck). A default-made or moved-from switch restores
// nothing. The tree's roots hold one, so the reader and the writer see the
// classic decimal point.
class TANDREL_API NumericLocaleSwitch {
public:
    NumericLocaleSwitch() noexcept = default;
    NumericLocaleSwitch(NumericLocaleSwitch&& other) noexcept = default;
    NumericLocaleSwitch& operator=(NumericLocaleSwitch&&) = delete;
    NumericLocaleSwitch(const NumericLocaleSwitch&) = delete;
    NumericLocaleSwitch& operator=(const NumericLocaleSwitch&) = delete;
    ~NumericLocaleSwitch();

    // Switches to "C" when LC_NUMERIC is another name; std::bad_alloc when
    // setlocale cannot.
    static NumericLocaleSwitch SwitchToClassic();

    // The name restored on destruction (empty: none).
    std::string SavedName() const { return m_saved ? *m_saved : std::string(); }

private:
    std::unique_ptr<std::string> m_saved;
};

} // namespace Tessaly::CorvaneUtils
