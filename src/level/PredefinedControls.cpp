/*
 * Loads a level's predefined controls and turns each tap or swipe entry into a gesture command.
 * The file is found through the cross-platform path lookup and read as a property list. Its root
 * must be a list of dictionaries. A "type" of TAP or SWIPE selects the command kind. Bad entries
 * are logged and skipped, so the result holds only the entries that could be read.
 */
#include "level/PredefinedControls.h"

#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

RefPtr<TapGestureCommand> PredefinedControls::tapGestureCommandAt(cpVect pos, int64_t timeStamp) {
    return TapGestureCommand::initWithTimeStamp(timeStamp, pos);
}

RefPtr<HoldGestureCommand> PredefinedControls::swipeGestureCommandWithTimeStamp(int64_t timeStamp, double startTime,
                                                                               double endTime, std::vector<cpVect> locations) {
    return HoldGestureCommand::initWithTimeStamp(timeStamp, startTime, endTime, std::move(locations));
}

std::vector<RefPtr<GestureCommand>> PredefinedControls::loadPredefinedControlsForLevel(const std::string& levelName) {
    // No file for the level is not an error: it gives no controls and logs nothing.
    std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor(levelName, "trd");
    if (!path) return {};
    std::string error;
    std::optional<PlistValue> root = Plist::readFile(*path, &error);
    if (!root) {
        zlog::warn("{}.trd: cannot read the predefined controls: {}", levelName, error);
        return {};
    }
    // The file name with ".trd" is passed on so that warnings name the file.
    return controlsFromPlist(*root, levelName + ".trd");
}

std::vector<RefPtr<GestureCommand>> PredefinedControls::controlsFromPlist(const PlistValue& root, const std::string& source) {
    std::vector<RefPtr<GestureCommand>> commands;
    if (!root.isArray()) {
        zlog::warn("{}: the predefined controls are {}, not a list", source, root.typeNameWithArticle());
        return commands;
    }
    const auto& items = root.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const PlistValue& entry = items[i];
        // While this context lives, every warning names the file and the entry's index.
        LevelDataReader::WarningContext context(source, "control", std::to_string(i));
        if (!entry.isDict()) {
            zlog::warn("{}: the entry is {}, not a dictionary; skipped", LevelDataReader::warningContext(), entry.typeNameWithArticle());
            continue;
        }
        // Entries whose type is missing or is neither TAP nor SWIPE are dropped without a warning.
        int64_t tick = LevelValues::intValue(entry.find("timestamp"));
        std::optional<std::string> type = LevelValues::text(entry.find("type"));
        if (type == "TAP") {
            commands.push_back(tapGestureCommandAt(LevelDataReader::vectForString(entry.find("pos")), tick));
        } else if (type == "SWIPE") {
            std::vector<cpVect> locations;
            // Each location is parsed the same way as a tap's "pos".
            for (const PlistValue& p : entry.get("locations").items()) locations.push_back(LevelDataReader::vectForString(&p));
            if (locations.empty())
                zlog::warn("{}: a swipe without locations", LevelDataReader::warningContext());
            double start = LevelValues::doubleValue(entry.find("starttime"));
            double end = LevelValues::doubleValue(entry.find("endtime"));
            // For example, start 3 and end 2 become start 3 and end 3, so the swipe takes no time.
            if (end < start) {
                // A swipe cannot end before it starts: it is read as ending when it starts.
                zlog::warn("{}: a swipe ends ({}) before it starts ({}); its end is moved to its start",
                           LevelDataReader::warningContext(), end, start);
                end = start;
            }
            commands.push_back(swipeGestureCommandWithTimeStamp(tick, start, end, std::move(locations)));
        }
    }
    return commands;
}
