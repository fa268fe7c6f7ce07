#pragma once
// The older level order: "level_names.xml", a list of worlds with their levels ("NOT_FOUND"
// marks an empty slot), beside the settings markup "level_settings.zml". It answers level-order
// questions and can move a level to another world, rewriting the list file.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "level/SpriteData.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class LevelStructure : public Ref {
public:
    static constexpr int kStarsForMissingLevel = 999;
    static constexpr int kStarsForUnknownLevel = 9999999;

    static LevelStructure* instance();
    // Reads both files again, keeping the current world.
    static void reread();

    LevelStructure();
    // Reads the files from their root values (the list file's list and the markup text).
    void readFrom(const PlistValue& levelList, std::string_view settingsText);

    int nLevelsPerWorld() const { return 99999; }
    int ndxOfWorld(const std::string& world) const;
    const std::vector<std::string>* levelNamesForWorld(const std::string& world) const;
    std::vector<std::string> actualLevelNamesForWorld(const std::string& world) const;
    std::optional<std::string> worldOfLevel(const std::string& level) const;
    // -1 when the world or the level is unknown.
    int levelNdxForLevelNamed(const std::string& level, const std::string& world) const;
    std::optional<std::string> levelForNdx(int ndx, const std::string& world) const;
    // kStarsForUnknownLevel for an unknown world or index.
    int nStarsNeededForLevel(int ndx, const std::string& world) const;
    int nStarsNeededForLevel(const std::string& level) const;
    std::optional<std::string> firstLevel() const;
    std::optional<std::string> nextLevelOf(const std::string& level) const;
    int nextLevelNdx(int ndx) const;
    std::string levelNdxString(const std::string& level) const;
    std::set<std::string> allLevels() const { return {levelOrder_.begin(), levelOrder_.end()}; }
    std::string levelCleanName(const std::string& level) const { return level; }
    bool inDarkWorld() const { return false; }
    void enableDarkWorld(bool) {}
    void updateOpenLevelNames(const std::string&, int, const std::string&) {}
    // Writes the list file (worlds of worldOrder that have a list in `levels`). False when the
    // bundle has no list file or it cannot be written.
    bool writeLevels(const std::map<std::string, std::vector<std::string>>& levels) const;
    void setLevel(const std::string& level, const std::string& world, int ndx);

    const std::vector<std::string>& levelOrder() const { return levelOrder_; }
    const std::map<std::string, std::vector<std::string>>& levelNamesPerWorlds() const { return levelNamesPerWorlds_; }
    const std::map<std::string, std::vector<int>>& levelRequirementsPerWorlds() const { return levelRequirementsPerWorlds_; }
    const std::vector<std::string>& worldOrder() const { return worldOrder_; }
    const std::optional<std::string>& currentWorld() const { return currentWorld_; }
    void setCurrentWorld(std::optional<std::string> w) { currentWorld_ = std::move(w); }
    const PlistValue& levelSettings() const { return levelSettings_; }

private:
    std::vector<std::string> levelOrder_;
    std::map<std::string, std::vector<std::string>> levelNamesPerWorlds_;
    std::map<std::string, std::vector<int>> levelRequirementsPerWorlds_;
    std::vector<std::string> worldOrder_;
    std::optional<std::string> currentWorld_;
    PlistValue levelSettings_;
};

// A sprite record that carries a level's hint text.
class LevelSettings2 : public SpriteData {
public:
    static RefPtr<LevelSettings2> initWithData(const PlistValue& data, LevelDataReader* reader);
    // Custom "tip", then ";" and each of custom "tipRows" (with one more ";" after a non-empty tip).
    std::string tipText() const;
};
