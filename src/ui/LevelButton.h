#pragma once
// A level's button on the early level-select screen: a ring showing the level's collected stars
// ("keha0.png" to "keha3.png") with its one-based number, or a lock with the number of stars still
// needed, disabled, when the player has too few. A tap starts the level with its start menu.
#include <string>

#include "framework/CCLabelBMFont.h"
#include "ui/ZentMenuButon.h"

class LevelButton : public ZentMenuButon {
public:
    static constexpr const char* kBackground = "lsm_button_background.png";
    static constexpr const char* kFont = "existence_font.fnt";

    // The button of level `ndx` of LevelStructure's current world, for a player with
    // `nStarsUnlocked` stars.
    static RefPtr<LevelButton> buttonWithNdx(int ndx, int nStarsUnlocked);
    bool initWithNdx(int ndx, int nStarsUnlocked);

    int levelNdx() const { return levelNdx_; }
    const std::string& levelName() const { return levelName_; }
    bool locked() const { return locked_; }
    CCLabelBMFont* label() const { return label_.get(); }
    // The ring or lock image the button was made with.
    const std::string& imageFile() const { return imageFile_; }

private:
    int levelNdx_ = 0;
    std::string levelName_;
    bool locked_ = false;
    std::string imageFile_;
    RefPtr<CCLabelBMFont> label_;
};
