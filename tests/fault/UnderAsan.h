#pragma once

// TANDREL_FAULT_UNDER_ASAN: built with AddressSanitizer, whose allocator and
// interceptors the hooks then forward to, with gcc and with clang.
#if defined(__SANITIZE_ADDRESS__)
#define TANDREL_FAULT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANDREL_FAULT_UNDER_ASAN 1
#endif
#endif
