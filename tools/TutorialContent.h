#pragma once
// The brush tutorials before the two tutorial levels: their levels "brush_tutorial" and
// "brush_tutorial2" (picture strokes, picture sprite and polygon, tips and prompt settings), their
// recorded outline runs "dbg_intro_run" and "dbg_intro_run2", their sound tracks "bt_sounds" and
// "bt_sounds2", and the pictures the tutorial screens show; the intro's level "intro_video" and its run
// (IntroLevel.h) and its three skeletal animations. (The tutorial levels
// "j_tutorial_01" and "j_tutorial_10" are made with the other levels, TutorialLevels.cpp.)
#include <map>
#include <filesystem>
#include <string>

namespace content {

bool writeTutorialContent(const std::filesystem::path& dir);
// The text of the recorded outline run (XML property list) of `frames` frames.
std::string tutorialRunText(int frames);
// The second tutorial's recorded outline run: walk, brake, jump, throw the rope, be pulled up.
std::string tutorialRun2Text(int frames);
// A tutorial sound track of `frames` frame lines (a property-list dictionary with "frames"), the
// sound commands of a frame by its index.
std::string tutorialSoundsText(int frames, const std::map<int, std::string>& commands);

}  // namespace content
