#pragma once
// Crash reporting: one handler for SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGPIPE, and a
// terminate handler for uncaught C++ exceptions.
//
// The signal handler builds "Exceptionsignal: <number>" in a static buffer by hand, writes it to
// standard error with write(2) and passes it to the report function. After SIGPIPE it returns and
// the program goes on; for the other signals it restores the default action and raises the
// signal again, so the process ends the way it would have without the hook.
//
// The terminate handler reports the exception's message (what()) the same way, then aborts.
#include <cstddef>
#include <string_view>

namespace CrashHooks {

// Called from inside a signal handler: it must be async-signal-safe (no allocation, no locks).
using ReportFunction = void (*)(std::string_view message, int level);

// The level passed with crash reports.
constexpr int kCrashLevel = 4;

// Installs both hooks; the signals in the order listed above. Calling it again replaces the
// report function.
void install(ReportFunction report);

// Writes "Exceptionsignal: <signal>" (NUL-terminated) into `buffer`; returns its length without
// the NUL. Async-signal-safe. Truncates when `capacity` is too small (0 capacity writes nothing).
size_t formatSignalMessage(int signal, char* buffer, size_t capacity);

// The signal handler itself; exposed for tests.
void handleSignal(int signal);

}  // namespace CrashHooks
