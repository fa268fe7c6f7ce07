#pragma once
// The game's one menu button: an image over a highlight image (the "background") that swells
// while pressed, lights its background while pressed or toggled, pulses while it wants attention,
// flashes on request, fades its background out while a sub-menu is open over it and plays the
// click sounds. It animates with the game world's ticks (also while the world is paused) while it
// is in a running scene.
//
// The callback is kept when the button is cleaned up (a menu that leaves the scene and comes back
// keeps working), so it must not keep the button's owner alive: capture plain or weak pointers.
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "core/Tickable.h"
#include "framework/CCAction.h"
#include "framework/CCMenuItem.h"
#include "framework/CCSprite.h"

class ZentMenuButon : public CCMenuItem, public CCRGBAProtocol, public Tickable {
public:
    static constexpr const char* kDefaultBackground = "meu_nappi_tausta.png";

    static RefPtr<ZentMenuButon> buttonWithDelegate(Callback callback, const std::string& imgFile);
    static RefPtr<ZentMenuButon> buttonWithDelegate(Callback callback, const std::string& imgFile,
                                                    const std::string& bgFile);
    // A missing image is logged and leaves an empty sprite of size 0 in its place.
    bool initWithDelegate(Callback callback, const std::string& imgFile, const std::string& bckgrndFile);
    bool initWithDelegate(Callback callback, const std::string& imgFile) {
        return initWithDelegate(std::move(callback), imgFile, kDefaultBackground);
    }

    float targetScale() const { return targetScale_; }
    // Stores the rest scale and sets it at once.
    void setTargetScale(float s);
    // Grows the touch rectangle by `margin` on every side (again on every call).
    void setExtraTouchArea(float margin);

    void selected() override;
    void unselected() override;
    void activate() override;
    void stopFocusActions();
    void setIsEnabled(bool enabled) override;

    // Colour goes to both images; opacity to the button image only.
    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override;

    void highlight() { highlighted_ = true; }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    void setToggled(bool on);
    void setToggled() { setToggled(true); }
    bool toggledOn() const { return toggledOn_; }
    void flash() { flashTimer_ = kFlashTime; }
    // A sub-menu opened over (and closed above) the button's menu.
    void enterMenuBackground();
    void returnFromMenuBackground();

    void onEnter() override;
    void onExit() override;
    // Stops the actions and timers but keeps the callback.
    void cleanup() override { CCNode::cleanup(); }

    void tick(float dt) override;
    // While off the scene the button asks the world to drop it.
    bool isFinished() override { return leftScene_; }
    bool tickInPausedMode() override { return true; }
    void onBirthInWorld(GameRunner* world) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;
    std::string uniqueName() const { return "ZENT_MENU_BUTTON"; }

    CCSprite* sprite() const { return sprite_.get(); }
    CCSprite* background() const { return background_.get(); }
    const std::vector<RefPtr<CCAction>>& currentActions() const { return currentActions_; }
    bool currentlyPressed() const { return currentlyPressed_; }
    bool onBackground() const { return onBackground_; }
    bool ticking() const { return ticking_; }
    float targetOpacity() const { return targetOpacity_; }
    float flashTimer() const { return flashTimer_; }

    static constexpr float kFlashTime = 0.45f;

private:
    void runScaleAction(float to);

    RefPtr<CCSprite> sprite_;
    RefPtr<CCSprite> background_;
    std::vector<RefPtr<CCAction>> currentActions_;
    bool toggledOn_ = false;
    float targetScale_ = 1.0f;
    bool currentlyPressed_ = false;
    float fadeTimer_ = 0;
    float highlightTimer_ = 0;
    bool highlighted_ = false;
    bool highlightDown_ = false;
    float targetOpacity_ = 0;
    float toggledOpacity_ = 0;
    bool ticking_ = false;
    bool onBackground_ = false;
    float flashTimer_ = 0;
    ccColor3B color_{255, 255, 255};
    // The world whose list holds the button, and whether the button has asked it to let go.
    WeakRef<GameRunner> listedIn_;
    bool leftScene_ = false;
};
