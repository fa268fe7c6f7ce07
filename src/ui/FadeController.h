#pragma once
// The full-screen fade layer every scene change goes through. Each level scene, the world-map scene
// and the intro own exactly one; the newest one alive is the instance.
//
// A fade-out darkens the screen and calls its operation only once a fully black frame has really
// been drawn, so a scene change always starts from a black screen with its "Loading" text and
// picture. While black it shows a loading image, or, after a won boss fight, the boss assessment
// form: earlier bosses' check marks, the current boss's animated mark, the world title painted by a
// brush, and a pulsing "Tap to Continue" that must be tapped before the operation is made.
// "FADE_IN" fades a new scene in from black. The layer also carries the vignette corners that level
// scripts show and hide with "SHOW_VIGNETTE" and "HIDE_VIGNETTE". It ticks while the world is paused.
//
// The brushed picture (the world title here, the closing picture of the final level's layer) is one
// picture drawn through a mask that a band from the particle templates paints into a render target
// over the 1024 x 768 reference screen; subclasses set one up with initBrushedPicture.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "framework/CCGLProgram.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCVertexBuffer.h"
#include "render/AnimatedSprite.h"
#include "ui/Vignettes.h"
#include "worldmap/brush/BrushFork.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTextureStore.h"
#include "worldmap/brush/MapHijackLayer.h"

class FadeController;

// Draws the fade layer's brushed title where it stands among the layer's children.
class BrushedTitleNode : public CCNode {
public:
    void draw() override;
    FadeController* owner = nullptr;  // the parent, which outlives its child's drawing
};

class FadeController : public CCLayer, public Tickable, public EventListener, public BrushTextureStore {
public:
    static constexpr float kFadeTime = 0.21f;
    static constexpr float kCheckAnimWait = 2.2f;
    static constexpr float kBrushAnimWait = 0.5f;
    static constexpr float kEndWait = 0.8f;
    static constexpr int kTapPriority = -138;      // ahead of every other touch handler
    static constexpr int kAfterTapPriority = -127;

    static RefPtr<FadeController> initNormal();
    ~FadeController() override;

    // ---- class operations ----
    static FadeController* instance() { return current(); }
    static void hackySetInstance(FadeController* f) { current() = f; }
    // The current fade layer fades out and then makes the call; with no fade layer nothing happens.
    static void fadeOut(std::function<void()> then);
    // A point on the 1024 x 768 reference screen, measured from its centre, on the real screen in pixels.
    static CCPoint offsetCheckPos(const CCPoint& p);
    // Where the layer asks for the current level's name (none outside a level, e.g. on the map): the
    // level scene's root layer, unless another source is set (null restores it).
    static void setCurrentLevelSource(std::function<std::optional<std::string>()> source);
    static std::optional<std::string> currentLevelName();

    // ---- fades ----
    void fadeOutSelData(std::function<void()> then) { fadeOutHideLoadingImg(std::move(then), false); }
    void fadeOutHideLoadingImg(std::function<void()> then, bool hideLoadingImg) {
        fadeOutHideLoadingImgOpacity(std::move(then), hideLoadingImg, 0);
    }
    virtual void fadeOutHideLoadingImgOpacity(std::function<void()> then, bool hideLoadingImg, float startOpacity);
    // Undoes a fade-out whose call came to nothing (a scene change that was refused): the screen
    // fades in again from black, and the next fade-out makes its call as the first one would.
    void fadeBackIn();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }
    const char* uniqueName() const { return "FADE_CONTROLLER_INSTANCE"; }
    void draw() override;
    void hideLoadingText(bool hide);
    bool hasFadedOut() const { return opacity_ >= 1; }
    CCPoint checkAnimPosFor(int bossIndex) const;
    void selectImagesToShow(const std::string* levelName, bool isBoss);
    void initBrushedImages(int bossIndex);
    // Goes on after the boss assessment, once it waits for its tap.
    void onTap();
    // Makes the call unless it was already made.
    void fireCallback();

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchesBegan(const CCTouchSet& touches, CCEvent* event) override;

    // ---- state ----
    Vignettes* vignettes() const { return vignettes_.get(); }
    CCNode* loadingText() const { return loadingText_.get(); }
    CCNode* tapLabel() const { return tapLabel_.get(); }
    AnimatedSprite* checkAnim() const { return checkAnim_.get(); }
    const std::vector<RefPtr<CCSprite>>& imgSprites() const { return imgSprites_; }
    CCSprite* brushedTitle() const { return brushedTitle_.get(); }
    BrushLayer* brushLayer() const { return brushLayer_.get(); }
    MapHijackLayer* brushHijacker() const { return brushHijacker_.get(); }
    const std::map<std::string, GLuint>& brushTexturesByFile() const override { return brushTexturesByFile_; }
    void setFadingIn(bool on) { fadingIn_ = on; }
    void setFadingOut(bool on) { fadingOut_ = on; }
    void setFadeTimer(float t) { fadeTimer_ = t; }
    void setOpacity(float o) { opacity_ = o; }
    bool fadingIn() const { return fadingIn_; }
    bool fadingOut() const { return fadingOut_; }
    float fadeTimer() const { return fadeTimer_; }
    float opacity() const { return opacity_; }
    bool loadingTextHidden() const { return loadingTextHidden_; }
    float dVignetteOpacity() const { return dVignetteOpacity_; }
    bool waitingForTap() const { return waitingForTap_; }
    bool waitingForLastFrame() const { return waitingForLastFrame_; }
    bool callbackCalled() const { return callbackCalled_; }
    bool animStarted() const { return animStarted_; }
    bool animFinished() const { return animFinished_; }
    float brushAnimWaitTimer() const { return brushAnimWaitTimer_; }

protected:
    static FadeController*& current() {
        static FadeController* c = nullptr;
        return c;
    }

    // The creation shared with the subclasses: shader, overlay, "Loading" text (hidden in trailer
    // mode when asked), the vignettes (with their touch sound when asked), the four events, touches
    // when asked; the layer becomes the current one.
    void initLayer(bool vignettesWithSound, bool hideLoadingTextInTrailer, bool handleTouches);
    // Every sound source of the level stops (the menus' go on), and the death fade of the sounds.
    static void silenceLevelSounds();
    // Sets up the brushed picture: one render-target tile over the reference screen, a brush layer
    // with the band of the construct record `brushRecordID` among the particle templates (red,
    // started, its brush image loaded from "../brushes"), and the picture, centred at `centre` on
    // the reference screen. The picture is drawn with the layer's opacity when `followsFade`, else
    // at full strength. The band paints once brushAnimWaitTimer is below 0 in the tick.
    // The picture centred at `centre` of the reference screen, painted by the brush record laid out
    // for a picture centred at `brushCentre` (the record's strokes move with the picture).
    void initBrushedPicture(const std::string& brushRecordID, const std::string& picture, const CCPoint& centre,
                            bool followsFade, const CCPoint& brushCentre);
    void initBrushedPicture(const std::string& brushRecordID, const std::string& picture, const CCPoint& centre,
                            bool followsFade) {
        initBrushedPicture(brushRecordID, picture, centre, followsFade, centre);
    }
    // Tick parts shared with the subclasses.
    void tickVignettes();
    // Makes the call due after the last drawn frame.
    void tickLastFrame();
    // Runs a fade-in or, failing that, a fade-out; false when neither runs. At the end of a fade-out
    // the call waits for the next drawn frame (when there is one) and onFadedOut is told.
    bool tickFades(float dt);
    virtual void onFadedOut() {}
    // From black to the scene, the "Loading" text gone.
    void fadeInFromBlack();
    void setCallback(std::function<void()> then) { callback_ = std::move(then); }
    void setBrushAnimWaitTimer(float t) { brushAnimWaitTimer_ = t; }
    void showLoadingText();
    void playMenuSound(const std::string& group);

private:
    void setLoadingTextOpacity(float o);
    void removeLoadingText();
    void makeTapLabel();
    void updateTapLabelScale();

    float opacity_ = 0;
    bool fadingIn_ = false, fadingOut_ = false;
    float fadeTimer_ = kFadeTime;
    std::function<void()> callback_;
    RefPtr<CCNode> loadingText_;
    bool loadingTextHidden_ = false;
    float dVignetteOpacity_ = 0;
    RefPtr<AnimatedSprite> checkAnim_;
    std::vector<RefPtr<CCSprite>> imgSprites_;
    float brushAnimWaitTimer_ = -1;
    float checkAnimWaitTimer_ = 0;
    float endWaitTimer_ = 0;
    bool animFinished_ = false, animStarted_ = false;
    bool waitingForLastFrame_ = false;
    bool lastFrameDrawn_ = false;
    bool callbackCalled_ = false;
    bool waitingForTap_ = false;
    float labelAnimTimer_ = 0;
    RefPtr<CCNode> tapLabel_;
    friend class BrushedTitleNode;
    void paintBrushedTitle();
    void drawBrushedTitle();

    RefPtr<BrushLayer> brushLayer_;
    RefPtr<MapHijackLayer> brushHijacker_;
    RefPtr<BrushedTitleNode> titleNode_;
    RefPtr<CCGLProgram> titleProgram_;
    std::map<std::string, GLuint> brushTexturesByFile_;
    // The title picture, drawn through the painted mask (not a child), its centre on the reference
    // screen, and whether it fades with the layer.
    RefPtr<CCSprite> brushedTitle_;
    CCPoint brushedCentre_ = ccp(512, 384);
    bool brushedFollowsFade_ = true;
    CCVertexBuffer titleBuffer_;
    RefPtr<Vignettes> vignettes_;
    CCVertexBuffer overlayBuffer_;
};
