#pragma once
// The base of the full-screen sub-menus (sound settings, high scores, the replay menu). A host menu
// opens one from one of its buttons; while open it dims the host's other items and a list of
// further sprites, may darken the screen with a black quad, swallows every touch ahead of the
// ordinary menus and closes when the player taps outside its active area. Opening and closing are
// 0.3 s fades driven by the host's tick. Subclasses fill the hooks (rows, controls, their menus).
#include <chipmunk/chipmunk.h>

#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCVertexBuffer.h"
#include "render/SimpleRenderData.h"
#include "ui/ZentMenuButon.h"

class TouchInput;

// One axis-aligned box (left, lower, right, upper) as an object.
class BBWrapper : public Ref {
public:
    static RefPtr<BBWrapper> wrap(const cpBB& bb);
    const cpBB& bb() const { return bb_; }
    void setBb(const cpBB& bb) { bb_ = bb; }
    bool containsPoint(double x, double y) const { return bb_.l <= x && x <= bb_.r && bb_.b <= y && y <= bb_.t; }

private:
    cpBB bb_{0, 0, 0, 0};
};

// The host of an overlay (the level-end menu, the world map's menu bar): told by the subclasses
// once their overlay has closed, so that it takes the overlay out of the scene.
class MenuOverlayHost {
public:
    virtual ~MenuOverlayHost() = default;
    virtual void onSettingsClosed() {}
    virtual void onHighScoresHidden() {}
    virtual void onReplayMenuHidden() {}
};

class MenuOverlay : public CCLayer {
public:
    static constexpr float kFadeTime = 0.3f;
    static constexpr int kOverlayPriority = -129;
    static constexpr int kOpenButtonsPriority = -130;

    // The sprites to dim, the host's menu (all its items but `from` dim) and the host may be null.
    bool initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                  MenuOverlayHost* parentMenu);

    void openOverlay();
    // The overlay's own menus ahead of it (-130) or behind it (-128).
    void enableButtons(bool on);
    void updateSprites(float time);
    // The fade step; the host calls it every frame while the overlay is shown.
    virtual void tick(float dt);
    void draw() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    // A touch the platform took away (focus lost) ends without a tap: nothing closes.
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // YES when the tap started the closing fade.
    virtual bool onTap(TouchInput* touch);
    // Puts the host's items back; called once when the closing fade ends.
    virtual void hideOverlay();

    // Hooks for subclasses.
    virtual void onTouchDown(TouchInput*) {}
    virtual void onDrag(TouchInput*) {}
    virtual void onTouchUp(TouchInput*) {}
    virtual void onTouchCancelled(TouchInput*) {}
    virtual bool menuCloseCancelled() { return false; }
    virtual void updateOverlay(float) {}
    virtual std::vector<CCMenu*> buttons() { return {}; }
    virtual void activateMenu() {}

    const std::vector<RefPtr<CCNode>>& fadingSprites() const { return fadingSprites_; }
    void setFadingSprites(const std::vector<RefPtr<CCNode>>& s) { fadingSprites_ = s; }
    CCMenu* menuItems() const { return menuItems_.get(); }
    void setMenuItems(CCMenu* m) { menuItems_ = m; }
    ZentMenuButon* sourceButton() const { return sourceButton_.get(); }
    void setSourceButton(ZentMenuButon* b) { sourceButton_ = b; }
    BBWrapper* activeArea() const { return activeArea_.get(); }
    void setActiveArea(BBWrapper* a) { activeArea_ = a; }
    MenuOverlayHost* parentMenu() const { return parentMenu_; }
    void setParentMenu(MenuOverlayHost* p) { parentMenu_ = p; }
    SimpleRenderData* overlay() const { return overlay_.get(); }
    void setOverlay(SimpleRenderData* o) { overlay_ = o; }
    bool drawBlack() const { return drawBlack_; }
    void setDrawBlack(bool on) { drawBlack_ = on; }
    bool buttonPressed() const { return buttonPressed_; }
    void setButtonPressed(bool on) { buttonPressed_ = on; }
    bool fadingIn() const { return fadingIn_; }
    float fadeTimer() const { return fadeTimer_; }
    float opacity() const { return opacity_; }
    // How many times the black quad was drawn (for tests of the draw rule).
    int nQuadDraws() const { return nQuadDraws_; }

protected:
    std::vector<RefPtr<CCNode>> fadingSprites_;
    RefPtr<CCMenu> menuItems_;
    MenuOverlayHost* parentMenu_ = nullptr;
    RefPtr<ZentMenuButon> sourceButton_;
    bool fadingIn_ = true;
    float fadeTimer_ = kFadeTime;
    bool buttonPressed_ = false;
    RefPtr<BBWrapper> activeArea_;
    RefPtr<SimpleRenderData> overlay_;  // the black quad: four corners, one colour
    bool drawBlack_ = false;
    float opacity_ = 0;
    int nQuadDraws_ = 0;
    CCVertexBuffer quadBuffer_;
};
