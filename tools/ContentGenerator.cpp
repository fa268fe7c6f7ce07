/*
 * Builds the generated bundle: creates the folder, clears the record of written names, runs each
 * writer in turn, then the optional last step, and finally writes a sorted list of every name with
 * duplicates removed.
 */
#include "ContentGenerator.h"
#include "TutorialContent.h"

#include <algorithm>

#include "Art.h"
#include "BitmapFont.h"
#include "BrushArt.h"
#include "BunnyArt.h"
#include "BunnyPartsArt.h"
#include "BunnyRopeArt.h"
#include "ChainLevelArt.h"
#include "GhostArt.h"
#include "GhostRuns.h"
#include "ContentFiles.h"
#include "EndMenuArt.h"
#include "FadeArt.h"
#include "Levels.h"
#include "MapLevel.h"
#include "MenuArt.h"
#include "ParticleFiles.h"
#include "RecordedRuns.h"
#include "ReplayMenuArt.h"
#include "ScreenArt.h"
#include "Sounds.h"
#include "SubMenuArt.h"
#include "platform/Log.h"

namespace content {

bool generateAll(const std::filesystem::path& dir, const LastStep& lastStep) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        zlog::error("cannot create {}: {}", dir.string(), ec.message());
        return false;
    }
    // Cleared first so the list holds only this run's files, not those of an earlier call in the
    // same process.
    resetWrittenFiles();
    bool ok = writeArt(dir);
    // Each writer is called before `&& ok`, so a failure never skips the writers after it; ok only
    // records that something failed.
    ok = writeFonts(dir) && ok;
    ok = writeSounds(dir) && ok;
    ok = writeCreatureParticles(dir) && ok;
    ok = writeLevelParticles(dir) && ok;
    ok = writeSlimeParticles(dir) && ok;
    ok = writeEnemyArt(dir) && ok;
    ok = writeBunnyArt(dir) && ok;
    ok = writeBunnyPartsArt(dir) && ok;
    ok = writeBunnyRopeArt(dir) && ok;
    ok = writeGhostArt(dir) && ok;
    ok = writeChainLinkArt(dir) && ok;
    ok = writeMenuArt(dir) && ok;
    ok = writeFadeArt(dir) && ok;
    ok = writeBrushArt(dir) && ok;
    ok = writeMapArt(dir) && ok;
    ok = writeMapMenuArt(dir) && ok;
    ok = writeMapLevel(dir) && ok;
    ok = writeReplayMenuArt(dir) && ok;
    ok = writeLevels(dir) && ok;
    ok = writeRecordedRuns(dir) && ok;
    ok = writeGhostRuns(dir) && ok;
    ok = writeSubMenuArt(dir) && ok;
    ok = writeEndMenuArt(dir) && ok;
    ok = writeScreenArt(dir) && ok;
    ok = writeTutorialContent(dir) && ok;

    // A copy, so the last step can append the names it wrote.
    std::vector<std::string> names = writtenFiles();
    if (lastStep) ok = lastStep(dir, names) && ok;
    std::sort(names.begin(), names.end());
    // Sorting first lets unique drop every repeat, so a name written twice appears once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string list;
    for (const auto& n : names) list += n + "\n";
    // Its own name was recorded by writeFile only after the copy above, so the list does not
    // include itself.
    ok = writeFile(dir / kGeneratedList, list) && ok;
    return ok;
}

}  // namespace content
