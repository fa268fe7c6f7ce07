#pragma once
// The lens-shaped level button of the world map: over a level node it shows the level's picture in
// a round lens with a frame, the level's name and number and its bronze, silver and gold stars (one
// crown for a boss fight), filled when won and as outlines otherwise. A level with a dark-world twin
// carries a second set (picture, name, number, skulls) that fades in with the dark world. Closed the
// button is scaled to nothing; a first tap pops it open, a second tap on the open lens starts the
// level. After a level it stands open at once and plays the award of each goal won in that run.
#include <chipmunk/chipmunk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "platform/Ref.h"

class CCSprite;
class MapDrawingLayer;
class SpriteData;

class LevelImageButton : public CCNode {
public:
    static constexpr float kClosedTapRadius = 70;
    static constexpr float kOpenTapRadius = 130;
    static constexpr float kPopTime = 0.2f;
    static constexpr int kPopActionTag = 2;
    // Map points kept free between the open lens and the menu bar or the window's edges.
    static constexpr double kLensMargin = 6;

    // One shown element: the node (a sprite or label), where it stands and how large when open.
    struct Element {
        RefPtr<CCNode> node;
        CCRGBAProtocol* rgba = nullptr;
        cpVect openPos = cpvzero;
        float openScale = 1;
    };

    // The button of a level-node record over the target layer (its sprites are added there).
    static RefPtr<LevelImageButton> initWithData(const SpriteData& record, CCNode* targetLayer, bool dwMode);
    void setParentMDL(MapDrawingLayer* m) { parentMDL_ = m; }
    MapDrawingLayer* parentMDL() const { return parentMDL_; }

    void show();
    void hide(bool playSound);
    void showInstantly();
    void finishAnimations();
    void instaHide(CCNode* node);
    // Plays the award of a goal colour (0 bronze, 1 silver, 2 gold) after the delay.
    void animateStar(int color, float delay);
    // Strictly within 130 points of the open lens's centre when open is set, within 70 of the
    // button otherwise.
    bool tapHitsAt(cpVect p, bool open) const;
    bool darkWorldOpenable() const;
    void tick(float dt);
    void shootBronzeParticles() { shootStarsAt(bronzePos_, 0); }
    void shootSilverParticles() {
        if (!bossLens_) shootStarsAt(silverPos_, 1);
    }
    void shootGoldParticles() {
        if (!bossLens_) shootStarsAt(goldPos_, 2);
    }
    void shootBronzeParticlesDW() { shootStarsAt(bronzePos_, 0); }
    void shootSilverParticlesDW() { shootStarsAt(silverPos_, 1); }
    void shootGoldParticlesDW() { shootStarsAt(goldPos_, 2); }
    void shootStarsAt(cpVect p, int starColor);
    bool stillAnimating() const { return animationTimer_ > 0; }

    // ---- where the open lens stands ----
    // The open lens's box (picture, frame, stars and labels) in map points, before it is moved.
    CCRect openLensBox() const;
    // Moves the open lens (from the button's place) as far as it must to lie whole in the part of
    // the map that the window shows now above the menu bar.
    void fitLensInView();
    // How far the open lens stands from its place over the level node.
    cpVect lensShift() const { return lensShift_; }
    // The uncovered part of the map as the window shows it now: the window above the menu bar, in
    // map points; a zero rectangle without a map.
    CCRect uncoveredView() const;
    void highlight() {}
    void unHightlight() {}
    void onDWToggleChanged(bool) {}

    const std::string& levelName() const { return levelName_; }
    const std::optional<std::string>& dwLevelName() const { return dwLevelName_; }
    cpVect buttonPos() const { return buttonPos_; }
    bool bossLens() const { return bossLens_; }
    bool hasDarkWorld() const { return hasDarkWorld_; }
    bool dwMode() const { return dwMode_; }
    float animationTimer() const { return animationTimer_; }
    bool isOpen() const { return open_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    const std::string& bronzeStarSound() const { return bronzeStarSound_; }
    const std::string& silverStarSound() const { return silverStarSound_; }
    const std::string& goldStarSound() const { return goldStarSound_; }
    const std::string& tingleSound() const { return tingleSound_; }
    CCSprite* levelImage() const { return levelImage_.get(); }
    CCSprite* imageOverlay() const { return imageOverlay_.get(); }
    CCSprite* bronzeStar() const { return bronzeStar_.get(); }
    CCSprite* silverStar() const { return silverStar_.get(); }
    CCSprite* goldStar() const { return goldStar_.get(); }
    CCSprite* bronzeOutline() const { return bronzeOutline_.get(); }
    CCNode* nameLabel() const { return nameLabel_.get(); }
    CCNode* indexLabel() const { return indexLabel_.get(); }
    const std::vector<Element>& lwSprites() const { return lwSprites_; }
    const std::vector<Element>& dwSprites() const { return dwSprites_; }
    bool tingleFired() const { return tingleFired_; }

private:
    void addElement(std::vector<Element>* list, const RefPtr<CCNode>& node, CCRGBAProtocol* rgba, cpVect pos, float scale,
                    int z);
    std::vector<Element*> allElements();
    void updateFilledStars();

    RefPtr<CCSprite> levelImage_, imageOverlay_, lensBackground_;
    RefPtr<CCSprite> bronzeStar_, silverStar_, goldStar_, bronzeOutline_, silverOutline_, goldOutline_;
    RefPtr<CCNode> indexLabel_, nameLabel_;
    cpVect buttonPos_ = cpvzero, bronzePos_ = cpvzero, silverPos_ = cpvzero, goldPos_ = cpvzero, indexPos_ = cpvzero,
           namePos_ = cpvzero;
    float animationTimer_ = 0;
    CCNode* targetLayer_ = nullptr;
    std::string levelName_;
    RefPtr<ZetSoundSource> soundSource_;
    bool tingleFired_ = false, bossLens_ = false, hasDarkWorld_ = false;
    RefPtr<CCSprite> dwLevelImage_, dwBronzeStar_, dwSilverStar_, dwGoldStar_, dwBronzeOutline_, dwSilverOutline_,
        dwGoldOutline_;
    RefPtr<CCNode> dwIndexLabel_, dwNameLabel_;
    std::optional<std::string> dwLevelName_;
    std::vector<Element> frameSprites_, lwSprites_, dwSprites_;
    std::string bronzeStarSound_, silverStarSound_, goldStarSound_, tingleSound_;
    bool dwMode_ = false;
    MapDrawingLayer* parentMDL_ = nullptr;
    bool bronzeStarGot_ = false, silverStarGot_ = false, goldStarGot_ = false;
    bool bronzeSkullGot_ = false, silverSkullGot_ = false, goldSkullGot_ = false;
    bool open_ = false;
    cpVect lensShift_ = cpvzero;
    // Opened at once before the map's camera was placed: fitted on the next tick.
    bool fitPending_ = false;
};
