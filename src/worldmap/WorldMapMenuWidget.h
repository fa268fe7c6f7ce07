#pragma once
// The bar along the lower edge of the world map: on a dark strip the collected stars of the
// current world (a star, or a skull in the dark world), the collected crowns, the world's name, the
// settings button (the sound settings overlay) and the dark-world button that switches the map
// between the two worlds; below 30 collected stars that button is a small lock that answers a tap
// with its pulse and a text of the stars it needs.
// The bar slides 80 pixels down out of view while the map plays its opening animations and back
// afterwards, cross-fading with the screen-corner vignettes; the items of the two worlds cross-fade
// with the map's own world blend. Ticked by the map layer with 1/60 s per frame.
#include <vector>

#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCSprite.h"
#include "ui/MenuOverlay.h"

class LockAnswer;
class MapDrawingLayer;
class SettingsMenu;
class Vignettes;
class ZentMenuButon;

class WorldMapMenuWidget : public CCLayer, public MenuOverlayHost {
public:
    static constexpr float kSlideDistance = 80;
    static constexpr float kSlideTime = 0.5f;
    static constexpr float kWorldNameStartX = -150;
    static constexpr int kStarsForDarkWorld = 30;
    // The locked dark-world button's answer stands in the bar, this far (pixels) right of the
    // settings button, on the line of the bar's texts: where the map's level drawings never are.
    static constexpr float kLockAnswerGap = 24;
    static constexpr float kTextLineY = 25;

    // `dwOpening`: the dark-world opening plays on this visit (the button waits behind a lock icon).
    static RefPtr<WorldMapMenuWidget> initWithDWOpening(bool dwOpening, MapDrawingLayer* parent = nullptr);
    ~WorldMapMenuWidget() override;

    void tick(float dt);
    void updateVisibilities();
    void hideBottomSprites();
    void hideMenu();
    void showMenu();
    void showMenu(bool fade);
    void hideVignettes();
    void hideVignettesInstantly();
    void settingsPushed();
    void onSettingsClosed() override;
    void darkWorldPushed();
    // The locked dark-world button answers like a locked area lock: its sound, a pulse and, in the
    // bar beside the buttons, the stars it needs.
    void lockedDWPushed();
    LockAnswer* lockAnswer() const { return lockAnswer_.get(); }
    float lockedPulseTimer() const { return lockedPulseTimer_; }
    void restart() {}
    void showMenuInstantly() {}
    void onDWOpeningStarted() {}

    void setParentMDL(MapDrawingLayer* m) { parentMDL_ = m; }
    MapDrawingLayer* parentMDL() const { return parentMDL_; }
    CCLabelBMFont* nStarsLabel() const { return nStarsLabel_.get(); }
    CCLabelBMFont* nStarsLabelDW() const { return nStarsLabelDW_.get(); }
    CCLabelBMFont* nCrownsLabel() const { return nCrownsLabel_.get(); }
    CCLabelBMFont* lwLabel() const { return lwLabel_.get(); }
    CCLabelBMFont* dwLabel() const { return dwLabel_.get(); }
    CCSprite* starSprite() const { return starSprite_.get(); }
    CCSprite* starSpriteDW() const { return starSpriteDW_.get(); }
    CCSprite* crownSprite() const { return crownSprite_.get(); }
    CCSprite* tmpDWLockIcon() const { return tmpDWLockIcon_.get(); }
    ZentMenuButon* darkWorldButton() const { return darkWorldButton_.get(); }
    ZentMenuButon* settingsButton() const { return settingsButton_.get(); }
    CCMenu* buttons() const { return buttons_.get(); }
    CCMenu* dwButtons() const { return dwButtons_.get(); }
    SettingsMenu* settingsMenu() const { return settingsMenu_.get(); }
    Vignettes* vignettes() const { return vignettes_.get(); }
    const std::vector<RefPtr<CCNode>>& bottomSprites() const { return bottomSprites_; }
    const std::vector<RefPtr<CCNode>>& lwSprites() const { return lwSprites_; }
    const std::vector<RefPtr<CCNode>>& dwSprites() const { return dwSprites_; }
    bool isVisible() const { return isVisible_; }
    bool animating() const { return animating_; }
    bool fading() const { return fading_; }
    bool animOut() const { return animOut_; }
    bool settingsOpen() const { return settingsOpen_; }
    bool dwUnlockedButton() const { return dwButtonUnlocked_; }
    float currentBottomOffset() const { return currentBottomOffset_; }
    bool dwOpeningAnimationRunning() const { return dwOpeningAnimationRunning_; }
    float worldLabelStartPos() const { return worldLabelStartPos_; }
    float worldLabelFinalPos() const { return worldLabelFinalPos_; }

    // The dark strip and its upper line, stretched over the window's whole width.
    CCSprite* strip() const { return strip_.get(); }
    CCSprite* stripLine() const { return stripLine_.get(); }
    // Stretches the strip and its line to the window's width (the window may change its shape).
    void fitBarToWindow();

private:
    void moveBottomSprites(float dy);

    RefPtr<CCLabelBMFont> nStarsLabel_, nStarsLabelDW_, nCrownsLabel_, lwLabel_, dwLabel_;
    RefPtr<CCSprite> starSprite_, starSpriteDW_, crownSprite_, tmpDWLockIcon_, strip_, stripLine_;
    bool isVisible_ = false;
    std::vector<RefPtr<CCNode>> bottomSprites_, lwSprites_, dwSprites_;
    bool fading_ = false, animating_ = false, animOut_ = false;
    float currentBottomOffset_ = 0, offsetTimer_ = 0, fadeTimer_ = 0;
    bool settingsOpen_ = false;
    RefPtr<CCMenu> buttons_, dwButtons_;
    RefPtr<ZentMenuButon> darkWorldButton_, settingsButton_;
    bool dwButtonUnlocked_ = false;
    MapDrawingLayer* parentMDL_ = nullptr;
    RefPtr<SettingsMenu> settingsMenu_;
    bool dwOpeningAnimationRunning_ = false;
    float dwOpeningWaitTimer_ = 0, dwOpeningTimer_ = 0;
    float lockedPulseTimer_ = -1;  // below 0: no pulse of the locked dark-world button
    float worldLabelFinalPos_ = 0, worldLabelStartPos_ = 0;
    RefPtr<Vignettes> vignettes_;
    RefPtr<LockAnswer> lockAnswer_;
};
