// A test program for the test of scripts/run-gtest-programs: its tests fail on their first runs
// and pass after, as an intermittent test does. Each test counts its runs in a file of the folder
// ZENT_PROBE_DIR; a failing test fails while its count is at most ZENT_PROBE_FAILURES (0 when
// unset). With ZENT_PROBE_ABORT set (not empty), the program ends without its summary on its first failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// This run of the test named `name`, counting from 1.
int countRun(const std::string& name) {
    const char* dir = std::getenv("ZENT_PROBE_DIR");
    if (!dir) return 1;
    const std::string file = std::string(dir) + "/" + name + ".runs";
    std::string runs;
    std::ifstream(file) >> runs;
    std::ofstream(file, std::ios::app) << 'x';
    return int(runs.size()) + 1;
}

void failAtFirst(const std::string& name) {
    const char* failures = std::getenv("ZENT_PROBE_FAILURES");
    const int run = countRun(name);
    if (failures && run <= std::atoi(failures)) {
        if (const char* abort = std::getenv("ZENT_PROBE_ABORT"); abort && *abort) std::abort();
        FAIL() << name << " fails on its run " << run;
    }
}

class ProbeOfValue : public ::testing::TestWithParam<int> {};

}  // namespace

TEST(Probe, Passes) { countRun("Passes"); }

TEST(Probe, FailsAtFirst) { failAtFirst("FailsAtFirst"); }

TEST_P(ProbeOfValue, FailsAtFirst) { failAtFirst("ProbeOfValue" + std::to_string(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Values, ProbeOfValue, ::testing::Values(1));
