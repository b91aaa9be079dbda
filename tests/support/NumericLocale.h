#pragma once

#include "support/TestSystem.h"

#include <clocale>
#include <locale>
#include <stdexcept>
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

// Sets the C++ global locale for one test, as a host may, and puts it back
// afterwards with the C library's locale, which a named global locale sets
// too (every category).
class GlobalLocale {
public:
    explicit GlobalLocale(const char* name) : m_saved(std::locale()), m_savedC(std::setlocale(LC_ALL, nullptr))
    {
        try {
            std::locale::global(std::locale(name));
            Active = true;
        } catch (const std::runtime_error&) {
            // Not installed: both stay as they were.
        }
    }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    ~GlobalLocale()
    {
        std::locale::global(m_saved);
        std::setlocale(LC_ALL, m_savedC.c_str());
    }

    bool Active = false;

private:
    std::locale m_saved;
    std::string m_savedC;
};

} // namespace TestSupport
