// Whether the tests are built with AddressSanitizer, whose own start-up and mappings some tests of
// system calls and resource limits cannot run beside: ZAVTOK_ADDRESS_SANITIZER is then defined.
#ifndef ZAVTOK_TESTS_SANITIZER_H_
#define ZAVTOK_TESTS_SANITIZER_H_

#if defined(__SANITIZE_ADDRESS__)
#define ZAVTOK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAVTOK_ADDRESS_SANITIZER 1
#endif
#endif

#endif  // ZAVTOK_TESTS_SANITIZER_H_
