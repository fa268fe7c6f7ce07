/*
 * Builds the map's visibility tables from the level graph in LevelOrder2, the saved progress in
 * SavedStats and the opening path. Each table maps a name to 0 or 1 through updateState: 0 goes to
 * what the latest goal or unlock reaches, 1 to everything else shown. loadInitialState clears the
 * tables and walks every level node, showing the next nodes, lines, locks and detail drawings that
 * met goals lead to. mockLoadLevelPassed instead merges into the current tables, treating one
 * level as just passed. Locks are stored per area and looked up by their lock ID.
 */
#include "worldmap/MapVisibilityState.h"

#include "level/LevelOrder2.h"
#include "level/ZLEnumTypeDefinition.h"
#include "progress/SavedStats.h"
#include "worldmap/MapOpeningPath.h"

void MapVisibilityState::updateState(int value, const std::string& targetName, Values& collection) {
    // Empty names are skipped. When a name is set twice, the larger value is kept, so once any
    // caller gives 1, a later 0 does not lower it.
    if (targetName.empty()) return;
    auto it = collection.find(targetName);
    if (it == collection.end())
        collection.emplace(targetName, value);
    else if (it->second < value)
        it->second = value;
}

void MapVisibilityState::updateDrawingVisibilitiesOfNode(const LevelData* node, int value) {
    // A null node changes nothing.
    if (!node) return;
    for (const std::string& d : node->detailDrawings) updateState(value, d, detailVisibilities);
}

// A lock ID is turned into its area; an unknown ID, or no level order, gives none, which makes
// lockVisible and lockDrawn false.
std::optional<std::string> MapVisibilityState::areaOfLock(const std::string& lockID) {
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return std::nullopt;
    auto it = order->locksByID.find(lockID);
    if (it == order->locksByID.end()) return std::nullopt;
    return it->second->areaKey;
}

bool MapVisibilityState::lockVisible(const std::string& lockID) const {
    std::optional<std::string> area = areaOfLock(lockID);
    return area && lockVisibleOfArea(*area);
}

bool MapVisibilityState::lockDrawn(const std::string& lockID) const {
    std::optional<std::string> area = areaOfLock(lockID);
    return area && lockDrawnOfArea(*area);
}

bool MapVisibilityState::worldVisible(const LevelData* node, const std::optional<std::string>& resentUnlock) {
    if (!node) return false;
    // An area being unlocked right now counts as visible before the saved set records it, and
    // areas not initially locked are always visible.
    if (resentUnlock && node->nodeArea == *resentUnlock) return true;
    if (!ZLMapAreaTypeDef::initiallyLocked(ZLMapAreaTypeDef::instance()->enumForString(node->nodeArea))) return true;
    SavedStats* stats = SavedStats::instance();
    return stats && stats->unlockedAreas().count(node->nodeArea) != 0;
}

bool MapVisibilityState::highlightLineTo(const std::string& levelFile) {
    SavedStats* stats = SavedStats::instance();
    // Without saved stats every line is highlighted; otherwise only lines to levels with no goal
    // met yet.
    if (!stats) return true;
    return !stats->bronzeGoalMet(levelFile) && !stats->silverGoalMet(levelFile) && !stats->goldGoalMet(levelFile);
}

void MapVisibilityState::clear() {
    lineVisibilities.clear();
    lightVisibilities.clear();
    detailVisibilities.clear();
    nodeVisibilities.clear();
    lockVisibilities.clear();
    enabledNodes.clear();
    openWorlds.clear();
}

void MapVisibilityState::loadInitialState(const MapOpeningPath* path, const std::optional<std::string>& resentUnlock) {
    clear();
    const std::optional<std::string>& u = resentUnlock;
    recentUnlock = u;
    // A null path leaves no open worlds.
    if (path) openWorlds = path->openSet();
    // The first area's lock (area index 0, or "T" when that has no name) is shown with 1 unless
    // the path opened that area or it is the unlock in progress.
    const std::string first = ZLMapAreaTypeDef::instance()->nameForNdx(0).value_or("T");
    if (!openWorlds.count(first) && u != first) updateState(1, first, lockVisibilities);

    LevelOrder2* order = LevelOrder2::instance();
    SavedStats* stats = SavedStats::instance();
    // Without the level order or saved stats, only that first lock is set.
    if (!order || !stats) return;
    const std::string lastPlayed = stats->lastPlayedLevel();
    const bool bronzeRecently = stats->bronzeGoalGotRecently();
    const bool silverRecently = stats->silverGoalGotRecently();
    const std::set<std::string> unlockedAreas = stats->unlockedAreas();
    // A node counts as just reached when its area is the unlock in progress.
    auto isU = [&](const LevelData* n) { return n && u && n->nodeArea == *u; };
    // An area on the opening path is open whatever the saved set says: its lock is not shown, so
    // its levels must be reachable.
    auto unlocked = [&](const std::string& area) { return openWorlds.count(area) || unlockedAreas.count(area); };
    // A node is shown when its area is on the path or worldVisible allows it; a null node never
    // is.
    auto visible = [&](const LevelData* m) { return m && (openWorlds.count(m->nodeArea) || worldVisible(m, u)); };

    for (const auto& [name, n] : order->allLevelNodes) {
        if (!n) continue;
        const bool l = n->levelFile == lastPlayed;
        const bool b = stats->bronzeGoalMet(n->levelFile);
        const bool s = stats->silverGoalMet(n->levelFile);
        // Recent goals count only for the last played level, so a bronze met on any other level
        // gives 1.
        const bool rb = l && bronzeRecently;
        const bool rs = l && silverRecently;
        const bool vb = visible(n->nextNodeOnBronze);
        const bool va = visible(n->additionalNextNodeOnBronze);
        const bool vs = visible(n->nextNodeOnSecret);
        std::optional<std::string> lockArea = n->leadsToLock.empty() ? std::nullopt : areaOfLock(n->leadsToLock);

        // The lock ahead of a met bronze goal.
        if (lockArea && b && !openWorlds.count(*lockArea) && u != *lockArea)
            updateState(rb ? 0 : 1, *lockArea, lockVisibilities);

        // The first level, open from the start.
        if (n->levelFile == LevelOrder2::firstLevel() && visible(n)) {
            // The value is 0 only while the unlock in progress is "T"; otherwise the first level
            // is shown with 1.
            const int v = u == std::string("T") ? 0 : 1;
            enabledNodes.insert(n->nodeName);
            nodeVisibilities[n->nodeName] = v;
            updateDrawingVisibilitiesOfNode(n, v);
        }

        if (b) {
            // The next node and its line get 0 when the bronze was met recently or when the next
            // node's area is the unlock in progress. The line to a lock is drawn only while the
            // lock's area is neither on the path nor saved as unlocked.
            const bool r = rb || isU(n->nextNodeOnBronze);
            if (lockArea && !unlocked(*lockArea)) updateState(r ? 0 : 1, n->lineToLock, lineVisibilities);
            if (vb) {
                const int v = r ? 0 : 1;
                enabledNodes.insert(n->nextNodeOnBronze->nodeName);
                updateState(v, n->nextNodeOnBronze->nodeName, nodeVisibilities);
                updateDrawingVisibilitiesOfNode(n->nextNodeOnBronze, v);
                updateState(v, n->lineOnBronze, lineVisibilities);
            }
            if (va) {
                // The branch node tests its own area against the unlock, so it can get 0 while the
                // main next node gets 1.
                const int v = rb || isU(n->additionalNextNodeOnBronze) ? 0 : 1;
                enabledNodes.insert(n->additionalNextNodeOnBronze->nodeName);
                updateState(v, n->additionalNextNodeOnBronze->nodeName, nodeVisibilities);
                updateDrawingVisibilitiesOfNode(n->additionalNextNodeOnBronze, v);
                updateState(v, n->lineOnBranch, lineVisibilities);
            }
        }
        // A secret next node needs the silver goal and takes the gold line.
        if (s && vs) {
            const int v = rs || isU(n->nextNodeOnSecret) ? 0 : 1;
            enabledNodes.insert(n->nextNodeOnSecret->nodeName);
            updateState(v, n->nextNodeOnSecret->nodeName, nodeVisibilities);
            updateDrawingVisibilitiesOfNode(n->nextNodeOnSecret, v);
            updateState(v, n->lineOnGold, lineVisibilities);
        }
    }
}

void MapVisibilityState::mockLoadLevelPassed(const std::string& levelPassed, const MapOpeningPath* path,
                                             const std::optional<std::string>& resentUnlock, bool drawAllLevels) {
    // Unlike loadInitialState, nothing is cleared here: the passed level is merged into the tables
    // already built, and the path's areas are added to the open worlds.
    drawAll = drawAllLevels;
    recentUnlock = resentUnlock;
    if (path)
        for (const std::string& a : path->openSet()) openWorlds.insert(a);
    LevelOrder2* order = LevelOrder2::instance();
    if (!order) return;
    auto it = order->nodesByLevelName.find(levelPassed);
    if (it == order->nodesByLevelName.end() || !it->second) return;
    const LevelData* n = it->second;
    // The passed level's own area is opened and its lock is shown with 0, while the level itself
    // gets 1.
    openWorlds.insert(n->nodeArea);
    if (!n->leadsToLock.empty())
        if (std::optional<std::string> area = areaOfLock(n->leadsToLock)) updateState(0, *area, lockVisibilities);
    enabledNodes.insert(n->nodeName);
    updateState(1, n->nodeName, nodeVisibilities);
    // Every next node gets 0 whichever goal was met. The line to the lock is added only alongside
    // the bronze next node, so when that node is null the lock line is not set.
    auto next = [&](const LevelData* m, const std::string& line, bool withLockLine) {
        if (!m) return;
        enabledNodes.insert(m->nodeName);
        updateState(0, m->nodeName, nodeVisibilities);
        updateState(0, line, lineVisibilities);
        if (withLockLine && !n->leadsToLock.empty()) updateState(0, n->lineToLock, lineVisibilities);
        updateDrawingVisibilitiesOfNode(m, 0);
    };
    next(n->nextNodeOnBronze, n->lineOnBronze, true);
    next(n->additionalNextNodeOnBronze, n->lineOnBranch, false);
    next(n->nextNodeOnSecret, n->lineOnGold, false);
    // Because updateState keeps the larger value, 1 for the passed level's own drawings wins over
    // any 0 they were given above.
    updateDrawingVisibilitiesOfNode(n, 1);
}
