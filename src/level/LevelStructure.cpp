/*
 * Keeps one shared LevelStructure that instance() builds on first use from the level list and the
 * settings markup, and that reread() throws away and builds again. readFrom empties every table,
 * then fills the level names and star requirements of each world in list order, and finally joins
 * them into levelOrder_ following worldOrder_. The queries search those tables by world and index.
 * setLevel edits a copy of the names table, writes it out as the list file and rereads, so an edit
 * takes effect only through the file.
 */
#include "level/LevelStructure.h"

#include "app/CrossPlatformPaths.h"
#include "level/LevelValues.h"
#include "level/ZMLReader.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {
// A function-local static holds the shared structure; reread() resets it and instance() fills it
// again.
RefPtr<LevelStructure>& kept() {
    static RefPtr<LevelStructure> structure;
    return structure;
}
// Name stored for a list entry that gives no text; the star requirement, actualLevelNamesForWorld
// and writeLevels' callers all compare against it.
const char* kMissing = "NOT_FOUND";
}  // namespace

LevelStructure* LevelStructure::instance() {
    if (!kept()) kept() = makeRef<LevelStructure>();
    return kept().get();
}

// The world is taken before the reset because a fresh structure starts at its first world (see
// readFrom). The old world is restored as it was, whether or not the new list still has it.
void LevelStructure::reread() {
    std::optional<std::string> world = kept() ? kept()->currentWorld() : std::nullopt;
    kept().reset();
    LevelStructure* fresh = instance();
    if (world) fresh->setCurrentWorld(world);
}

// A missing path or an unreadable list leaves `list` at its default PlistValue, and missing
// settings leave the text empty; readFrom still runs, so the structure always exists, possibly
// with no worlds.
LevelStructure::LevelStructure() {
    PlistValue list;
    if (std::optional<std::string> path = CrossPlatformPaths::levelsListFile()) {
        std::string error;
        std::optional<PlistValue> read = Plist::readFile(*path, &error);
        if (read) list = std::move(*read);
        else zlog::warn("level_names.xml: cannot read the level list: {}", error);
    }
    std::string settings;
    if (std::optional<std::string> path = CrossPlatformPaths::crossplatformPathFor("level_settings", "zml"))
        settings = Files::readText(*path).value_or("");
    readFrom(list, settings);
}

void LevelStructure::readFrom(const PlistValue& levelList, std::string_view settingsText) {
    levelOrder_.clear();
    levelNamesPerWorlds_.clear();
    levelRequirementsPerWorlds_.clear();
    worldOrder_.clear();
    // Only a value that is neither a list nor null gets this warning; a missing file leaves the
    // value null and stays silent.
    if (!levelList.isArray() && !levelList.isNull())
        zlog::warn("level_names.xml: the level list is {}, not a list of worlds", levelList.typeNameWithArticle());
    for (const PlistValue& world : levelList.items()) {
        std::optional<std::string> name = LevelValues::text(world.find("name"));
        if (!world.isDict() || !name) {
            zlog::warn("level_names.xml: a world without a name; skipped");
            continue;
        }
        std::vector<std::string> names;
        std::vector<int> requirements;
        for (const PlistValue& level : world.get("levels").items()) {
            if (static_cast<int>(names.size()) >= nLevelsPerWorld()) break;
            // An entry with no text becomes "NOT_FOUND" and needs 999 stars; every named level
            // needs 0. For example, a world of "a", a non-text entry and "b" gives names a,
            // NOT_FOUND, b and requirements 0, 999, 0.
            std::string levelName = LevelValues::text(&level).value_or(kMissing);
            requirements.push_back(levelName == kMissing ? kStarsForMissingLevel : 0);
            names.push_back(std::move(levelName));
        }
        // A world name seen twice keeps its first place in worldOrder_, while the later entry
        // replaces its levels and requirements.
        if (!levelNamesPerWorlds_.count(*name)) worldOrder_.push_back(*name);
        levelNamesPerWorlds_[*name] = std::move(names);
        levelRequirementsPerWorlds_[*name] = std::move(requirements);
    }
    currentWorld_ = worldOrder_.empty() ? std::nullopt : std::optional<std::string>(worldOrder_.front());
    // levelOrder_ keeps the "NOT_FOUND" slots, so nextLevelOf and nextLevelNdx can step onto them.
    for (const std::string& world : worldOrder_)
        for (const std::string& level : levelNamesPerWorlds_[world]) levelOrder_.push_back(level);
    levelSettings_ = ZMLReader::toDict(settingsText);
}

int LevelStructure::ndxOfWorld(const std::string& world) const {
    for (size_t i = 0; i < worldOrder_.size(); ++i)
        if (worldOrder_[i] == world) return static_cast<int>(i);
    return -1;
}

const std::vector<std::string>* LevelStructure::levelNamesForWorld(const std::string& world) const {
    auto it = levelNamesPerWorlds_.find(world);
    return it == levelNamesPerWorlds_.end() ? nullptr : &it->second;
}

std::vector<std::string> LevelStructure::actualLevelNamesForWorld(const std::string& world) const {
    std::vector<std::string> out;
    if (const auto* names = levelNamesForWorld(world))
        for (const std::string& n : *names)
            if (n != kMissing) out.push_back(n);
    return out;
}

// Returns the first world in worldOrder_ that lists the level. at() relies on readFrom adding a
// world to worldOrder_ only together with its names.
std::optional<std::string> LevelStructure::worldOfLevel(const std::string& level) const {
    for (const std::string& world : worldOrder_)
        for (const std::string& n : levelNamesPerWorlds_.at(world))
            if (n == level) return world;
    return std::nullopt;
}

int LevelStructure::levelNdxForLevelNamed(const std::string& level, const std::string& world) const {
    if (const auto* names = levelNamesForWorld(world))
        for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == level) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> LevelStructure::levelForNdx(int ndx, const std::string& world) const {
    const auto* names = levelNamesForWorld(world);
    if (!names || ndx < 0 || ndx >= static_cast<int>(names->size())) return std::nullopt;
    return (*names)[static_cast<size_t>(ndx)];
}

int LevelStructure::nStarsNeededForLevel(int ndx, const std::string& world) const {
    auto it = levelRequirementsPerWorlds_.find(world);
    if (it == levelRequirementsPerWorlds_.end() || ndx < 0 || ndx >= static_cast<int>(it->second.size()))
        return kStarsForUnknownLevel;
    return it->second[static_cast<size_t>(ndx)];
}

int LevelStructure::nStarsNeededForLevel(const std::string& level) const {
    std::optional<std::string> world = worldOfLevel(level);
    if (!world) return kStarsForUnknownLevel;
    return nStarsNeededForLevel(levelNdxForLevelNamed(level, *world), *world);
}

std::optional<std::string> LevelStructure::firstLevel() const {
    if (levelOrder_.empty()) return std::nullopt;
    return levelOrder_.front();
}

// Only the first match counts. The last level gives none, and a level that is not listed gives the
// first level. With order a, b, c: b gives c, c gives none, and x gives a.
std::optional<std::string> LevelStructure::nextLevelOf(const std::string& level) const {
    for (size_t i = 0; i < levelOrder_.size(); ++i) {
        if (levelOrder_[i] != level) continue;
        if (i + 1 < levelOrder_.size()) return levelOrder_[i + 1];
        return std::nullopt;
    }
    return firstLevel();
}

// Wraps to 0 on the last index and on any index out of range. With 5 levels: 3 gives 4, 4 gives 0,
// and -1 gives 0.
int LevelStructure::nextLevelNdx(int ndx) const {
    if (ndx >= 0 && ndx < static_cast<int>(levelOrder_.size()) - 1) return ndx + 1;
    return 0;
}

// One-based within the level's world; an unknown level gives "1". The third level of its world
// gives "3".
std::string LevelStructure::levelNdxString(const std::string& level) const {
    std::optional<std::string> world = worldOfLevel(level);
    int ndx = world ? levelNdxForLevelNamed(level, *world) : -1;
    return std::to_string(ndx < 0 ? 1 : ndx + 1);
}

bool LevelStructure::writeLevels(const std::map<std::string, std::vector<std::string>>& levels) const {
    PlistValue list = PlistValue::array();
    // Worlds are written in worldOrder_; a world in `levels` that is not in worldOrder_ is
    // dropped.
    for (const std::string& world : worldOrder_) {
        auto it = levels.find(world);
        if (it == levels.end()) continue;
        PlistValue entry = PlistValue::dict();
        entry.set("name", PlistValue(world));
        PlistValue names = PlistValue::array();
        for (const std::string& n : it->second) names.push(PlistValue(n));
        entry.set("levels", std::move(names));
        list.push(std::move(entry));
    }
    std::optional<std::string> path = CrossPlatformPaths::levelsListFile();
    if (!path) {
        zlog::warn("level_names.xml: not in the bundle; the level list is not written");
        return false;
    }
    return Plist::writeFile(*path, list);
}

// The index counts positions after the level is taken out of its old world. So in a world a, b, c,
// moving a to index 2 gives b, c, a. An index below 0 or past the end appends the level. A new
// world is added to worldOrder_ so that writeLevels writes it. reread then rebuilds the shared
// structure from the files, so only what was written shows.
void LevelStructure::setLevel(const std::string& level, const std::string& world, int ndx) {
    std::map<std::string, std::vector<std::string>> copy = levelNamesPerWorlds_;
    if (std::optional<std::string> from = worldOfLevel(level)) {
        auto& names = copy[*from];
        for (auto it = names.begin(); it != names.end(); ++it)
            if (*it == level) {
                names.erase(it);
                break;
            }
    }
    if (!copy.count(world)) {
        copy[world] = {};
        worldOrder_.push_back(world);
    }
    auto& target = copy[world];
    if (ndx < 0 || ndx > static_cast<int>(target.size())) target.push_back(level);
    else target.insert(target.begin() + ndx, level);
    writeLevels(copy);
    reread();
}

RefPtr<LevelSettings2> LevelSettings2::initWithData(const PlistValue& data, LevelDataReader* reader) {
    auto s = makeRef<LevelSettings2>();
    s->readData(data, reader);
    return s;
}

// With tip "Hi" and rows "x", "y" the result is "Hi;;x;y"; with an empty tip it is ";x;y". With no
// "tipRows" it is the tip alone, and a row with no text adds a bare ";".
std::string LevelSettings2::tipText() const {
    std::string text = LevelValues::text(custom("tip")).value_or("");
    const PlistValue* rows = custom("tipRows");
    if (!rows) return text;
    if (!text.empty()) text += ";";
    for (const PlistValue& row : rows->items()) text += ";" + LevelValues::text(&row).value_or("");
    return text;
}
