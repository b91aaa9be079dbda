/*
 * Remembers the LC_NUMERIC locale at construction and restores it if it has changed since: Confirm
 * throws bad_alloc when that fails, while the destructor, without a Confirm, ignores a failure.
 */
#include <tandrelxml/settings/NumericLocaleCheck.h>

#include <clocale>
#include <new>

namespace Tessaly::CorvaneUtils {

NumericLocaleCheck::NumericLocaleCheck()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    m_name = current != nullptr ? current : "C";
}

NumericLocaleCheck::~NumericLocaleCheck()
{
    if (!m_confirmed) {
        Restored();
    }
}

void NumericLocaleCheck::Confirm()
{
    // Set first, so the destructor does not try again after a throw.
    m_confirmed = true;
    if (!Restored()) {
        throw std::bad_alloc();
    }
}

bool NumericLocaleCheck::Restored() noexcept
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && m_name == current) {
        return true;
    }
    const char* retried = std::setlocale(LC_NUMERIC, m_name.c_str());
    return retried != nullptr && m_name == retried;
}

} // namespace Tessaly::CorvaneUtils
