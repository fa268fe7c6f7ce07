#pragma once
// The opening film's stage "intro_video", its recorded run, and the "take" stage and run from which
// the film's creature is recorded (IntroLevel.cpp, IntroTake.cpp).
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// A visual replay is drawn this far to the right of where it was recorded (its reader's shift).
inline constexpr double kIntroReplayShiftX = 169.6000213623047;

// The stage's level file (XML property list) and the text of its recorded run (RecordedRuns.h).
std::string introStageText();
std::string introRunText();
// The same stage and run moved kIntroReplayShiftX to the left, for recording the film's creature.
std::string introTakeStageText();
std::string introTakeRunText();

// Writes "intro_video.cpd" and "intro_video_recorded_run.data" into the bundle folder.
bool writeIntroStage(const std::filesystem::path& dir);
// Writes the take's level file and replay slot file (not bundle files: the take removes them).
bool writeIntroTakeFiles(const std::filesystem::path& stageFile, const std::filesystem::path& runFile);

// Plays the take run on the take stage headless with the game and records the creature, one frame
// per world step, into the bundle's "zent_replay.xml". Its name goes to `written`. False (logged)
// when the game cannot run or the recording cannot be written.
bool writeIntroReplay(const std::filesystem::path& bundleDir, std::vector<std::string>& written);

}  // namespace content
