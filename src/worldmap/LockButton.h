#pragma once
// The locks of the world map. LockButton keeps a map area closed ("F", "S", "V", "P", "B") until the
// player has collected the stars its lock record asks for (the final boss's lock: until every other
// boss fight is finished); tapped while closed it pulses with a sound, and when it opens its sprites
// shrink and fade away in 0.5 s. LockedDWButton is the small lock on a level whose dark-world twin
// cannot be played yet: a tap answers with a sound and a pulse. LockAnswer is the short text with
// which a closed lock (an area's, or the menu bar's dark-world lock) says what opening it needs.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"
#include "ui/UncoveredArea.h"

class CCNode;
class FSpriteTile;
class LevelHighlighter;
class MapDrawingLayer;
class SpriteData;

// Scale 1 + 0.3 d of a 0.2 s pulse whose timer is at t: up to 1.3 in the first 0.1 s and back.
float lockPulseScale(float t);

// What a lock that opens at `required` collected stars says while the player has `collected`.
std::string starsNeededText(int required, int collected);

// The text a closed lock answers a tap with: shown at once at a place in its parent, held for
// kShowTime seconds, then faded out in kFadeTime; a new tap shows it afresh (with its new text and
// place). Like the texts of the menu bar it is white on the bar's dark strip colour: a backing
// kPadding wider than the text on every side, which keeps it readable over the light map paper and
// the white level drawings alike. Both hang from an UncoveredNode, so they stay whole inside the
// window while their place is.
class LockAnswer : public Ref {
public:
    static constexpr float kShowTime = 2.5f;
    static constexpr float kFadeTime = 0.5f;
    static constexpr int kZ = 1000;
    static constexpr const char* kFont = "existence_24_b1.fnt";
    static constexpr double kPadding = 8;
    static constexpr uint8_t kBackingOpacity = 237;

    // `atInPixels`: the middle of the text in the parent's pixels.
    void show(CCNode* parent, const std::string& text, const CCPoint& atInPixels);
    // Moves the text's place (the parent's pixels).
    void moveTo(const CCPoint& atInPixels);
    void tick(float dt);
    void remove();

    CCLabelBMFont* label() const { return label_.get(); }
    CCLayerColor* backing() const { return backing_.get(); }
    // The text and its backing as drawn, in scene coordinates (a zero rectangle when not shown).
    CCRect drawnBox() const;
    bool isShowing() const { return label_ && holder_ && holder_->parent() && timer_ > 0; }

private:
    void setOpacity(float k);

    RefPtr<UncoveredNode> holder_;
    RefPtr<CCLabelBMFont> label_;
    RefPtr<CCLayerColor> backing_;
    float timer_ = 0;
};

class LockButton : public Ref {
public:
    static constexpr float kTapRadius = 80;
    static constexpr float kPulseTime = 0.2f;
    static constexpr float kAwayTime = 0.5f;

    static RefPtr<LockButton> initWithData(const SpriteData& record, CCNode* batchNode, MapDrawingLayer* map);

    void addSpriteTile(const SpriteData* tile);
    // Makes the sprites of the drawing tiles (once).
    void activate();
    bool isOpenable() const;
    // The stars the lock's record asks for (0 without a record in the level order).
    int starsRequired() const;
    // What opening the lock needs, as its answer to a tap while it is closed.
    std::string neededText() const;
    bool tapHitsAt(cpVect p) const;
    void animateLockedTap();
    void animateAway();
    void tick(float dt);
    void cleanup();

    const std::string& areaKey() const { return areaKey_; }
    const SpriteData* lockData() const { return lockData_.get(); }
    bool isActivated() const { return isActivated_; }
    bool isClicked() const { return isClicked_; }
    bool isAnimating() const { return isAnimating_; }
    bool isAnimatingLocked() const { return isAnimatingLocked_; }
    CCNode* batchNode() const { return batchNode_; }
    const std::string& cameraPathName() const { return cameraPathName_; }
    bool isFinalBoss() const { return isFinalBoss_; }
    cpVect buttonPos() const { return buttonPos_; }
    const std::vector<RefPtr<SpriteData>>& spriteDatas() const { return spriteDatas_; }
    const std::vector<RefPtr<CCSprite>>& animatedSpritesShrink() const { return animatedSpritesShrink_; }
    const std::vector<RefPtr<CCSprite>>& animatedSpritesGrow() const { return animatedSpritesGrow_; }
    const std::vector<RefPtr<CCSprite>>& lockedSprites() const { return lockedSprites_; }
    LevelHighlighter* highlighter() const { return highlighter_; }
    void setHighlighter(LevelHighlighter* h) { highlighter_ = h; }

private:
    cpVect buttonPos_ = cpvzero;
    std::string areaKey_;
    RefPtr<SpriteData> lockData_;
    CCNode* batchNode_ = nullptr;
    bool isActivated_ = false, isClicked_ = false, isAnimating_ = false;
    float animTimer_ = 0;
    std::string cameraPathName_;
    std::vector<RefPtr<SpriteData>> spriteDatas_;
    std::vector<RefPtr<CCSprite>> animatedSpritesShrink_, animatedSpritesGrow_;
    bool isFinalBoss_ = false;
    std::vector<RefPtr<CCSprite>> lockedSprites_;
    bool isAnimatingLocked_ = false;
    float lockedAnimTimer_ = 0;
    MapDrawingLayer* mdl_ = nullptr;
    LevelHighlighter* highlighter_ = nullptr;
};

class LockedDWButton : public Ref {
public:
    static constexpr float kTapRadius = 70;

    static RefPtr<LockedDWButton> initWithLock(FSpriteTile* lockSprite, FSpriteTile* levelSprite, cpVect center,
                                               MapDrawingLayer* parent);
    bool tapHitsAt(cpVect p) const { return cpvdist(p, center_) <= kTapRadius; }
    void onTap();
    void tick(float dt);

    FSpriteTile* lockSprite() const { return lockSprite_.get(); }
    FSpriteTile* levelSprite() const { return levelSprite_.get(); }
    cpVect center() const { return center_; }
    float animTimer() const { return animTimer_; }

private:
    RefPtr<FSpriteTile> lockSprite_, levelSprite_;
    cpVect center_ = cpvzero;
    MapDrawingLayer* parentMDL_ = nullptr;
    float animTimer_ = 0;
    bool pulseDone_ = false;
};
