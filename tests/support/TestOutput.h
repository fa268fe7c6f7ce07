#pragma once
// Where a test leaves a file for a person to look at, such as the picture drawn by a failed golden
// comparison: the folder ZENT_TEST_OUTPUT_DIR names, else test-output/ beside the test program
// (the build folder). Never the working folder, which the test programs share with each other and
// with the build.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The path for the output file `name`, its folder made.
inline std::filesystem::path testOutputPath(const std::string& name) {
    std::filesystem::path dir;
    if (const char* set = std::getenv("ZENT_TEST_OUTPUT_DIR"); set && *set) {
        dir = set;
    } else {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        dir = (ec ? std::filesystem::current_path() : program.parent_path()) / "test-output";
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir / name;
}

}  // namespace testsupport
