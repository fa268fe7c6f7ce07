#pragma once
// The sound track of a brush tutorial's film ("bt_sounds" / "bt_sounds2", extension "xml"): a
// property-list dictionary whose "frames" array holds one text a film frame, the sound commands of
// that frame joined by "+", each "type=group" (1 stop everything, without a group; 2 stop a group;
// 3 play once; 4 start a loop) or "5=group=gain" (a relative gain). An empty text or "-" is a frame
// without sounds.
//
// The file comes from outside the program. Its lines are read once, by the replay player's own
// reader of sound lines (strictly: an empty or unknown command is not skipped but refuses the file),
// and the frames read are checked (a bounded frame count, bounded command lists, group names of the
// sound settings' alphabet, gains from 0 to kMaxGain) and then handed to the player as they are: what
// is checked is what plays. A damaged file is refused with the reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ref.h"

class SavedZentState;

namespace TutorialSoundTrack {

struct Command {
    int type = 0;
    std::string group;  // empty for "stop everything"
    float gain = 1;     // relative gains only
    bool operator==(const Command&) const = default;
};
using Frame = std::vector<Command>;

constexpr int kStopAll = 1, kStopGroup = 2, kPlayOnce = 3, kStartPlaying = 4, kSetRelativeGain = 5;
// Bounds of what a track may hold: ten minutes of film, a creature's commands a frame.
constexpr size_t kMaxFrames = 10 * 60 * 60;
constexpr size_t kMaxCommandsPerFrame = 64;
constexpr size_t kMaxGroupName = 64;
constexpr float kMaxGain = 16;

// The player's frames of a track file's bytes (XML or binary property list); none, with the reason,
// when anything in it is malformed or out of bounds.
std::optional<std::vector<RefPtr<SavedZentState>>> read(const uint8_t* data, size_t size, std::string* error);

// The commands of one frame read by `read`.
Frame commandsOf(const SavedZentState& frame);

// The commands of every frame of a track file's bytes (`read`, then `commandsOf`).
std::optional<std::vector<Frame>> parse(const uint8_t* data, size_t size, std::string* error);

// Reads the track file at `path` into the replay player (which it empties first). A missing file
// leaves the player empty and is not an error; a file that cannot be read or is damaged is refused
// with one logged line, leaves the player empty too and answers false. Either way the film runs
// without creature sounds.
bool loadInto(const std::string& path, const std::string& shownName);

}  // namespace TutorialSoundTrack
