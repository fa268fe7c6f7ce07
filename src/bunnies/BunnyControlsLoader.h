#pragma once
// A developer tool's files: the recorded bunny run of a level, one text file per level in the
// documents folder, "<level>_bunnyrun.txt". Records (SavedBunnyState) are separated by ";\n",
// with no separator after the last one. The file is replaced atomically, and a write that fails
// is reported to the caller and logged; it is never taken for a saved run.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bunnies/BunnyControls.h"
#include "bunnies/SavedBunnyState.h"

class BunnyControlsLoader {
public:
    using States = std::vector<RefPtr<SavedBunnyState>>;

    // The run file's path (whether or not it exists).
    static std::filesystem::path fileNameForLevel(const std::string& levelName);
    // The records of the level's run file in order; empty when the file is missing, unreadable or
    // empty.
    static States savedStatesOfLevel(const std::string& levelName);

    // New controls replaying the level's run (nothing to follow when there is none).
    static RefPtr<BunnyControls> loadReplayForLevel(const std::string& levelName);
    // New controls re-recording the level's run from step offset + count × relRestartPos
    // (truncated, clamped to the steps there are); a fresh recording when there is no run.
    static RefPtr<BunnyControls> loadRerecordForLevel(const std::string& levelName, float relRestartPos, int offset);

    // The records of a run text in order. Empty records (a stray separator at the end, a blank
    // file) are skipped rather than read as a step at the origin.
    static States statesFromText(std::string_view text);
    // The records' texts joined by ";\n".
    static std::string textOfStates(const States& states);

    // Writes the run file atomically. NO, with *error naming the file, when it cannot be written.
    static bool writeBunnyRun(const States& states, const std::string& levelName, std::string* error = nullptr);
    // Writes the run file, then restarts the running level without its start menu, reloading the
    // level data, as plain play. When the write fails the failure is logged, NO is answered and the
    // level keeps running, so the recording in memory is not thrown away.
    static bool saveBunnyRun(const States& states, const std::string& levelName);
};
