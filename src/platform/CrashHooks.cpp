#include "platform/CrashHooks.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

namespace CrashHooks {
namespace {

std::atomic<ReportFunction> g_report{nullptr};
char g_signalBuffer[64];

constexpr int kSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};

void writeAll(const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void report(std::string_view message) {
    writeAll(message.data(), message.size());
    writeAll("\n", 1);
    if (ReportFunction f = g_report.load()) f(message, kCrashLevel);
}

void signalHandler(int signal) { handleSignal(signal); }

[[noreturn]] void terminateHandler() {
    std::string reason = "uncaught exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason = "uncaught exception of unknown type";
        }
    } else {
        reason = "terminate called without an exception";
    }
    report(reason);
    std::abort();
}

}  // namespace

size_t formatSignalMessage(int signal, char* buffer, size_t capacity) {
    if (capacity == 0) return 0;
    static const char prefix[] = "Exceptionsignal: ";
    size_t n = 0;
    for (const char* p = prefix; *p && n + 1 < capacity; ++p) buffer[n++] = *p;
    // Digits of the number, built backwards; handles negative values without overflow.
    char digits[16];
    size_t d = 0;
    long long value = signal;
    bool negative = value < 0;
    if (negative) value = -value;
    do {
        digits[d++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && d < sizeof digits);
    if (negative && n + 1 < capacity) buffer[n++] = '-';
    while (d > 0 && n + 1 < capacity) buffer[n++] = digits[--d];
    buffer[n] = '\0';
    return n;
}

void handleSignal(int signal) {
    int savedErrno = errno;
    size_t length = formatSignalMessage(signal, g_signalBuffer, sizeof g_signalBuffer);
    report(std::string_view(g_signalBuffer, length));
    if (signal == SIGPIPE) {
        errno = savedErrno;
        return;  // a closed pipe is not fatal: the write that raised it fails with EPIPE
    }
    // Where it happened, for the log of a crash nobody watched (a headless run, a CI machine):
    // raw return addresses with their objects, written without allocating.
    void* frames[48];
    const int nFrames = ::backtrace(frames, 48);
    ::backtrace_symbols_fd(frames, nFrames, STDERR_FILENO);
    // Never return into the code that raised the signal: end the process with the default action.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void install(ReportFunction reportFunction) {
    g_report.store(reportFunction);
    // The first backtrace loads the unwinder (and allocates): do it now, not inside a signal handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    for (int signal : kSignals) {
        struct sigaction action {};
        action.sa_handler = signalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = signal == SIGPIPE ? SA_RESTART : 0;
        sigaction(signal, &action, nullptr);
    }
    std::set_terminate(terminateHandler);
}

}  // namespace CrashHooks
