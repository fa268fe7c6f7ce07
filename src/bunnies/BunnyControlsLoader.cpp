/*
 * Reads and writes a level's recorded bunny run as text and builds BunnyControls from it. Loading
 * goes from the file through statesFromText to savedStatesOfLevel, which both load methods turn
 * into replay or re-record controls. Saving goes the other way, through textOfStates and
 * writeBunnyRun, and only a successful write lets saveBunnyRun restart the level.
 */
#include "bunnies/BunnyControlsLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/Files.h"
#include "platform/Log.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"

namespace {
constexpr std::string_view kSeparator = ";\n";
}

std::filesystem::path BunnyControlsLoader::fileNameForLevel(const std::string& levelName) {
    return Files::documentsPath(levelName + "_bunnyrun.txt");
}

BunnyControlsLoader::States BunnyControlsLoader::savedStatesOfLevel(const std::string& levelName) {
    std::optional<std::string> text = Files::readText(fileNameForLevel(levelName));
    if (!text) return {};
    return statesFromText(*text);
}

RefPtr<BunnyControls> BunnyControlsLoader::loadReplayForLevel(const std::string& levelName) {
    return BunnyControls::initReplayWithSavedStates(savedStatesOfLevel(levelName));
}

RefPtr<BunnyControls> BunnyControlsLoader::loadRerecordForLevel(const std::string& levelName, float relRestartPos, int offset) {
    States states = savedStatesOfLevel(levelName);
    if (states.empty()) return BunnyControls::init();
    const double count = double(states.size());
    // The index is the offset plus the truncated share of the steps: with 40 steps, relRestartPos
    // 0.5 and offset -5 it is -5 + 20 = 15.
    double ndx = double(offset) + std::trunc(count * double(relRestartPos));
    // A fraction of nan reads as the start.
    if (!std::isfinite(ndx)) ndx = offset;
    // The states are known to be non-empty here, so count - 1 is at least 0: a negative sum
    // becomes step 0, and one past the end becomes the last step.
    ndx = std::clamp(ndx, 0.0, count - 1);
    return BunnyControls::initRerecordWithSavedStates(states, int(ndx));
}

BunnyControlsLoader::States BunnyControlsLoader::statesFromText(std::string_view text) {
    States states;
    size_t start = 0;
    // Using <= lets a text that ends on a separator produce one last empty record, which is then
    // skipped; for example, "a;\nb;\n" gives the records "a", "b" and "", so two states.
    while (start <= text.size()) {
        size_t sep = text.find(kSeparator, start);
        std::string_view record = text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (!record.empty()) states.push_back(SavedBunnyState::stateFromString(record));
        if (sep == std::string_view::npos) break;
        start = sep + kSeparator.size();
    }
    return states;
}

std::string BunnyControlsLoader::textOfStates(const States& states) {
    std::string text;
    bool first = true;
    for (const RefPtr<SavedBunnyState>& state : states) {
        // Null states are skipped, and first turns false only after a record is written, so the
        // text never starts with a separator and never holds two in a row.
        if (!state) continue;
        if (!first) text += kSeparator;
        text += state->toString();
        first = false;
    }
    return text;
}

bool BunnyControlsLoader::writeBunnyRun(const States& states, const std::string& levelName, std::string* error) {
    const std::filesystem::path path = fileNameForLevel(levelName);
    const std::string text = textOfStates(states);
    if (!Files::writeAtomically(path, text.data(), text.size())) {
        if (error) *error = fmt::format("{}: the bunny run cannot be written", path.string());
        return false;
    }
    return true;
}

bool BunnyControlsLoader::saveBunnyRun(const States& states, const std::string& levelName) {
    std::string error;
    if (!writeBunnyRun(states, levelName, &error)) {
        zlog::error("{}", error);
        return false;
    }
    zlog::info("bunny run of {} saved to {} ({} steps)", levelName, fileNameForLevel(levelName).string(), states.size());
    // This runs only after the write has succeeded, so a failed save leaves the level and the
    // recording in memory as they were.
    GameSimulationLayer::restartLevelShowingStartMenu(false, true, ReplaySettings::replaySettingsForGame().get());
    return true;
}
