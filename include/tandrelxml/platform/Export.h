#pragma once

// Symbols of the public API; everything else stays hidden in the shared
// library.
#if defined(_WIN32)
#if defined(TANDREL_BUILDING_LIBRARY)
#define TANDREL_API __declspec(dllexport)
#else
#define TANDREL_API
#endif
#else
#define TANDREL_API __attribute__((visibility("default")))
#endif
