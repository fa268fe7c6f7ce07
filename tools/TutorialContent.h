#pragma once
// The minimal tutorial content: the first tutorial level "j_tutorial_01" (the first hand-written
// level under the tutorial's name), the brush tutorial's level "brush_tutorial" (picture strokes,
// picture sprite and polygon, tips and prompt settings), its recorded outline run "dbg_intro_run",
// and the pictures the tutorial screens show; the intro's level "intro_video", its recorded creature
// "zent_replay" and its three skeletal animations.
#include <filesystem>
#include <string>

namespace content {

bool writeTutorialContent(const std::filesystem::path& dir);
// The text of the recorded outline run (XML property list) of `frames` frames.
std::string tutorialRunText(int frames);
// The text of the intro's recorded creature (XML property list) of `frames` frames.
std::string introReplayText(int frames);

}  // namespace content
