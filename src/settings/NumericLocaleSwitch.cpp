#include <tandrelxml/settings/NumericLocaleSwitch.h>

#include <clocale>
#include <cstring>
#include <new>

namespace Tessaly::CorvaneUtils {

NumericLocaleSwitch NumericLocaleSwitch::SwitchToClassic()
{
    NumericLocaleSwitch held;
    // Only a switch made while the locale is not "C" saves a name; in
    // practice that is a root's, and it restores the name when destroyed.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (current != nullptr && std::strcmp(current, "C") != 0) {
        held.m_saved = std::make_unique<std::string>(current);
        // "C" always exists: only memory can be missing, and a root that
        // cannot hold "C" while it exists is not made.
        if (std::setlocale(LC_NUMERIC, "C") == nullptr) {
            throw std::bad_alloc();
        }
    }
    return held;
}

NumericLocaleSwitch::~NumericLocaleSwitch()
{
    if (m_saved) {
        std::setlocale(LC_NUMERIC, m_saved->c_str());
    }
}

} // namespace Tessaly::CorvaneUtils
