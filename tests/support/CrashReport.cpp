// A test program that crashes says where, as the game does: the game's crash hook writes the fatal
// signal and the raw stack frames to standard error, which CTest keeps with the test's output and
// scripts/symbolize turns into function names (scripts/test runs it over what it prints).
//
// Left out of sanitizer builds: their runtime reports a fault with a symbolised stack of its own.
#include "platform/CrashHooks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZENT_TEST_ASAN 1
#endif

#ifndef ZENT_TEST_ASAN
#include <signal.h>

namespace {
struct CrashReport {
    CrashReport() {
        // A closed pipe still ends a test program as it would without the hook.
        struct sigaction brokenPipe {};
        sigaction(SIGPIPE, nullptr, &brokenPipe);
        CrashHooks::install(nullptr);
        sigaction(SIGPIPE, &brokenPipe, nullptr);
    }
} g_crashReport;
}  // namespace
#endif
