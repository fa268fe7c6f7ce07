#pragma once
// Recorded runs written as text and turned into replay slot files (keyed archives of gesture
// commands, the form `--replay` plays and the game keeps in "<level>_replay_<slot>.data").
//
// One control a line, `#` starts a comment; ticks are world steps of the level (0.85/60 s each),
// points are world points (the commands store world points, so no camera is needed to read them):
//   <tick> tap <x> <y>            a short touch: jump when a leg holds, else throw the rope
//   <tick> hold <x> <y>           a finger goes down and stays: walk (or pull the rope) towards it
//   <tick> move <x> <y>           the held finger moves to a new point
//   <tick> release                the held finger lifts: the hold had one location per tick
//   <tick> three_fingers <x> <y>  three fingers: the creature gives up
// Ticks never go back; a tap or three-finger touch while a finger is held, a move or release
// without a hold, and a hold left open at the end are errors.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct RecordedControl {
    enum class Kind { Tap, Hold, ThreeFingers };
    Kind kind = Kind::Tap;
    int64_t tick = 0;
    double x = 0, y = 0;  // taps and three-finger touches
    // Holds: the finger's point for each tick from `tick` on, one per tick until the release.
    std::vector<std::pair<double, double>> locations;
};

// Parses the text of a run. Empty with *error ("line N: why") when it is not a valid run.
std::optional<std::vector<RecordedControl>> parseRecordedRun(std::string_view text, std::string* error = nullptr);

// The bytes of the replay slot file of the controls, in the order their commands start (a hold is
// stored at its first tick, as the replay looks for it). The same controls give the same bytes.
std::vector<uint8_t> recordedRunArchive(const std::vector<RecordedControl>& controls);

// The file name the content tool gives a level's recorded run.
std::string recordedRunFileName(const std::string& level);

// Writes the recorded run of every generated level ("<level>_recorded_run.data"). False when a
// run does not parse or cannot be written.
bool writeRecordedRuns(const std::filesystem::path& dir);

}  // namespace content
