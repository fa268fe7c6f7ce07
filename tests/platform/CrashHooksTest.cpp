/*
 * Checks that CrashHooks::install hands each signal, and each uncaught exception, to the hook as
 * "Exceptionsignal: <number>" along with a level. SIGPIPE is reported and the program goes on, but
 * a fatal signal is reported and then ends the process with that same signal. formatSignalMessage
 * builds the text into a caller's buffer within its capacity, so it never writes past the end. The
 * death tests install a hook that does nothing, so the text they expect on stderr comes from
 * CrashHooks itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/CrashHooks.h"

namespace {
// Set by record, and reset by each test before it counts reports.
std::string g_lastMessage;
int g_lastLevel = -1;
int g_reports = 0;

// Test-only recorder; a real hook must not allocate (it runs inside a signal handler).
void record(std::string_view message, int level) {
    g_lastMessage = std::string(message);
    g_lastLevel = level;
    ++g_reports;
}

void silent(std::string_view, int) {}
}  // namespace

// Each buffer is first filled with 'z', so a 'z' still sitting at buffer[capacity] shows nothing
// was written past the capacity. With capacity 10 the text is cut to the nine characters of
// "Exception" plus the terminator; with capacity 1 only the terminator fits.
TEST(CrashHooks, FormatsTheSignalMessageByHand) {
    struct Case {
        int signal;
        size_t capacity;
        const char* expected;
    } cases[] = {
        {SIGSEGV, 64, "Exceptionsignal: 11"}, {SIGABRT, 64, "Exceptionsignal: 6"},
        {0, 64, "Exceptionsignal: 0"},        {-7, 64, "Exceptionsignal: -7"},
        {2147483647, 64, "Exceptionsignal: 2147483647"},
        {-2147483647 - 1, 64, "Exceptionsignal: -2147483648"},
        {SIGSEGV, 10, "Exception"},  // truncated, still terminated
        {SIGSEGV, 1, ""},
    };
    for (const auto& c : cases) {
        char buffer[80];
        std::memset(buffer, 'z', sizeof buffer);
        size_t n = CrashHooks::formatSignalMessage(c.signal, buffer, c.capacity);
        EXPECT_STREQ(buffer, c.expected) << c.signal;
        EXPECT_EQ(n, std::strlen(c.expected));
        EXPECT_EQ(buffer[c.capacity], 'z') << "wrote past the capacity";
    }
    // With capacity 0 not even a terminator is written, and the function returns 0.
    char untouched = 'q';
    EXPECT_EQ(CrashHooks::formatSignalMessage(5, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'q');
}

TEST(CrashHooks, BrokenPipeIsReportedAndTheProgramGoesOn) {
    // The earlier SIGPIPE action is saved here and put back at the end, so later tests do not
    // inherit this handler.
    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    CrashHooks::install(record);
    // Reset after install, so only the reports from this test are counted.
    g_reports = 0;

    raise(SIGPIPE);
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(g_lastMessage, "Exceptionsignal: 13");
    EXPECT_EQ(g_lastLevel, 4);

    // A write to a pipe whose reader is gone fails with EPIPE instead of ending the process.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    // The failed write raised a SIGPIPE of its own, which was the second report.
    EXPECT_EQ(g_reports, 2);

    // The handler stays installed for the next one.
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);
    sigaction(SIGPIPE, &before, nullptr);
}

using CrashHooksDeathTest = ::testing::Test;

TEST_F(CrashHooksDeathTest, FatalSignalsAreReportedThenEndTheProcessWithTheSameSignal) {
    // The "threadsafe" style runs the death test's child by re-executing the test program, not by
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int fatal[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS};
    // Each fatal signal must show its message and then kill the process with the signal that was
    // raised.
    for (int s : fatal) {
        EXPECT_EXIT(
            {
                CrashHooks::install(silent);
                raise(s);
                _exit(0);  // not reached
            },
            ::testing::KilledBySignal(s), "Exceptionsignal: " + std::to_string(s) + "\n")
            << s;
    }
}

TEST_F(CrashHooksDeathTest, RealFaultIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CrashHooks::install(silent);
            // A page that may not be touched: the fault comes from the hardware, not from raise().
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page == MAP_FAILED) _exit(3);
            *static_cast<volatile int*>(page) = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "Exceptionsignal: 11");
}

TEST_F(CrashHooksDeathTest, UncaughtExceptionReportsItsMessageThenAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CrashHooks::install(silent);
            std::thread([] { throw std::runtime_error("the reason"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "the reason\nExceptionsignal: 6");
    // A thrown value that is not a std::exception has no text of its own, so a fixed phrase is
    // reported in its place.
    EXPECT_EXIT(
        {
            CrashHooks::install(silent);
            std::thread([] { throw 42; }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "uncaught exception of unknown type");
}
