/*
 * Makes one level-select button for level ndx of the current world. It looks up the level's name
 * and the stars it requires, then locks the button when the name is unknown or the player has too
 * few stars. The image and label text follow from that choice, and a tap starts the level.
 */
#include "ui/LevelButton.h"

#include <algorithm>

#include "level/LevelStructure.h"
#include "scene/GameSimulationLayer.h"
#include "scene/ReplaySettings.h"
#include "progress/SavedStats.h"

RefPtr<LevelButton> LevelButton::buttonWithNdx(int ndx, int nStarsUnlocked) {
    auto b = makeRef<LevelButton>();
    b->initWithNdx(ndx, nStarsUnlocked);
    return b;
}

bool LevelButton::initWithNdx(int ndx, int nStarsUnlocked) {
    levelNdx_ = ndx;
    LevelStructure* levels = LevelStructure::instance();
    const std::string world = levels->currentWorld().value_or("");
    levelName_ = levels->levelForNdx(ndx, world).value_or("");
    const int needed = levels->nStarsNeededForLevel(ndx, world);
    // An empty level name always locks the button, whatever the star count.
    locked_ = levelName_.empty() || nStarsUnlocked < needed;

    std::string text;
    if (locked_) {
        imageFile_ = "kehalukko.png";
        // An unknown level needs an impossible number of stars: show no count for it.
        if (needed < LevelStructure::kStarsForMissingLevel) text = std::to_string(needed);
    } else {
        // The clamp keeps the image name between keha0.png and keha3.png. A count of 5 shows
        // keha3, and no SavedStats instance shows keha0.
        const int stars = SavedStats::instance() ? std::clamp(SavedStats::instance()->nStarsCollectedOfLevel(levelName_), 0, 3) : 0;
        imageFile_ = "keha" + std::to_string(stars) + ".png";
        // The shown number is one-based, so index 0 shows "1".
        text = std::to_string(ndx + 1);
    }
    // The lambda captures a copy of the name, so the tap does not read the button's members.
    const std::string level = levelName_;
    initWithDelegate(
        [level](CCMenuItem*) {
            GameSimulationLayer::startLevel(level, true, ReplaySettings::replaySettingsForGame().get());
        },
        imageFile_, kBackground);
    if (!text.empty()) {
        label_ = CCLabelBMFont::labelWithString(text, kFont);
        if (label_) {
            // A locked count is drawn smaller (0.5) than a level number (0.6).
            label_->setScale(locked_ ? 0.5 : 0.6);
            label_->setPosition(contentSize().width / 2, contentSize().height / 2);
            addChild(label_.get());
        }
    }
    // The button is disabled only after initWithDelegate, so the lock image still appears but taps
    // do nothing.
    if (locked_) setIsEnabled(false);
    return true;
}
