#pragma once
// The level's counter of collected birds: a bird icon with the count beside it, both hidden until the
// first bird. Every bird made in the level tells the current counter when it is collected. One counter
// per level: the per-level set-up makes it and the teardown forgets it. No layer of the level scene
// shows it; it counts without being drawn.
#include <cstdint>

#include "goals/GoalSettingsBase.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCNode.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class HUDNCollectedBirds : public CCNode, public StarReachedDelegate {
public:
    // Makes a new counter the current one.
    static void initLevel();
    // Forgets the current counter (birds still holding it find it gone).
    static void teardownLevel();
    // The current counter, or null.
    static HUDNCollectedBirds* instance();

    // A new counter (init).
    static RefPtr<HUDNCollectedBirds> node();
    // The count at 0, the icon at the reference point (450, 280) and the label beside it, both hidden.
    bool init() override;

    // Shows the counter and counts one more bird.
    void onStarReached(PhysConstruct* star) override;

    int32_t nBirdsCollected() const { return nBirdsCollected_; }
    void setNBirdsCollected(int32_t n) { nBirdsCollected_ = n; }
    CCSprite* birdIcon() const { return birdIcon_.get(); }
    void setBirdIcon(RefPtr<CCSprite> s) { birdIcon_ = std::move(s); }
    // Null when the font could not be read (the count is still kept).
    CCLabelBMFont* text() const { return text_.get(); }
    void setText(RefPtr<CCLabelBMFont> t) { text_ = std::move(t); }

private:
    int32_t nBirdsCollected_ = 0;
    RefPtr<CCSprite> birdIcon_;
    RefPtr<CCLabelBMFont> text_;
};
