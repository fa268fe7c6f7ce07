#pragma once
// The sound-settings sub-menu of the level-end menu and of the world map's menu bar. Under the
// title "SOUND SETTINGS" it shows, from the top down, a switch between level music and ambience,
// the music volume slider (named by both words, the active one bright), the "EFFECTS" slider and
// the "ENVIRONMENT FX" (ambient sounds) slider. A change reaches SettingsData (and through it the
// music manager and the sound sources) the moment a control moves; the settings file is written
// once the closing fade has ended. Sliders click while they move, each with its own sound group.
//
// A touch takes the control whose grip is nearest, when within 25 pixels; while a control is held
// the release never closes the menu. The menu is made once per host and reused: controls keep
// their places and values between openings.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCSprite.h"
#include "ui/MenuOverlay.h"
#include "ui/OverlayRow.h"

class SettingsMenu;

// What the menu drives on each of its controls; a control is a row of the overlay.
class SettingsControl : public OverlayRow {
public:
    // Distance from a touch (game coordinates) to the control's grip.
    virtual float distToHandle(const CCPoint& p) const = 0;
    virtual void tickControl(float dt) = 0;
    // A touch has taken the control.
    virtual void resetTickDelay() = 0;
    // The held touch has moved to `p`.
    virtual void updateValueToCursorPos(const CCPoint& p) = 0;
    // The box inside which a tap does not close the menu.
    virtual cpBB activeArea() const = 0;
};

// A volume slider: its name, a 326 pixel bar with a handle, and the value in percent.
class SliderControl : public SettingsControl {
public:
    static constexpr double kBarLength = 326;
    static constexpr double kGrabMargin = 17.5;
    // Pixels between the handle at 100 % and the value's text.
    static constexpr double kValueGap = 10;
    static constexpr const char* kBarImage = "slider_viiva.png";
    static constexpr const char* kHandleImage = "slider_nappi.png";
    static constexpr const char* kFont = "existence_20_b1.fnt";

    // `target`: 0 music, 1 effects, 2 ambient sounds (SettingsData's numbers).
    static RefPtr<SliderControl> sliderFrom(const CCPoint& origin, const CCPoint& rowLLC, int target,
                                            const std::string& name, SettingsMenu* parent);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, int target, const std::string& name,
                  SettingsMenu* parent);

    // Values within 3 of `target` become `target`.
    void snapTo(int target) {
        snapTarget_ = target;
        snap_ = true;
    }
    cpBB activeArea() const override;
    std::string currentValueText() const;
    static double sliderHandleXFor(int v) { return v * 0.01 * kBarLength; }
    float distToHandle(const CCPoint& p) const override;
    void tickControl(float) override { --tickDelay_; }
    void resetTickDelay() override { tickDelay_ = -1; }
    void updateValueToCursorPos(const CCPoint& p) override;
    void updateValue(int v);

    // The handle's resting pixel position for the current value.
    CCPoint handlePos() const;
    CCNode* nameLabel() const { return nameLabel_; }
    CCLabelBMFont* currentValueLabel() const { return currentValueLabel_; }
    CCSprite* horizontalBar() const { return horizontalBar_; }
    CCSprite* handle() const { return handle_; }
    NodeRowWrapper* handleWrapper() const { return handleWrapper_; }
    int currentVal() const { return currentVal_; }
    int soundTarget() const { return soundTarget_; }
    int zeroLimit() const { return zeroLimit_; }
    void setZeroLimit(int limit) { zeroLimit_ = limit; }
    int tickDelay() const { return tickDelay_; }
    CCPoint sliderStartPos() const { return sliderStartPos_; }
    SettingsMenu* parent() const { return parent_.get(); }

protected:
    // The bar, the handle and the value label, added after the name.
    void addBarHandleAndValue();

    CCNode* nameLabel_ = nullptr;  // the nodes are kept by the row's node list
    CCLabelBMFont* currentValueLabel_ = nullptr;
    CCSprite* horizontalBar_ = nullptr;
    CCSprite* handle_ = nullptr;
    int currentVal_ = 0;
    NodeRowWrapper* handleWrapper_ = nullptr;
    int soundTarget_ = 0;
    int zeroLimit_ = 0;
    bool snap_ = false;
    int snapTarget_ = 0;
    WeakRef<SettingsMenu> parent_;
    int tickDelay_ = -1;
    CCPoint sliderStartPos_;
};

// The switch between level music ("MUSIC", left) and ambience ("AMBIENCE", right). A touch on it
// flips it at once; dragging does not move it. The handle slides across in 0.2 s.
class ToggleButton : public SettingsControl {
public:
    static constexpr float kAnimTime = 0.2f;
    static constexpr double kHandleTravel = 48;
    static constexpr const char* kOutlineImage = "toggle_nappi_reunus.png";
    static constexpr const char* kHandleImage = "toggle_nappi_reunaton.png";

    static RefPtr<ToggleButton> toggleFrom(const CCPoint& origin, const CCPoint& rowLLC);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC);

    cpBB activeArea() const override;
    float distToHandle(const CCPoint& p) const override;
    // Flips the switch: the click, the saved mode and the song of the new mode.
    void resetTickDelay() override;
    void updateValueToCursorPos(const CCPoint&) override {}
    void tickControl(float dt) override;
    void updateAnim(float e);
    void updateLabelColors(float e);

    float animTimer() const { return animTimer_; }
    bool animUp() const { return animUp_; }
    CCSprite* outline() const { return outline_; }
    CCSprite* handle() const { return handle_; }
    CCNode* leftText() const { return leftText_; }
    CCNode* rightText() const { return rightText_; }
    CCPoint toggleStart() const { return toggleStart_; }

private:
    CCSize outlineSize() const;

    float animTimer_ = 0;
    bool animUp_ = false;  // YES: ambience
    CCSprite* outline_ = nullptr;
    CCSprite* handle_ = nullptr;
    CCNode* leftText_ = nullptr;
    CCNode* rightText_ = nullptr;
    CCPoint toggleStart_;
};

// The music slider: named "MUSIC / AMBIENCE" with the word of the switch's mode bright. It sets
// the music volume in both modes.
class DualModeSliderControl : public SliderControl {
public:
    static RefPtr<DualModeSliderControl> sliderFrom(const CCPoint& origin, const CCPoint& rowLLC, int target,
                                                    ToggleButton* toggle, SettingsMenu* parent);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, int target, ToggleButton* toggle,
                  SettingsMenu* parent);
    // Copies the switch's word colours.
    void updateLabelColors();
    void tickControl(float dt) override;

    CCNode* leftText() const { return leftText_; }
    CCNode* rightText() const { return rightText_; }

private:
    CCNode* leftText_ = nullptr;
    CCNode* rightText_ = nullptr;
    ToggleButton* toggle_ = nullptr;  // a row of the same menu, which keeps both
};

class SettingsMenu : public MenuOverlay {
public:
    static constexpr float kGrabDistance = 25;

    bool initFrom(ZentMenuButon* from, const std::vector<RefPtr<CCNode>>& spritesToHide, CCMenu* menuButtons,
                  MenuOverlayHost* parentMenu);

    // The fade, then the click source and the controls.
    void tick(float dt) override;
    void updateOverlay(float time) override;
    bool menuCloseCancelled() override { return activeSlider_ != nullptr; }
    void onTouchDown(TouchInput* touch) override;
    void onDrag(TouchInput* touch) override;
    void onTouchUp(TouchInput*) override { activeSlider_ = nullptr; }
    // A drag cut off (the window lost its focus) lets go of the control, as a release does.
    void onTouchCancelled(TouchInput*) override { activeSlider_ = nullptr; }
    // The base's, then writes the settings file and tells the host.
    void hideOverlay() override;

    OverlaySpriteOrganizer* ovSprites() const { return ovSprites_.get(); }
    const std::vector<RefPtr<SettingsControl>>& sliders() const { return sliders_; }
    SettingsControl* activeSlider() const { return activeSlider_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    ToggleButton* toggle() const { return toggle_; }
    // The row of the title.
    OverlayRow* titleRow() const { return titleRow_.get(); }

private:
    void build();

    RefPtr<OverlaySpriteOrganizer> ovSprites_;
    std::vector<RefPtr<SettingsControl>> sliders_;
    SettingsControl* activeSlider_ = nullptr;  // one of sliders_
    RefPtr<ZetSoundSource> soundSource_;
    ToggleButton* toggle_ = nullptr;  // sliders_[0]
    RefPtr<OverlayRow> titleRow_;
};
