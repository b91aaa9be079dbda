#pragma once

#include <clocale>
#include <string>

namespace TestSupport {

// Sets LC_NUMERIC for one test and puts the previous name back afterwards,
// so a failing test cannot leave the process in another locale.
class NumericLocale {
public:
    explicit NumericLocale(const char* name) : m_saved(Current())
    {
        Active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }

    static std::string Current() { return std::setlocale(LC_NUMERIC, nullptr); }

    // False when the machine lacks the locale (LC_NUMERIC is then unchanged).
    bool Active = false;

private:
    std::string m_saved;
};

} // namespace TestSupport
