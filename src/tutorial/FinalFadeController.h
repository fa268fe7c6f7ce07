#pragma once
// The fade layer of the final boss level. It fades, calls back and carries the vignettes as the
// ordinary fade layer does, but shows no loading picture or assessment, and it ends the game: on
// "THE_END" (fired by the level's script) the whole screen, the level's overlays too, fades to black
// over 3.5 s and the level's sounds stop; a second after the black is complete "MENU_TEXT" plays and
// a brush paints the closing picture over the black; once painted it stays 5.5 s, then after 2 s
// more the world map follows. The picture stays at full strength until the scene changes.
//
// A give-up command during the credits starts the ending at once (takeGiveUp).
//
// "FADE_IN" fades the level in with the "Loading" text showing and fading with the black. Everything
// runs on the layer's tick, which the world makes even while paused.
#include "ui/FadeController.h"

class FinalFadeController : public FadeController {
public:
    static constexpr float kEndFadeTime = 3.5f;    // the fade to black of the ending
    static constexpr float kPaintWait = 1.0f;      // black, before the brush starts
    static constexpr float kImgStayTime = 5.5f;    // the painted picture alone
    static constexpr float kFinalWait = 2.0f;      // then the last wait before the map
    static constexpr const char* kClosingPicture = "latauskuvat_end_0x.png";
    static constexpr const char* kBrushRecord = "the_end_brush";
    // The layer's place in its scene once the ending has begun: above every overlay of a level scene
    // (the credits, the tutorial and replay overlays at 1000002, the video overlay at 1000004).
    static constexpr int kEndingZ = 1000010;
    // The closing picture stands in the middle of the screen; its brush record was laid out for it
    // standing at (kBrushX, kBrushY) of the 1024 x 768 reference screen, and is moved with it.
    static constexpr float kPictureX = 512, kPictureY = 384;
    static constexpr float kBrushX = 548, kBrushY = 389;

    // Creates the layer and makes it the current fade layer.
    static RefPtr<FinalFadeController> node();

    // Starts the ending (once; a repeat is ignored).
    void theEnd();
    // A give-up command (three fingers, Escape, the right button) once the boss is beaten and the
    // credits roll: the ending starts at once, and its closing picture leads to the map. True when
    // the command was taken so (and nothing else should answer it): from the credits on, the
    // ending alone leaves the level.
    static bool takeGiveUp();
    // The fade-out of this level: no loading image or assessment, the "Loading" text with a call.
    // Ignored once the ending has begun: nothing replaces its way to the map.
    void fadeOutHideLoadingImgOpacity(std::function<void()> then, bool hideLoadingImg, float startOpacity) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    const char* uniqueName() const { return "FINAL_FADE_CONTROLLER_INSTANCE"; }

    bool theEndStarted() const { return theEnd_; }
    bool creditsRolling() const { return creditsRolling_; }
    bool brushesFinished() const { return brushesFinished_; }
    bool brushFadeStarted() const { return brushFadeStarted_; }
    float imgStayTimer() const { return imgStayTimer_; }
    float finalFadeTimer() const { return finalFadeTimer_; }
    // The brush has stamped something (the mask is no longer empty).
    bool paintingStarted() const;

protected:
    void onFadedOut() override;

private:
    float imgStayTimer_ = 0;
    float finalFadeTimer_ = 0;
    bool brushFadeStarted_ = false;
    bool brushesFinished_ = false;
    bool theEnd_ = false;
    bool creditsRolling_ = false;
};
