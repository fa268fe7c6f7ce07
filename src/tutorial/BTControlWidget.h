#pragma once
// The brush tutorial's prompt: three thin rings with a prompt word ("PRESS" or "TAP") at a place the
// tutorial level gives for each pause, and a line from the rings to a tip text (TextLine). It judges
// the one active touch: a press must stay on the rings while the film plays through the phase, a tap
// must be short (0.15 s at most). A press released or moved off too early asks the tutorial to rewind
// to the last pause; a tap held too long fails at once. Results show in the middle ring's colour and
// size, a lock image, the red line and the failure text, and sound. It also owns the play button that
// starts the film.
//
// States: 0 press wait, 1 tap wait, 2 press, 3 rewind, 4 tap, 5 cool-down.
#include <GLES2/gl2.h>

#include "audio/ZetSoundSource.h"
#include "framework/CCNode.h"
#include "framework/CCSprite.h"
#include "level/SpriteData.h"
#include "render/SimpleRenderData.h"

class BTControlWidget;

class TextLine : public CCNode {
public:
    static RefPtr<TextLine> initAt(int location, const std::string& spriteFile, const std::string& failedSpriteFile,
                                   float lineStartDistance, float lineLength, CCPoint center, float fadeInTimer,
                                   GLuint lineTexture);
    void tick(float dt, float startDist, float fadeInTimer, BTControlWidget* parent);
    void onFail();
    void onRestart();
    void draw() override;
    void updateLinePositions(float fade);
    static CCPoint dirFor(int location);
    static CCPoint hDirFor(int location);
    CCPoint spritePosFor(int location) const;
    static CCPoint spriteAnchorPosFor(int location);
    // The location seen in a mirror: sideways swaps east and west, upDown north and south.
    static int mirrored(int location, bool sideways, bool upDown);
    // Puts the line's start at `center` with its text at `location` (again after a new layout).
    void placeAt(int location, CCPoint center);
    // The box, in the widget's units, that the whole line and the widest of its texts take when
    // drawn in full at `location` from `center`.
    CCRect extentAt(int location, CCPoint center) const;
    int location() const { return location_; }
    CCPoint center() const { return center_; }

    bool failed() const { return failed_; }
    CCNode* textSprite() const { return textSprite_.get(); }
    CCNode* failedSprite() const { return failedSprite_.get(); }
    CCNode* waitSprite() const { return waitSprite_.get(); }
    SimpleRenderDataWithTexCoords* textLine() const { return textLine_.get(); }

private:
    int location_ = -1;
    float lineLength_ = 0, currentLineStartDist_ = 0, lineStartDist_ = 0, horizontalLineWidth_ = 0;
    RefPtr<CCNode> textSprite_, failedSprite_, waitSprite_;
    RefPtr<SimpleRenderDataWithTexCoords> textLine_;
    CCPoint startDir_, horizontalDir_, center_;
    GLuint lineTexture_ = 0;
    bool failed_ = false;
};

class BTControlWidget : public CCNode {
public:
    enum Mode { kPressWait = 0, kTapWait = 1, kPress = 2, kRewind = 3, kTap = 4, kCoolDown = 5 };

    static RefPtr<BTControlWidget> initWithOffset(CCPoint offset);
    // Draws the widget scaled by `scale` window pixels per unit of its own, from the window's
    // origin, and lays it out on the window seen in those units: the play button in the middle of
    // the window, touches (given in the view's points) taken to its units. A widget not fitted is
    // laid out in window pixels.
    void fitToScreen(float scale);
    // Where the play button's picture has its middle, in the widget's units.
    CCPoint playButtonCentre() const;
    // Lays the widget out again for the window as it is now: the picture's origin at `offset` (the
    // tutorial's centring offset) and `scale` window pixels per unit; the prompt showing keeps its
    // place on the picture.
    void layOut(CCPoint offset, float scale);
    // The window in the widget's units.
    CCRect windowArea() const;
    // The box that the prompt showing takes when drawn in full (its rings at their largest).
    CCRect promptExtent() const;
    // The prompt's place on the picture, before the picture's offset.
    CCPoint picturePos() const { return picturePos_; }

    void readSettings(SpriteData* settings);
    void fadeIn() { isVisible_ = true; }
    void fadeOut();
    void fadePlayButtonIn();
    void touchPlayButtonAt(CCPoint p);
    void tickPlayButton(float dt);

    void onTouchDownAt(CCPoint p);
    void onTouchMovedTo(CCPoint p);
    void onTouchUp();
    void tick(double dt);
    void draw() override;

    bool touchHits(CCPoint p) const;
    // A prompt is fading in (touches on its rings are kept for the end of the fade-in), and its
    // rings have begun to show.
    bool fadingIn() const;
    bool ringsShow() const;
    // A touch on the rings is down (a press made during the fade-in waits in press-wait with it).
    bool touchDown() const { return touchDown_; }
    float centerTextScaleTimer() const { return centerTextScaleTimer_; }
    static float deviceScale();
    static float touchRadiusExaggaration();
    float actualScale() const;
    ccColor4F color(float alpha) const;
    void setColor(float r, float g, float b, float a);
    void setFilledWithColor(const ccColor4F& c, float maxOpacity, int fadeLength, float percentageFilled);
    float calcFade() const;
    static float fullFadeTime() { return 1; }
    static float relFadeFrom(float a, float b, float x) { return x < a ? 0 : x >= b ? 1 : (x - a) / (b - a); }
    static float lineStartScaleAt(float x) { return relFadeFrom(0, 0.2f, x); }
    static float lineEndScaleAt(float x) { return relFadeFrom(0.2f, 0.4f, x); }
    static float lineTextScaleAt(float x) { return relFadeFrom(0.4f, 0.7f, x); }
    static float circleScaleAt(float x) { return relFadeFrom(0.7f, 1, x); }
    // Ring geometry: 2n + 2 strip vertices from the top, clockwise.
    static RefPtr<SimpleRenderDataWithTexCoords> createCircleWithLineWidth(float w, int n, float innerRadius);

    // ---- state (read by the tutorial and tests) ----
    int currentMode() const { return currentMode_; }
    bool tapMode() const { return tapMode_; }
    bool animDone() const { return animDone_; }
    bool controlsLocked() const { return controlsLocked_; }
    bool isVisible() const { return isVisible_; }
    float fadeInTimer() const { return fadeInTimer_; }
    float failTimer() const { return failTimer_; }
    float sizeScale() const { return sizeScale_; }
    bool tapfailed() const { return tapfailed_; }
    bool fadingOut() const { return fadingOut_; }
    CCPoint pos() const { return pos_; }
    bool buttonHidden() const { return buttonHidden_; }
    bool buttonPressed() const { return buttonPressed_; }
    CCSprite* videoPlayButton() const { return videoPlayButton_.get(); }
    CCNode* promptText() const { return promptText_.get(); }
    CCNode* waitText() const { return waitText_.get(); }
    TextLine* textLine() const { return textLine_.get(); }
    SimpleRenderDataWithTexCoords* middleCircle() const { return middleCircle_.get(); }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    // Skips the fade-in still running (tests that judge touches at once).
    void finishFadeIn() { fadeInTimer_ = -1; }

private:
    // The largest the rings grow (a tap held too long).
    static constexpr float kLargestSizeScale = 1.3f;
    void delayedReadSettings(SpriteData* s);
    void placePrompt();
    CCRect promptExtentAt(int location, CCPoint at) const;
    void waitForPress();
    void waitForTap();
    void press();
    void failPress();
    void startTap();
    void endTap() { tapfingerDown_ = false; }
    void pressSucceeded();
    void tapSucceeded();
    void onFailCoolDownStarted();
    void onTouchOutside() { centerTextScaleTimer_ = 0.4f; }
    void tickPressWait(float dt);
    void tickTapWait(float dt);
    void tickPress(float dt);
    void tickRewind(float dt);
    void tickTap(float dt);
    void failTickCoolDown(float dt);
    void initPromptText(bool tap);
    void updatePromptText();
    void initHighlightTrain();
    void renderPressWait();
    void renderTapWait();
    void renderPress();
    void play(const char* group);
    float progress() const;

    RefPtr<SimpleRenderDataWithTexCoords> innerCircle_, outerCircle_, middleCircle_;
    GLuint lineTexture_ = 0;
    bool tapMode_ = false;
    float currentPressFillPercentage_ = 0;
    RefPtr<SimpleRenderData> highlightTrain_;
    float trainAngle_ = 0;
    float tapPulseInTimer_ = -1, tapPulseOutTimer_ = -1, tapDelayTimer_ = 1;
    float tapTimer_ = 0;
    bool tapfingerDown_ = false, tapfailed_ = false;
    bool controlsDisabled_ = false;
    float failTimer_ = 0;
    int currentMode_ = 0;
    float sizeScale_ = 1;
    RefPtr<TextLine> textLine_;
    CCPoint pos_{512, 384};
    CCPoint picturePos_{512, 384};
    int textLocation_ = -1;
    bool isVisible_ = false, animDone_ = false, touchDown_ = false, controlsLocked_ = false;
    bool fadingOut_ = false;
    float fadeInTimer_ = -1;
    RefPtr<SpriteData> nextSettings_;
    RefPtr<CCNode> promptText_, waitText_;
    RefPtr<ZetSoundSource> soundSource_;
    float centerTextScaleTimer_ = 0;
    CCPoint offset_;
    float screenScale_ = 1;
    RefPtr<CCSprite> videoPlayButton_;
    bool buttonHidden_ = true, buttonPressed_ = false;
    float playButtonFadeTimer_ = -1, playButtonScaleTimer_ = 0;
};
