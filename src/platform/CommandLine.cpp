/*
 * Turns the program's arguments into a RunOptions with CLI11, together with the two small parsers
 * it relies on. parseCommandLine binds each option to a field of the caller's RunOptions and lets
 * validators refuse bad values during the parse itself. After the parse it strips the level name's
 * suffix and splits --size into width and height. The --size validator runs parseWindowSize, so
 * the later call on the same text cannot fail. currentRunOptions hands out one shared RunOptions.
 */
#include "platform/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>

#include "platform/GLView.h"

std::optional<std::pair<int, int>> parseWindowSize(std::string_view text) {
    // Splits at the first x or X: "1024x768" gives "1024" and "768", while "1024x768x2" leaves
    // "768x2", which the end check below refuses.
    auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view s) -> std::optional<int> {
        // Text longer than five characters is refused before from_chars. from_chars takes no plus
        // sign or spaces, so "+5" or " 5" fail as well.
        if (s.empty() || s.size() > 5) return std::nullopt;
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v <= 0 || v > kMaxWindowSide) return std::nullopt;
        return v;
    };
    auto w = number(text.substr(0, x));
    auto h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::make_pair(*w, *h);
}

std::string levelNameFromArgument(std::string_view argument) {
    constexpr std::string_view suffix = ".cpd";
    // Only a name longer than the suffix loses it: ".cpd" on its own stays as given.
    if (argument.size() > suffix.size() && argument.substr(argument.size() - suffix.size()) == suffix)
        argument.remove_suffix(suffix.size());
    return std::string(argument);
}

int parseCommandLine(int argc, const char* const* argv, RunOptions& options) {
    CLI::App app{"Zent: a 2D physics action game", "zent"};
    std::string size;
    app.add_flag("--headless", options.headless, "Run without a display (SDL's offscreen driver)");
    app.add_option("--frames", options.frames, "Quit after N drawn frames (0, the default: run until quit)")->check(CLI::Range(int64_t(0), INT64_MAX));
    const std::string sizeLimits = "each side from 1 to " + std::to_string(kMaxWindowSide) +
                                   " and no larger than the GL can draw";
    app.add_option("--size", size, "Window size WxH (default 1024x768), " + sizeLimits)
        ->check(CLI::Validator(
            [sizeLimits](std::string& s) {
                return parseWindowSize(s) ? std::string() : "expected WxH, e.g. 1024x768, " + sizeLimits;
            },
            "WxH"));
    // An empty value would be taken as the option not given (the default folder, no level): it is
    // refused instead, as it is most likely an unset shell variable.
    const CLI::Validator named(
        [](std::string& s) { return s.empty() ? std::string("an empty value names nothing") : std::string(); }, "");
    app.add_option("--bundle", options.bundleDir, "Folder of the game's data files (default content/)")->check(named);
    app.add_option("--documents", options.documentsDir, "Folder for saves and settings (default $XDG_DATA_HOME/zent)")
        ->check(named);
    app.add_option("--screenshot", options.screenshot, "Write the last drawn frame as a PNG file")->check(named);
    app.add_option("--level", options.level, "Start the named level directly")->check(named);
    app.add_option("--replay", options.replay, "Play the run recorded in FILE (a replay slot file) on the --level level; headless, print its outcome and end")
        ->check(named);
    // A usage error is one line on standard error, in the program's own voice.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        std::string line = e.what();
        // CLI11 messages can span lines; joining them keeps a usage error to one line.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        return "zent: " + line + "\n";
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit returns 0 for --help, and any other status is turned into 2.
        int status = app.exit(e);  // prints the help or the error line
        return status == 0 ? 0 : 2;
    }
    // Runs whether or not --level was given; an empty name stays empty.
    options.level = levelNameFromArgument(options.level);
    if (!size.empty()) {
        // The --size validator already refused any text this rejects, so wh always holds a value
        // here.
        auto wh = parseWindowSize(size);
        options.width = wh->first;
        options.height = wh->second;
    }
    return -1;
}

RunOptions& currentRunOptions() {
    // Built on the first call and shared for the rest of the run.
    static RunOptions options;
    return options;
}
