#pragma once
// The program's command-line options.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct RunOptions {
    bool headless = false;     // --headless: SDL's offscreen driver, no display
    int64_t frames = 0;        // --frames N: quit after N drawn frames (0 = run until quit)
    int width = 1024;          // --size WxH
    int height = 768;
    std::string bundleDir;     // --bundle DIR (empty: the default bundle folder)
    std::string documentsDir;  // --documents DIR (empty: the default documents folder)
    std::string screenshot;    // --screenshot FILE: the last drawn frame as PNG
    std::string level;         // --level NAME: start this level directly; a ".cpd" suffix is dropped
    std::string replay;        // --replay FILE: a recorded run (replay slot file) to play on --level
};

// Parses "WxH" (two integers from 1 to kMaxWindowSide). Empty on anything else.
std::optional<std::pair<int, int>> parseWindowSize(std::string_view text);

// The level name of a --level argument: its file name ("level01.cpd") names the level "level01".
std::string levelNameFromArgument(std::string_view argument);

// Parses the options into `options`. Returns -1 when the program should go on, otherwise the
// exit status to end with (0 after --help, 2 after a usage error, which is printed).
int parseCommandLine(int argc, const char* const* argv, RunOptions& options);

// The options of the current run, as main() parsed them.
RunOptions& currentRunOptions();
