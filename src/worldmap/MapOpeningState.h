#pragma once
// The record of the arguments the current map scene was opened with. The least the map scene needs
// until the world map is built: the fields and their setters.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ref.h"
#include "worldmap/MapOpeningPath.h"

class MapOpeningState : public Ref {
public:
    // Level name -> the goal colours met in it.
    using PassedLevels = std::map<std::string, std::vector<int>>;

    void setResetNodeID(const std::optional<std::string>& v) { resetNodeID = v; }
    void setResertMop(MapOpeningPath* v) { resertMop = v; }
    void setResetUnlock(const std::optional<std::string>& v) { resetUnlock = v; }
    void setResetCamera(const std::optional<std::string>& v) { resetCamera = v; }
    void setResetDrawAll(bool v) { resetDrawAll = v; }
    void setResetPassedLevels(const std::optional<PassedLevels>& v) { resetPassedLevels = v; }

    std::optional<std::string> resetNodeID;
    RefPtr<MapOpeningPath> resertMop;
    std::optional<std::string> resetUnlock;
    std::optional<std::string> resetCamera;
    std::optional<PassedLevels> resetPassedLevels;
    bool resetDrawAll = false;
};
