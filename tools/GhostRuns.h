#pragma once
// The ghost runs of the generated levels ("<level>_sr.xml"): small creatures running and jumping
// along the near hills of a level's scenery, drawn in the "Background" layer. The frames are made
// from the hill line (one frame a world step at the creature's walking speed), not recorded, so
// the files are the same bytes on every run of the content tool.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// One run entry of a level's ghost file: its name, how many frames it has and how many copies the
// game makes of it.
struct GhostRunEntry {
    std::string id;
    int frames = 0;
    int copies = 0;
};

// The levels that get ghost files ("level03", ...).
std::vector<std::string> ghostRunLevels();
// The run entries of a level's ghost file; empty for a level without ghosts.
std::vector<GhostRunEntry> ghostRunEntries(const std::string& level);
// The property-list text of "<level>_sr.xml"; empty for a level without ghosts.
std::string ghostRunFileText(const std::string& level);

// Writes "<level>_sr.xml" for every level with ghosts.
bool writeGhostRuns(const std::filesystem::path& dir);

}  // namespace content
