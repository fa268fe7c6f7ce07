#pragma once
// What the world map shows when it is built: for every level node, level line, detail drawing and
// area lock, visible at once (1), painted in by the opening animation (0), or hidden (no entry).
// Filled from the saved progress, the level order, the opening path and the latest unlock; the map
// refills it after a lock has opened. A value is only ever raised, so where several rules name one
// thing, visible wins over to-be-drawn.
//
// Line light values (0 off, 1 flashing, 2 on) are emptied on every fill and never filled by it.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/EventListener.h"
#include "platform/Ref.h"

class LevelData;
class MapOpeningPath;

class MapVisibilityState : public Ref, public EventListener {
public:
    using Values = std::map<std::string, int>;

    static RefPtr<MapVisibilityState> init() { return makeRef<MapVisibilityState>(); }

    // The normal fill.
    void loadInitialState(const MapOpeningPath* path, const std::optional<std::string>& resentUnlock);
    // The fill for the map shown as if `levelPassed` had just been passed (the map's mock mode).
    void mockLoadLevelPassed(const std::string& levelPassed, const MapOpeningPath* path,
                             const std::optional<std::string>& resentUnlock, bool drawAllLevels);

    // ---- queries ----
    bool lineInitiallyVisible(const std::string& name) const { return drawAll || value(lineVisibilities, name) == 1; }
    bool detailVisible(const std::string& name) const { return drawAll || value(detailVisibilities, name) == 1; }
    bool nodeVisible(const std::string& name) const { return drawAll || value(nodeVisibilities, name) == 1; }
    virtual bool lineToBeDraw(const std::string& name) const { return !drawAll && value(lineVisibilities, name) == 0; }
    bool detailDrawn(const std::string& name) const { return !drawAll && value(detailVisibilities, name) == 0; }
    bool nodeDrawn(const std::string& name) const { return !drawAll && value(nodeVisibilities, name) == 0; }
    bool nodeEnabled(const std::string& name) const { return enabledNodes.count(name) != 0; }
    bool lockVisibleOfArea(const std::string& area) const { return value(lockVisibilities, area) == 1; }
    bool lockDrawnOfArea(const std::string& area) const { return value(lockVisibilities, area) == 0; }
    // The same by lock ID (its area from the level order); NO for an unknown lock.
    bool lockVisible(const std::string& lockID) const;
    bool lockDrawn(const std::string& lockID) const;
    virtual bool lightsFlashing(const std::string& name) const { return value(lightVisibilities, name) == 1; }
    virtual bool lightsOn(const std::string& name) const { return value(lightVisibilities, name) == 2; }
    // No entry or 0.
    virtual bool lightsOff(const std::string& name) const {
        const int v = value(lightVisibilities, name);
        return v == kHidden || v == 0;
    }
    virtual bool lightSectionHidden(const std::string& name) const { return value(lightVisibilities, name) == kHidden; }
    // The node's area is the latest unlock, or starts open, or the saved progress has opened it.
    static bool worldVisible(const LevelData* node, const std::optional<std::string>& resentUnlock);
    // None of the level's bronze, silver and gold goals is met.
    static bool highlightLineTo(const std::string& levelFile);

    // ---- the rule every fill uses ----
    // Stores the value unless the name already holds one at least as high; nothing for an empty name.
    static void updateState(int value, const std::string& targetName, Values& collection);
    void updateDrawingVisibilitiesOfNode(const LevelData* node, int value);

    void notifyEvent(const std::string&, Ref*, const EventPayload&) override {}

    // Setters the light renderer's tests and the map use directly.
    void setLightValue(const std::string& name, int v) { lightVisibilities[name] = v; }
    void setLineValue(const std::string& name, int v) { lineVisibilities[name] = v; }
    void setDrawAll(bool d) { drawAll = d; }

    static constexpr int kHidden = -1;

    Values lineVisibilities;
    Values lightVisibilities;
    Values detailVisibilities;
    Values nodeVisibilities;
    Values lockVisibilities;
    std::set<std::string> enabledNodes;
    std::set<std::string> openWorlds;
    std::optional<std::string> recentUnlock;
    bool drawAll = false;

private:
    static int value(const Values& values, const std::string& name) {
        auto it = values.find(name);
        return it == values.end() ? kHidden : it->second;
    }
    // The area of a lock ID; none for an unknown lock.
    static std::optional<std::string> areaOfLock(const std::string& lockID);
    void clear();
};
