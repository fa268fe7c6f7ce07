#pragma once
// Levels made from code: each level's file "<name>.cpd" (the level format of the hand-written
// levels) and the text of the recorded run that finishes it (RecordedRuns.h).
#include <filesystem>
#include <string>
#include <vector>

namespace content {

struct GeneratedLevel {
    std::string name;  // the level file's name without ".cpd"
    std::string run;   // the recorded run that finishes the level, as text
    bool handWritten = false;  // the level file is kept in the repository; only its run is made here
};

// Every level with a recorded run: the hand-written levels first, then the generated ones in the
// order of the level order's nodes.
const std::vector<GeneratedLevel>& generatedLevels();

// The level file of a generated level (XML property list); empty for an unknown name.
std::string levelFileText(const std::string& name);

// Writes "<name>.cpd" of every generated level.
bool writeLevels(const std::filesystem::path& dir);

}  // namespace content
