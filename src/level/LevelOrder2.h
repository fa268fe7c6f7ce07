#pragma once
// The order in which levels open: a graph read from the world-map level "mock_world_map". Level nodes
// (sprite records of tag 143) name their successors on the bronze goal, on the secret goal and on a
// branch; star locks (tag 118) open map areas; lines (construct records of tag 119) and detail drawings
// (tag 142) are stored for the map. One graph is current at a time (LevelOrder2::instance).
#include <chipmunk/chipmunk.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Ref.h"

class ConstructData;
class SpriteData;

class LevelData : public Ref {
public:
    static RefPtr<LevelData> initWithData(const SpriteData& record);

    // None when the text is absent, "NONE" or empty.
    std::optional<std::string> LWLeaderBoardID() const;
    std::optional<std::string> DWLeaderBoardID() const;
    bool darkWorldOpenable() const;

    std::string nodeName, levelFile, levelScreenName, levelNdxString, levelImageFile, levelSong, dwLevelSong,
        ambientSong, nextLevelOnBronze, nextLevelOnSecret, additionalNextLevelOnBronze, cameraPathOnBronze,
        cameraPathOnGold, cameraPathOnBranch, nodeArea, leadsToLock, dwLevelImageFile, dwLevelScreenName, dwLevelIndex,
        lwLB, dwLB, lineOnBronze, lineOnGold, lineOnBranch, lineToLock;
    cpVect pos = cpvzero;
    bool isBossFight = false;
    std::optional<std::string> dwLevelFile;
    // Successor links are not held (the graph holds every node).
    LevelData* nextNodeOnBronze = nullptr;
    LevelData* nextNodeOnSecret = nullptr;
    LevelData* additionalNextNodeOnBronze = nullptr;
    // Nodes whose bronze or branch successor (secret successor) is this node, by node name.
    std::map<std::string, LevelData*> bronzeLinesIn, secretLinesIn;
    std::set<std::string> detailDrawings;
};

class LockData : public Ref {
public:
    static RefPtr<LockData> initWithData(const SpriteData& record);
    std::string areaKey, nodeName;
    int nStarsRequired = 0;
    std::set<std::string> opensFromLevelNodes;
};

class LineData : public Ref {
public:
    static RefPtr<LineData> initWithID(const std::string& id);
    std::string lineName;
    // 0 bronze or lock line (and a line matching nothing), 1 branch, 2 secret.
    int lineColor = 0;
};

class LevelOrder2 : public Ref {
public:
    static RefPtr<LevelOrder2> initWithLevelData(const std::vector<SpriteData*>& levelData,
                                                 const std::vector<ConstructData*>& lineDatas,
                                                 const std::vector<SpriteData*>& detailDrawings,
                                                 const std::vector<SpriteData*>& lockDatas);
    // Reads "mock_world_map" with a staged loader and builds its graph (made current); none when the
    // level cannot be read.
    static RefPtr<LevelOrder2> loadFromWorldMap();
    // Builds the graph again through the level scene's level ordering.
    static void reread();
    ~LevelOrder2() override;

    static LevelOrder2* instance();
    static std::string firstLevel() { return "j_tutorial_01"; }
    static std::string finalBossFight() { return "final_boss_test_4"; }
    void postInit() {}

    LevelData* levelNodeForDWORLW(const std::string& level) const;
    std::string levelNdxString(const std::string& level) const;
    std::string levelCleanName(const std::string& level) const;
    std::optional<std::string> leaderBoardOfLevel(const std::string& level) const;
    bool isBossFight(const std::string& level) const { return bossFights.count(level) != 0; }
    static bool isFinalFinal(const std::string& level) { return level == "final_final"; }
    static bool isFinalBoss(const std::string& level) { return level == "final_boss_test_4" || isFinalFinal(level); }
    std::optional<std::string> lightWorldLevelForDW(const std::string& level) const;
    std::optional<std::string> darkWorldLevelForLW(const std::string& level) const;
    std::optional<std::string> otherWordlLevelForLW(const std::string& level) const;
    bool levelUnlocked(const std::string& level) const;

    void updateOpenLevelNames(const void* ignored, int goal, const std::string& level);
    void clearRecentChanges() { resentlyUnlockedNodes.clear(); }
    bool mapUnlocked() const;
    bool forceMap() const { return true; }
    bool forceFeast() const;
    int nMaxStars() const;
    int nMaxStarsDW() const { return 3 * static_cast<int>(allDWLevels.size()); }
    // A crown for every boss fight of the map and one more for its dark-world twin.
    int nMaxCrowns() const;
    int nstarsGot() const;
    int nstarsGotDW() const;
    int nCrownsGot() const;
    bool threeStarsGotFromSomeLevel() const;
    // Limits per area index 0..7 ("T" "F" "C" "M" "S" "V" "P" "B"); -1 outside.
    static int rightLimitForArea(int area);
    static int topLimitForArea(int area);
    int cameraRightBorder() const;
    int cameraUpperBorder() const;

    // Each ID holds its last record (an earlier one with the same ID is dropped, with a warning). The
    // tables of raw pointers point only at nodes and locks held here, by nodesByID and locksByID.
    std::map<std::string, RefPtr<LevelData>> nodesByID;
    std::map<std::string, LevelData*> nodesByLevelName;
    // Every node, in node-name order.
    std::map<std::string, LevelData*> allLevelNodes;
    std::set<std::string> allLevels, allDWLevels, bossFights;
    std::map<std::string, std::string> dwToLW, lwToDW;
    std::map<std::string, RefPtr<LockData>> locksByID;
    std::map<std::string, LockData*> locksByArea;
    std::map<std::string, RefPtr<LineData>> linesByID;
    std::map<std::string, std::set<std::string>> detailDrawingsByWorldKey;
    std::set<std::string> resentlyUnlockedNodes;
    bool inDarkWorld = false;
    bool darkWorldEnabled = false;
};
