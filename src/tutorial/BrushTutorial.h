#pragma once
// The brush tutorial: a painted film shown once before each of the two tutorial levels. Brush strokes
// paint a picture into one render-target tile; a recorded run of the creature then plays as brushed
// outline bands over it. A timeline names the film's phases; at each tip phase the film pauses and
// the prompt widget asks for a press or a tap; a press released too early rewinds the film to the
// last pause with a tape distortion. After the last frame a few eraser strokes play and the scene is
// replaced by the real level, built with the tutorial marked done.
//
// Phases: 0 painting, 1 play button, 2 first run (and its rewind), 3 replay with pauses, 4 closing
// strokes. Everything advances by a fixed 1/60 s per drawn frame, and nothing moves before the
// player's first touch.
#include <GLES2/gl2.h>

#include <map>
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "level/ZentLevelLoader.h"
#include "render/RenderHijackLayer.h"
#include "tutorial/BTControlWidget.h"
#include "tutorial/BTStartBlurLayer.h"
#include "tutorial/BTTimeLineWidget.h"
#include "tutorial/BTTiming.h"
#include "tutorial/IntroOutlineLayer.h"
#include "tutorial/RewindEffect.h"
#include "ui/Vignettes.h"
#include "worldmap/FadingSprite.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/BrushTextureStore.h"
#include "worldmap/brush/MapHijackLayer.h"

class BrushTutorial : public CCLayer, public BrushTutorialHooks, public BrushTextureStore {
public:
    static constexpr int BT_WIDGET_TAG = 166;
    static constexpr int BRUSH_TUTORIAL_TIP_TAG = 165;

    static RefPtr<BrushTutorial> initWithLevelLoader(ZentLevelLoader* loader, bool isFirstTutorial);
    using CCLayer::init;
    ~BrushTutorial() override;
    static BrushTutorial* instance();

    // ---- per frame ----
    void step();
    void tick(double dt);
    void draw() override;

    // ---- film control (BrushTutorialHooks) ----
    void startVideo() override;
    void onTap(CCPoint p) override;
    void rewindToFrame(int frame) override;
    void setZentRecordingPaused(bool paused, bool useSlowDown) override;
    void setPauseGraphics(bool on) override { pauseMode_ = on; }
    bool graphicsInPauseMode() const { return pauseMode_; }
    void setTipPhase(int phase, bool resetBrush) override;
    float currentPhaseProgress() override;
    bool isPaused() const override { return zentPaused_; }
    bool tutorialSeen() const override { return tutorialSeen_; }
    void setRewindModeEnabled(bool on);
    void updateVideoSounds(bool on, bool forward);
    void tickSounds(double dt);
    void updateGraphicsFade(float dt);
    // The hand-off to the level.
    void startGame();
    // The film was read; without it the tutorial hands off at once. A sound track that is missing
    // or refused only leaves the film silent.
    bool filmUsable() const { return zentOutlines_ && zentOutlines_->frameCount() > 0; }
    bool soundTrackRefused() const { return soundTrackRefused_; }
    // The timeline's names of the film's phases, one a pause: phase i runs from pause i on.
    static const std::vector<std::string>& phaseNames(bool firstTutorial);

    // ---- brush engine (BrushTextureStore) ----
    const std::map<std::string, GLuint>& brushTexturesByFile() const override { return brushTexturesByFile_; }
    // The tutorial is one 1024 x 768 picture laid over the window: scaled by pictureScale (window
    // pixels per picture point) so that it covers the window, and centred. centerizeOffset is where
    // the picture's origin sits in the window's own frame of picture points (the window divided by
    // pictureScale); the prompts add it to their places in the picture.
    static float pictureScale();
    static CCPoint centerizeOffset();
    // Lays the whole tutorial out on the window as it is now: the prompt widget and its play
    // button, the timeline with the skip tip, the vignettes and the start screen (also at the
    // start). followWindow does it when the window changed size since (a resize, full screen);
    // the frame and the controls call it before they draw or judge a touch.
    void layOut();
    void followWindow();

    // ---- state ----
    void setBackground(BTBackground* background) { background_ = background; }
    BTBackground* background() const { return background_.get(); }
    void setNextScene(CCScene* scene) { nextScene_ = scene; }
    CCScene* nextScene() const { return nextScene_.get(); }
    bool isFirstTutorial() const { return firstTutorial_; }
    bool tutorialStarted() const { return tutorialStarted_; }
    void setTutorialStarted(bool s) { tutorialStarted_ = s; }
    int currentPhase() const { return currentPhase_; }
    int currentFrame() const { return zentOutlines_ ? zentOutlines_->currentFrame() : 0; }
    bool zentPaused() const { return zentPaused_; }
    bool isRewinding() const { return isRewinding_; }
    bool isFinished() const { return isFinished_; }
    int pausePhase() const { return pausePhase_; }
    float pauseTimer() const { return pauseTimer_; }
    float zentOutlineColorMultiplier() const { return zentOutlineColorMultiplier_; }
    BTControlWidget* widget() const { return widget_.get(); }
    BTTimeLineWidget* timeLine() const { return timeLine_.get(); }
    BTTiming* tutorialTimer() const { return tutorialTimer_.get(); }
    IntroOutlineLayer* zentOutlines() const { return zentOutlines_.get(); }
    RenderHijackLayer* fullHijackLayer() const { return fullHijackLayer_.get(); }
    MapHijackLayer* brushHijacker() const { return brushHijacker_.get(); }
    const std::vector<RefPtr<BrushLayer>>& brushLayers() const { return brushLayers_; }
    const std::vector<RefPtr<DistortionLine>>& distortionLines() const { return distortionLines_; }
    Vignettes* vignettes() const { return vignettes_.get(); }
    ZetSoundSource* tutorialSounds() const { return tutorialSounds_.get(); }
    const std::map<int, RefPtr<SpriteData>>& widgetSettingsByPhase() const { return widgetSettingsByPhase_; }

private:
    void initBrushes();
    void initSprites();
    void initTimeLine();
    void drawBGSprites();
    void drawFGSprites();
    void drawSprite(FadingSprite* sprite, const char* shaderKey, const ccColor4F& fill, const ccColor4F& outline);
    void drawZentOutlines();
    void paintTile();
    bool layersFinished(bool closing);

    RefPtr<ZentLevelLoader> zll_;
    std::vector<RefPtr<BrushLayer>> brushLayers_;
    std::map<std::string, GLuint> brushTexturesByFile_;
    std::vector<RefPtr<BrushFill>> brushes_;
    RefPtr<BrushFill> tipBrush_;
    RefPtr<MapHijackLayer> brushHijacker_;
    RefPtr<IntroOutlineLayer> zentOutlines_;
    RefPtr<RenderHijackLayer> fullHijackLayer_;
    RefPtr<RewindEffectDrawer> rewindDrawer_;
    bool zentPaused_ = false;
    bool pauseMode_ = false;
    float pauseTimer_ = 0;
    int pausePhase_ = -1;
    std::map<int, RefPtr<SpriteData>> widgetSettingsByPhase_;
    RefPtr<FadingSprite> bgSprite_, fgSprite_;
    RefPtr<BTTiming> tutorialTimer_;
    bool isRewinding_ = false;
    RefPtr<TutorialRewinder> rewinder_;
    RefPtr<BTControlWidget> widget_;
    RefPtr<ZetSoundSource> zentSounds_;
    bool soundsStarted_ = false;
    float brushSoundTimer_ = -1;
    RefPtr<ZetSoundSource> tutorialSounds_;
    RefPtr<CCScene> nextScene_;
    bool isFinished_ = false;
    bool firstStepDone_ = false;
    bool firstTutorial_ = true;
    RefPtr<BTTimeLineWidget> timeLine_;
    int currentPhase_ = 0;
    float zentOutlineColorMultiplier_ = 0;
    bool tutorialSeen_ = false;
    std::vector<RefPtr<DistortionLine>> distortionLines_;
    WeakRef<BTBackground> background_;
    RefPtr<Vignettes> vignettes_;
    bool tutorialStarted_ = false;
    bool soundTrackRefused_ = false;
    CCSize laidOutFor_;
};
