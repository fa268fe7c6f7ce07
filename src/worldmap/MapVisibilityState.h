#pragma once
// What the world map shows of each level line and its lights. This is the least the level-line
// lights need of it until the world map's own state replaces it: the five questions they ask.
// Light values: none (hidden), 0 off, 1 flashing, 2 on.
#include <map>
#include <string>

#include "platform/Ref.h"

class MapVisibilityState : public Ref {
public:
    // YES when the state holds no light value for the line.
    virtual bool lightSectionHidden(const std::string& lineID) const { return lightValues_.count(lineID) == 0; }
    virtual bool lightsFlashing(const std::string& lineID) const { return lightValue(lineID) == 1; }
    virtual bool lightsOn(const std::string& lineID) const { return lightValue(lineID) == 2; }
    // YES when the value is missing or 0.
    virtual bool lightsOff(const std::string& lineID) const { return lightValue(lineID) == 0; }
    // NO while all lines are shown at once; otherwise YES when the line's value is present and 0.
    virtual bool lineToBeDraw(const std::string& lineID) const {
        if (drawAll_) return false;
        auto it = lineValues_.find(lineID);
        return it != lineValues_.end() && it->second == 0;
    }

    void setLightValue(const std::string& lineID, int value) { lightValues_[lineID] = value; }
    void setLineValue(const std::string& lineID, int value) { lineValues_[lineID] = value; }
    void setDrawAll(bool drawAll) { drawAll_ = drawAll; }

private:
    int lightValue(const std::string& lineID) const {
        auto it = lightValues_.find(lineID);
        return it == lightValues_.end() ? 0 : it->second;
    }
    std::map<std::string, int> lightValues_;
    std::map<std::string, int> lineValues_;
    bool drawAll_ = false;
};
