// Whether AddressSanitizer is built in, under g++ or clang: tests leave out
// checks the sanitizer itself stops (huge requests) or slows past a bound.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HAS_ASAN 1
#endif
#endif
#ifndef QV_HAS_ASAN
#define QV_HAS_ASAN 0
#endif
