#pragma once
// The sound track of a brush tutorial's film ("bt_sounds" / "bt_sounds2", extension "xml"): a
// property-list dictionary whose "frames" array holds one text a film frame, the sound commands of
// that frame joined by "+", each "type=group" (1 stop everything, without a group; 2 stop a group;
// 3 play once; 4 start a loop) or "5=group=gain" (a relative gain). An empty text or "-" is a frame
// without sounds.
//
// The file comes from outside the program: it is checked whole before the replay player gets it
// (a property list of the right shape, a bounded frame count, bounded command lists, known command
// types, group names of the sound settings' alphabet, finite gains), and a damaged file is refused
// with the reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TutorialSoundTrack {

struct Command {
    int type = 0;
    std::string group;  // empty for "stop everything"
    float gain = 1;     // relative gains only
};
using Frame = std::vector<Command>;

constexpr int kStopAll = 1, kStopGroup = 2, kPlayOnce = 3, kStartPlaying = 4, kSetRelativeGain = 5;
// Bounds of what a track may hold: ten minutes of film, a creature's commands a frame.
constexpr size_t kMaxFrames = 10 * 60 * 60;
constexpr size_t kMaxCommandsPerFrame = 64;
constexpr size_t kMaxGroupName = 64;
constexpr float kMaxGain = 16;

// The frames of a track file's bytes (XML or binary property list); none, with the reason, when
// anything in it is malformed or out of bounds.
std::optional<std::vector<Frame>> parse(const uint8_t* data, size_t size, std::string* error);

// Reads the track file at `path` into the replay player (which it empties first). A missing file
// leaves the player empty and is not an error (the film runs silent); a file that cannot be read
// or is damaged is refused with one logged line and false.
bool loadInto(const std::string& path, const std::string& shownName);

}  // namespace TutorialSoundTrack
