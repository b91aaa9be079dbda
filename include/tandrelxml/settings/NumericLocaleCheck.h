#pragma once

#include <tandrelxml/platform/Export.h>

#include <string>

namespace Tessaly::CorvaneUtils {

// Taken before a root is made and confirmed once it is gone: LC_NUMERIC must
// then be back to the name it has now. setlocale needs memory, so a root's
// restore can fail and leave "C" behind; Confirm tries once more and throws
// std::bad_alloc when that fails too, and an exception that passes before
// Confirm gets the same one quiet try.
class TANDREL_API NumericLocaleCheck {
public:
    NumericLocaleCheck();
    ~NumericLocaleCheck();
    NumericLocaleCheck(const NumericLocaleCheck&) = delete;
    NumericLocaleCheck& operator=(const NumericLocaleCheck&) = delete;

    void Confirm();
    // The name LC_NUMERIC had when this was taken.
    const std::string& Name() const noexcept { return m_name; }

private:
    bool Restored() noexcept;

    std::string m_name;
    bool m_confirmed = false;
};

} // namespace Tessaly::CorvaneUtils
