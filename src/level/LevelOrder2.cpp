/*
 * Builds the world-map graph of level nodes, star locks, connecting lines and detail drawings from
 * the records of the "mock_world_map" level, and answers progress questions against SavedStats.
 * loadFromWorldMap reads that level, takes the records of four type tags and hands them to
 * initWithLevelData. It copies each record into a LevelData, LockData or LineData and indexes them
 * by ID, level file and area. It then links each node to its bronze, branch and secret successors
 * and classes each line by the link it draws. The newest graph is published through instance().
 * Queries that take a dark-world level name map it to its light-world node through dwToLW.
 */
#include "level/LevelOrder2.h"

#include <algorithm>

#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoadTimer.h"
#include "level/SpriteData.h"
#include "level/ZLEnumTypeDefinition.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"

namespace {

// Set by initWithLevelData and cleared only by that same graph's destructor, so it points at the
// newest live graph or is null.
LevelOrder2* gCurrent = nullptr;

// Type tags passed to the reader's tag queries in loadFromWorldMap.
constexpr int kLevelNodeTag = 143;
constexpr int kDetailDrawingTag = 142;
constexpr int kLockTag = 118;
constexpr int kLineTag = 119;

std::string textOf(const GameEntityData& record, std::string_view key) {
    // A missing custom value reads as empty text, so every text field of a node is "" rather than
    // absent.
    return LevelValues::text(record.custom(key)).value_or("");
}

std::string areaName(int ndx) { return ZLMapAreaTypeDef::instance()->nameForNdx(ndx).value_or(""); }

// The farthest of `base` and the limits of the unlocked areas.
int unlockedAreasBorder(int base, int (*limitForArea)(int)) {
    // Takes the largest of the base and the limits of unlocked areas. With base 1580 and areas 0
    // and 4 unlocked, the right border is max(1580, 1580, 4750) = 4750. Without saved stats the
    // base is returned.
    int border = base;
    std::set<std::string> open = SavedStats::instance() ? SavedStats::instance()->unlockedAreas() : std::set<std::string>();
    // Only area indexes 0 to 7 are looked at, the eight entries of the limit tables.
    for (int i = 0; i < 8; ++i)
        if (open.count(areaName(i))) border = std::max(border, limitForArea(i));
    return border;
}

}  // namespace

// ---------------------------------------------------------------- records

RefPtr<LevelData> LevelData::initWithData(const SpriteData& r) {
    // Copies every value it needs, so the node does not depend on the reader's record once loading
    // ends.
    auto d = makeRef<LevelData>();
    d->nodeName = r.ID();
    d->pos = r.pos();
    d->levelFile = textOf(r, "levelFile");
    d->levelScreenName = textOf(r, "levelScreenName");
    d->levelNdxString = textOf(r, "levelNdxString");
    d->levelImageFile = textOf(r, "levelImageFile");
    d->levelSong = textOf(r, "levelSong");
    d->dwLevelSong = textOf(r, "dwLevelSong");
    d->ambientSong = textOf(r, "ambientSong");
    d->nextLevelOnBronze = textOf(r, "nextLevelOnBronze");
    // The secret successor is read from the "nextLevelOnGold" key.
    d->nextLevelOnSecret = textOf(r, "nextLevelOnGold");
    d->additionalNextLevelOnBronze = textOf(r, "addiotionalNextLevelOnBronze");
    d->cameraPathOnBronze = textOf(r, "bronzeCameraPath");
    d->cameraPathOnGold = textOf(r, "goldCameraPath");
    d->cameraPathOnBranch = textOf(r, "branchCameraPath");
    d->nodeArea = textOf(r, "levelNodeArea");
    d->leadsToLock = textOf(r, "leadsToLock");
    d->isBossFight = LevelValues::exactFlag(r.custom("isBossFight"));
    std::string dw = textOf(r, "dwLevelFile");
    // Set only when non-empty. Its presence marks a node as having a dark-world level for
    // darkWorldOpenable, the dark and light maps, allDWLevels and nMaxCrowns.
    if (!dw.empty()) d->dwLevelFile = dw;
    d->dwLevelImageFile = textOf(r, "dwLevelImageFile");
    d->dwLevelScreenName = textOf(r, "dwLevelScreenName");
    d->dwLevelIndex = textOf(r, "dwLevelNdx");
    d->lwLB = textOf(r, "leaderboardID");
    d->dwLB = textOf(r, "DWLeaderboardID");
    return d;
}

static std::optional<std::string> leaderboard(const std::string& id) {
    // Both an empty ID and the text "NONE" mean no leaderboard.
    if (id.empty() || id == "NONE") return std::nullopt;
    return id;
}

std::optional<std::string> LevelData::LWLeaderBoardID() const { return leaderboard(lwLB); }
std::optional<std::string> LevelData::DWLeaderBoardID() const { return leaderboard(dwLB); }

bool LevelData::darkWorldOpenable() const {
    if (!dwLevelFile) return false;
    SavedStats* stats = SavedStats::instance();
    if (!stats) return false;
    // A boss node opens on a global unlock. Any other node needs more than 2 stars, that is 3, in
    // its light-world level.
    if (isBossFight) return stats->finalfinalBossUnlocked();
    return stats->nStarsCollectedOfLevel(levelFile) > 2;
}

RefPtr<LockData> LockData::initWithData(const SpriteData& r) {
    auto l = makeRef<LockData>();
    l->areaKey = textOf(r, "worldKey");
    l->nodeName = r.ID();
    l->nStarsRequired = LevelValues::intValue(r.custom("nStarsRequired"));
    return l;
}

RefPtr<LineData> LineData::initWithID(const std::string& id) {
    auto l = makeRef<LineData>();
    l->lineName = id;
    return l;
}

// ---------------------------------------------------------------- the graph

LevelOrder2* LevelOrder2::instance() { return gCurrent; }

LevelOrder2::~LevelOrder2() {
    if (gCurrent == this) gCurrent = nullptr;
}

RefPtr<LevelOrder2> LevelOrder2::initWithLevelData(const std::vector<SpriteData*>& levelData,
                                                   const std::vector<ConstructData*>& lineDatas,
                                                   const std::vector<SpriteData*>& detailDrawings,
                                                   const std::vector<SpriteData*>& lockDatas) {
    auto g = makeRef<LevelOrder2>();
    // Published before the tables are filled.
    gCurrent = g.get();
    // A later record with the ID of an earlier one replaces it. The tables that do not own their
    // records are filled once every ID has its final record, so they never keep a replaced one.
    std::vector<RefPtr<LockData>> locks;
    for (SpriteData* r : lockDatas) {
        if (!r) continue;
        RefPtr<LockData> lock = LockData::initWithData(*r);
        // On a duplicate ID the old lock is taken out of the list and replaced in the table. The
        // later lock goes to the end of the list, so the list holds one lock per ID.
        if (auto [it, fresh] = g->locksByID.try_emplace(lock->nodeName, lock); !fresh) {
            zlog::warn("level order: star locks \"{}\" (area \"{}\") and \"{}\" (area \"{}\") have one ID; the later one is kept",
                       it->second->nodeName, it->second->areaKey, lock->nodeName, lock->areaKey);
            std::erase(locks, it->second);
            it->second = lock;
        }
        locks.push_back(lock);
    }
    // Filled from the list without duplicate IDs. Locks with different IDs but the same area leave
    // the later one in locksByArea.
    for (const RefPtr<LockData>& lock : locks) g->locksByArea[lock->areaKey] = lock.get();
    // Creates an empty set for each of the eight area names, so only drawings whose worldKey is
    // one of them are grouped below.
    for (int i = 0; i < 8; ++i) g->detailDrawingsByWorldKey[areaName(i)];
    std::vector<RefPtr<LevelData>> nodes;
    for (SpriteData* r : levelData) {
        if (!r) continue;
        RefPtr<LevelData> node = LevelData::initWithData(*r);
        if (auto [it, fresh] = g->nodesByID.try_emplace(node->nodeName, node); !fresh) {
            zlog::warn("level order: level nodes \"{}\" (level \"{}\") and \"{}\" (level \"{}\") have one ID; the later "
                       "one is kept",
                       it->second->nodeName, it->second->levelFile, node->nodeName, node->levelFile);
            std::erase(nodes, it->second);
            it->second = node;
        }
        nodes.push_back(node);
    }
    // A node adds itself to the lock named by its leadsToLock. An unknown lock ID is ignored.
    for (const RefPtr<LevelData>& node : nodes) {
        if (!node->leadsToLock.empty()) {
            auto lock = g->locksByID.find(node->leadsToLock);
            if (lock != g->locksByID.end()) lock->second->opensFromLevelNodes.insert(node->nodeName);
        }
        // Two nodes with the same level file leave the later one in nodesByLevelName.
        g->nodesByLevelName[node->levelFile] = node.get();
        g->allLevelNodes[node->nodeName] = node.get();
        if (node->dwLevelFile) {
            g->dwToLW[*node->dwLevelFile] = node->levelFile;
            g->lwToDW[node->levelFile] = *node->dwLevelFile;
        }
    }
    // Resolves successor names by node ID. Empty or unknown names give null, so a dangling link is
    // dropped without warning.
    auto nodeNamed = [&](const std::string& name) -> LevelData* {
        if (name.empty()) return nullptr;
        auto it = g->nodesByID.find(name);
        return it == g->nodesByID.end() ? nullptr : it->second.get();
    };
    for (auto& [name, n] : g->allLevelNodes) {
        // Boss fights go only into bossFights, so allLevels and allDWLevels never hold them.
        if (n->isBossFight) {
            g->bossFights.insert(n->levelFile);
        } else {
            if (n->dwLevelFile) g->allDWLevels.insert(*n->dwLevelFile);
            g->allLevels.insert(n->levelFile);
        }
        if (LevelData* m = nodeNamed(n->nextLevelOnBronze)) {
            // Incoming links are keyed by the source node's name, so a source that reaches a
            // target by both bronze links adds one entry.
            m->bronzeLinesIn[n->nodeName] = n;
            n->nextNodeOnBronze = m;
        }
        if (LevelData* m = nodeNamed(n->additionalNextLevelOnBronze)) {
            m->bronzeLinesIn[n->nodeName] = n;
            n->additionalNextNodeOnBronze = m;
        }
        if (LevelData* m = nodeNamed(n->nextLevelOnSecret)) {
            m->secretLinesIn[n->nodeName] = n;
            n->nextNodeOnSecret = m;
        }
    }
    for (ConstructData* r : lineDatas) {
        if (!r) continue;
        std::string from = textOf(*r, "fromLevel"), to = textOf(*r, "toLevel"), toLock = textOf(*r, "toLock");
        RefPtr<LineData> line = LineData::initWithID(r->ID());
        // Every line is registered by ID, even when its source node is unknown.
        g->linesByID[line->lineName] = line;
        LevelData* f = nodeNamed(from);
        if (!f) continue;
        // The first match decides: a lock line, then the bronze, secret and branch successors
        // compared with toLevel. Colours are 0 for lock and bronze, 2 for secret and 1 for branch.
        // A line matching none of them stays unlinked.
        if (!toLock.empty()) {
            f->lineToLock = line->lineName;
            line->lineColor = 0;
        } else if (f->nextNodeOnBronze && f->nextNodeOnBronze->nodeName == to) {
            f->lineOnBronze = line->lineName;
            line->lineColor = 0;
        } else if (f->nextNodeOnSecret && f->nextNodeOnSecret->nodeName == to) {
            f->lineOnGold = line->lineName;
            line->lineColor = 2;
        } else if (f->additionalNextNodeOnBronze && f->additionalNextNodeOnBronze->nodeName == to) {
            f->lineOnBranch = line->lineName;
            line->lineColor = 1;
        }
    }
    for (SpriteData* r : detailDrawings) {
        if (!r) continue;
        // A drawing can join both a node and an area set.
        if (LevelData* n = nodeNamed(textOf(*r, "nodeName"))) n->detailDrawings.insert(r->ID());
        auto area = g->detailDrawingsByWorldKey.find(textOf(*r, "worldKey"));
        if (area != g->detailDrawingsByWorldKey.end()) area->second.insert(r->ID());
    }
    return g;
}

RefPtr<LevelOrder2> LevelOrder2::loadFromWorldMap() {
    LoadTimer::instance()->startGroup("GSL level order");
    std::string error;
    // The reader's records are only read during construction, since the graph copies what it
    // keeps.
    RefPtr<ZentLevelLoader> loader = ZentLevelLoader::initWithLevel("mock_world_map", nullptr, false, &error);
    RefPtr<LevelOrder2> order;
    if (!loader) {
        zlog::error("level order: {}", error);
    } else {
        LevelDataReader* r = loader->dataReader();
        std::vector<SpriteData*> details = r->spritesForTag(kDetailDrawingTag);
        order = initWithLevelData(r->spritesForTag(kLevelNodeTag), r->constructsForTag(kLineTag), details,
                                  r->spritesForTag(kLockTag));
        // Runs only after every table is filled.
        order->postInit();
        // The graph is already published at this point, so instance() answers the new graph during
        // this call.
        if (SavedStats* stats = SavedStats::instance()) stats->makeSureCorrectLevelsAreUnlocked();
    }
    LoadTimer::instance()->stopGroup("GSL level order");
    // Null when the world map fails to load; instance() then keeps any earlier graph.
    return order;
}

void LevelOrder2::reread() { GameSimulationLayer::loadLevelOrdering(); }

LevelData* LevelOrder2::levelNodeForDWORLW(const std::string& level) const {
    // A light-world file name is found directly. A dark-world name is first mapped to its
    // light-world file.
    if (auto it = nodesByLevelName.find(level); it != nodesByLevelName.end()) return it->second;
    if (auto dw = dwToLW.find(level); dw != dwToLW.end())
        if (auto it = nodesByLevelName.find(dw->second); it != nodesByLevelName.end()) return it->second;
    return nullptr;
}

std::string LevelOrder2::levelNdxString(const std::string& level) const {
    LevelData* n = levelNodeForDWORLW(level);
    return n ? n->levelNdxString : "?";
}

std::string LevelOrder2::levelCleanName(const std::string& level) const {
    // A light-world name gives levelScreenName and a dark-world name gives dwLevelScreenName. Any
    // other name gives "?".
    if (auto it = nodesByLevelName.find(level); it != nodesByLevelName.end()) return it->second->levelScreenName;
    if (LevelData* n = levelNodeForDWORLW(level)) return n->dwLevelScreenName;
    return "?";
}

std::optional<std::string> LevelOrder2::leaderBoardOfLevel(const std::string& level) const {
    // Dark-world names are checked first and get the dark leaderboard of their light-world node.
    if (auto dw = dwToLW.find(level); dw != dwToLW.end()) {
        auto it = nodesByLevelName.find(dw->second);
        return it == nodesByLevelName.end() ? std::nullopt : it->second->DWLeaderBoardID();
    }
    auto it = nodesByLevelName.find(level);
    return it == nodesByLevelName.end() ? std::nullopt : it->second->LWLeaderBoardID();
}

std::optional<std::string> LevelOrder2::lightWorldLevelForDW(const std::string& level) const {
    auto it = dwToLW.find(level);
    return it == dwToLW.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> LevelOrder2::darkWorldLevelForLW(const std::string& level) const {
    auto it = lwToDW.find(level);
    return it == lwToDW.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> LevelOrder2::otherWordlLevelForLW(const std::string& level) const {
    // inDarkWorld decides which way to map: in the dark world the argument is taken as a
    // dark-world name.
    return inDarkWorld ? lightWorldLevelForDW(level) : darkWorldLevelForLW(level);
}

bool LevelOrder2::levelUnlocked(const std::string& level) const {
    // The first level is always open. Any other level opens once a node that links into it has met
    // its bronze goal over a bronze link, or its silver goal over a secret link.
    if (level == firstLevel()) return true;
    auto it = nodesByLevelName.find(level);
    if (it == nodesByLevelName.end()) return false;
    SavedStats* stats = SavedStats::instance();
    if (!stats) return false;
    for (auto& [name, n] : it->second->bronzeLinesIn)
        if (stats->bronzeGoalMet(n->levelFile)) return true;
    for (auto& [name, n] : it->second->secretLinesIn)
        if (stats->silverGoalMet(n->levelFile)) return true;
    return false;
}

void LevelOrder2::updateOpenLevelNames(const void*, int goal, const std::string& level) {
    // Only goal 0 counts. The set gets the bronze and branch successors of the finished level, not
    // its secret one.
    if (goal != 0) return;
    auto it = nodesByLevelName.find(level);
    if (it == nodesByLevelName.end()) return;
    if (LevelData* n = it->second->nextNodeOnBronze) resentlyUnlockedNodes.insert(n->nodeName);
    if (LevelData* n = it->second->additionalNextNodeOnBronze) resentlyUnlockedNodes.insert(n->nodeName);
}

bool LevelOrder2::mapUnlocked() const {
    SavedStats* stats = SavedStats::instance();
    return stats && stats->bronzeGoalMet(firstLevel());
}

bool LevelOrder2::forceFeast() const {
    GameRunner* world = GameRunner::instance();
    return world && world->currentLevelName() == firstLevel();
}

int LevelOrder2::nMaxStars() const {
    int n = 0;
    // Ten regular nodes and two bosses, one with a dark-world level, give 30 stars here and 3
    // crowns below.
    for (auto& [name, node] : allLevelNodes)
        if (!node->isBossFight) n += 3;
    return n;
}

int LevelOrder2::nMaxCrowns() const {
    int n = 0;
    for (auto& [name, node] : allLevelNodes)
        if (node->isBossFight) n += node->dwLevelFile ? 2 : 1;
    return n;
}

int LevelOrder2::nstarsGot() const { return SavedStats::instance() ? SavedStats::instance()->nStarsCollected() : 0; }
int LevelOrder2::nstarsGotDW() const { return SavedStats::instance() ? SavedStats::instance()->nStarsCollectedDW() : 0; }
int LevelOrder2::nCrownsGot() const { return SavedStats::instance() ? SavedStats::instance()->nCrownsCollected() : 0; }

bool LevelOrder2::threeStarsGotFromSomeLevel() const {
    SavedStats* stats = SavedStats::instance();
    if (!stats) return false;
    for (auto& [name, node] : allLevelNodes)
        if (stats->nStarsCollectedOfLevel(node->levelFile) >= 3) return true;
    return false;
}

int LevelOrder2::rightLimitForArea(int area) {
    // Limits by area index; -1 for an index outside 0 to 7.
    static const int limits[8] = {1580, 3320, 3320, 1024, 4750, 4750, 4750, 4750};
    return area >= 0 && area < 8 ? limits[area] : -1;
}

int LevelOrder2::topLimitForArea(int area) {
    static const int limits[8] = {1160, 1480, 1480, 1400, 1400, 1400, 1580, 1580};
    return area >= 0 && area < 8 ? limits[area] : -1;
}

// The base equals area 0's limits, so the border never drops below them.
int LevelOrder2::cameraRightBorder() const { return unlockedAreasBorder(1580, rightLimitForArea); }

int LevelOrder2::cameraUpperBorder() const { return unlockedAreasBorder(1160, topLimitForArea); }
