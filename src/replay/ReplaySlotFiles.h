#pragma once
// Saved runs: the gesture list of a run in a numbered slot of its level, and on/off flags per
// level and slot. Both are keyed archives directly in the documents folder:
//   "<level>_replay_<slot>.data"  root: the array of gesture commands, in recording order (the
//                                 level name loses its extension, the text from the last ".")
//   "replaytoggles.data"          root: dictionary level name -> dictionary slot number -> bool
// Files are replaced atomically. Reading them is reading outside input: a slot file that is
// damaged in any way, or holds more than a recording does, is refused whole with a one-line
// reason, and a damaged flag file reads as every flag off.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/GestureCommand.h"

namespace ReplaySlotFiles {

inline constexpr const char* kTogglesFileName = "replaytoggles.data";

// The most one recording holds: gesture commands, and hold locations (one a step of holding) in all
// its holds together. The game's recorder stops recording there (the run goes on), and a slot file
// that holds more is refused: whatever a recording holds up to these figures is written and read
// back within the property-list reader's budget for a file's expanded data (in the keyed archive a
// hold location takes about 520 bytes of it, a command up to about 1 300). At 60 steps a second
// the locations are 55 minutes of holding.
inline constexpr size_t kMaxRecordedCommands = 15000;
inline constexpr size_t kMaxRecordedLocations = 200000;
// The largest slot file read or written. A recording at the bounds above takes about 10 MB in the
// largest shape the recorder makes; a larger file is refused by its size before a byte of it is
// read, and a list of commands whose file would be larger is not written.
inline constexpr uintmax_t kMaxSlotFileBytes = uintmax_t(16) << 20;
// The largest flag file read or written: a level entry of ten slots takes some 300 bytes, so this
// holds a few thousand levels.
inline constexpr uintmax_t kMaxTogglesFileBytes = uintmax_t(1) << 20;
// A new level entry of the flag file holds these slots, all off.
inline constexpr int kDefaultSlotCount = 10;

// "<level without extension>_replay_<slot>.data".
std::string slotFileName(const std::string& level, int slot);
std::filesystem::path slotFilePath(const std::string& level, int slot);

// What reading a slot file found.
struct SlotRead {
    enum class Outcome { Commands, Missing, Refused };
    Outcome outcome = Outcome::Missing;
    std::vector<RefPtr<GestureCommand>> commands;  // with Commands (may be empty)
    std::string error;                             // with Refused: why, naming the file
};
SlotRead readSlotFile(const std::filesystem::path& path);
SlotRead readSlotData(const uint8_t* data, size_t size, const std::string& name);

// Writes the commands as the level's slot file. NO (with *error, naming the cause) when it cannot be
// written or would be larger than kMaxSlotFileBytes; a file written before stays as it was.
bool saveRun(const std::string& level, int slot, const std::vector<RefPtr<GestureCommand>>& commands,
             std::string* error = nullptr);
bool writeSlotFile(const std::filesystem::path& path, const std::vector<RefPtr<GestureCommand>>& commands,
                   std::string* error = nullptr);

// The flag of the level's slot: NO when the file, the level entry or the slot is missing, or the
// file is damaged.
bool statusOfSlot(const std::string& level, int slot);
// Flips the flag and rewrites the flag file; a level without an entry first gets slots 0 to 9 off.
// NO when the file cannot be written, or would be larger than kMaxTogglesFileBytes.
bool toggleStatusOfSlot(const std::string& level, int slot);

// Replays the level from its slot. A missing, damaged or empty slot file starts the level
// normally instead: the running level restarts without its start menu when `restartCurrent`, else
// the level starts with its start menu. A damaged file is logged as an error.
// Answers YES when a replay was asked for.
bool loadReplay(const std::string& level, int slot, bool restartCurrent);

}  // namespace ReplaySlotFiles
