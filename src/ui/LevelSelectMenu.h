#pragma once
// The early level-select screen: the current world's name, up to four rows of five level buttons,
// the player's star count and arrows to the next and previous world. It works from the older
// level list (LevelStructure); the game itself starts levels from the world map.
#include <optional>
#include <string>
#include <vector>

#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "ui/LevelButton.h"

class LevelSelectMenu : public CCLayer {
public:
    static constexpr int kRows = 4;
    static constexpr int kPerRow = 5;

    static RefPtr<LevelSelectMenu> node();
    bool init() override;

    // Switches LevelStructure's current world by `step` (wrapping) and reopens the map.
    void switchWorld(int step);
    // The world `step` places after the current one in the world order, wrapping; none without worlds.
    static std::optional<std::string> worldAfter(int step);

    CCLabelBMFont* worldLabel() const { return worldLabel_.get(); }
    CCLabelBMFont* starLabel() const { return starLabel_.get(); }
    const std::vector<RefPtr<CCMenu>>& rows() const { return rows_; }
    std::vector<LevelButton*> levelButtons() const;
    ZentMenuButon* nextArrow() const { return nextArrow_; }
    ZentMenuButon* previousArrow() const { return previousArrow_; }

private:
    RefPtr<CCLabelBMFont> worldLabel_;
    RefPtr<CCLabelBMFont> starLabel_;
    std::vector<RefPtr<CCMenu>> rows_;
    ZentMenuButon* nextArrow_ = nullptr;  // kept by the arrow menu
    ZentMenuButon* previousArrow_ = nullptr;
};
