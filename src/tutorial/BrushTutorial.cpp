/*
 * Builds and runs the brush tutorial scene. It loads sounds, the recorded film, the brushes and
 * the sprites from the level loader, then creates the BTTiming, the time line and the prompt
 * widget; it stays registered as the current tutorial until it is destroyed. A scheduled step
 * calls tick at a fixed 1/60 s, and tick drives a phase number. Phase 0 paints the brush layers
 * in, 1 waits for startVideo, 2 is the first uninterrupted run and 3 the runs after it, with
 * pauses and rewinds decided by BTTiming; 4 erases the layers and moves on to the next scene.
 * Drawing paints the brush layers into a 1024 tile texture, then captures the sprites and film
 * outlines scaled to the window and draws the capture back.
 */
#include "tutorial/BrushTutorial.h"

#include <algorithm>
#include <cmath>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/SpriteData.h"
#include "level/TextureStore.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "progress/SavedStats.h"
#include "render/GLHelper.h"
#include "replay/SavedSoundState.h"
#include "replay/SavedZentState.h"
#include "tutorial/TutorialGL.h"
#include "tutorial/TutorialSoundTrack.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/brush/BrushFork.h"

namespace {

// These tags pick the level records read below: fork areas, the fading sprite, its polygon areas
// and, in kBrushTags, the brush constructs, which are built in the array's order.
constexpr int FORK_AREA_TAG = 149;
constexpr int FADING_SPRITE_TAG = 140;
constexpr int MAP_POLY_DRAWING = 147;
constexpr int kBrushTags[] = {130, 131, 132, 139, 133, 134, 135, 136, 137, 138};
// step advances by this fixed time each tick, whatever time the scheduler passes.
constexpr float kDt = 1.0f / 60.0f;

// A function-local static, set in initWithLevelLoader and cleared by the destructor only while it
// still points at that tutorial.
BrushTutorial*& currentTutorial() {
    static BrushTutorial* t = nullptr;
    return t;
}

// Returns an empty string when the key is absent or not a string, so a comparison such as ==
// "true" simply fails.
std::string textOf(const GameEntityData& r, const char* key) {
    const PlistValue* v = r.custom(key);
    return v && v->isString() ? v->stringValue() : std::string();
}

// Without a director or with GL off, the tutorial is built without the capture layer, the tile
// texture and the brush textures, and draw returns at once.
bool glReady() {
    CCDirector* d = CCDirector::sharedDirector();
    return d && d->isGLEnabled();
}

// Points CC_Texture1 and CC_Texture2 at texture units 1 and 2, the units the draw methods bind; a
// shader without one of them gets -1 and that uniform is left alone.
void setSamplers(CCGLProgram* p) {
    const GLint t1 = p->uniformLocationForName("CC_Texture1"), t2 = p->uniformLocationForName("CC_Texture2");
    if (t1 >= 0) p->setUniformLocationWith1i(t1, 1);
    if (t2 >= 0) p->setUniformLocationWith1i(t2, 2);
}

}  // namespace

BrushTutorial* BrushTutorial::instance() { return currentTutorial(); }

// This scale makes the 1024x768 picture cover the window, using the larger of the two ratios;
// 1920x1080 gives max(1.875, 1.406) = 1.875. Sizes are clamped to 1 so an empty window does not
// divide by zero.
float BrushTutorial::pictureScale() {
    const float w = float(std::max(1, Defaults::screenWidth())), h = float(std::max(1, Defaults::screenHeight()));
    return std::max(w / 1024.0f, h / 768.0f);
}

// Half the picture's overhang in picture points, negative where it is cropped. At 1920x1080 with
// scale 1.875, x is (1024 - 1024) / 2 = 0 and y is (576 - 768) / 2 = -96, so 96 points are cut at
// the top and at the bottom.
CCPoint BrushTutorial::centerizeOffset() {
    const double s = pictureScale();
    return CCPoint((Defaults::screenWidth() / s - 1024) * 0.5, (Defaults::screenHeight() / s - 768) * 0.5);
}

RefPtr<BrushTutorial> BrushTutorial::initWithLevelLoader(ZentLevelLoader* loader, bool isFirstTutorial) {
    auto t = makeRef<BrushTutorial>();
    t->CCLayer::init();
    // 1. - 2.
    t->currentPhase_ = 0;
    t->firstTutorial_ = isFirstTutorial;
    // tutorialSeen_ decides whether the time line carries the skip tip; without saved stats it
    // keeps its default.
    if (SavedStats* stats = SavedStats::instance())
        t->tutorialSeen_ = stats->levelFinished(isFirstTutorial ? "j_tutorial_01" : "j_tutorial_10");
    // 3.
    t->zentSounds_ = makeRef<ZetSoundSource>();
    Zent2::initSoundSource(t->zentSounds_.get());
    t->tutorialSounds_ = makeRef<ZetSoundSource>();
    // These are the groups that tickSounds and updateVideoSounds play and fade.
    for (const char* g : {"CONTINUOUS_MAP_DRAWN", "BTW_REWIND", "BTW_PLAY"}) t->tutorialSounds_->initGroupOfDataName(g);
    // 4. The recorded sound track; a missing track leaves the film silent, and so does a damaged
    // one, which is refused.
    SavedZentState::cancelRecording();
    const char* track = isFirstTutorial ? "bt_sounds" : "bt_sounds2";
    // Whatever has the track's name goes to the reader, which says in one line why a folder or a
    // FIFO of that name is not read.
    if (std::optional<std::filesystem::path> p = Files::bundleEntry(track, "xml"))
        t->soundTrackRefused_ = !TutorialSoundTrack::loadInto(p->string(), std::string(track) + ".xml");
    // 5.
    t->widget_ = BTControlWidget::initWithOffset(centerizeOffset());
    // 6. The instance, the capture with its rewind drawer and the streaks.
    currentTutorial() = t.get();
    BrushTutorialHooks::setCurrent(t.get());
    // Without GL there is no capture layer, so draw stops after the tile, and the rewind drawer is
    // made but not attached.
    if (glReady()) {
        RenderHijackLayer::initializeStatics();
        t->fullHijackLayer_ = RenderHijackLayer::initInstance(true);
        t->fullHijackLayer_->setUseBlend(true);
        t->rewindDrawer_ = RewindEffectDrawer::init();
        t->fullHijackLayer_->setDrawer(t->rewindDrawer_.get());
    } else {
        t->rewindDrawer_ = RewindEffectDrawer::init();
    }
    // Five streaks with start offsets 173.6 apart; the film control methods pause, resume and
    // enable all of them together.
    for (float offset : {0.0f, 173.6f, 347.2f, 520.8f, 694.4f}) {
        RefPtr<DistortionLine> line = DistortionLine::initWithStartOffset(offset, true);
        line->setBTParent(t.get());
        t->distortionLines_.push_back(line);
        t->addChild(line.get(), 1);
    }
    // The scene's children draw in window pixels (the captured picture is drawn back in pixels and
    // the projection is left so); the widget lays itself out in picture points, scaled up with the
    // picture, so its prompts sit on the points of the picture they belong to (layOut).
    t->addChild(t->widget_.get(), 10);
    // 7.
    t->zentOutlines_ = IntroOutlineLayer::init(isFirstTutorial);
    // 8.
    SimulationTimer::initializeLevel();
    // 9.
    if (glReady()) {
        // The tile texture that paintTile fills and that the sprites and outlines sample; it
        // exists only with GL.
        MapHijackLayer::createTextures(1, false);
        t->brushHijacker_ = MapHijackLayer::initWithOffset(cpvzero, 0);
        t->brushHijacker_->setTextureToNdx(0);
    }
    // 10.
    t->schedule("step", [raw = t.get()](ccTime) { raw->step(); });
    // 11.
    t->zll_ = loader;
    t->setShaderProgram(tutorialgl::program(kCCShader_PositionTextureColor));
    t->initBrushes();
    t->initSprites();
    // 12. - 13.
    LevelDataReader* reader = loader ? loader->dataReader() : nullptr;
    std::vector<SpriteData*> tips;
    if (reader) {
        // Prompt settings are keyed by pause group. A record without one is stored under -1, and a
        // later record with the same group replaces an earlier one.
        for (SpriteData* s : reader->spritesForTag(BT_WIDGET_TAG)) {
            const PlistValue* g = s->custom("pauseGroup");
            t->widgetSettingsByPhase_[g ? g->asInt(-1) : -1] = s;
        }
        tips = reader->spritesForTag(BRUSH_TUTORIAL_TIP_TAG);
    }
    // zentOutlines_ from step 7 must exist here for the frame count, and the timer must exist
    // before initTimeLine, which reads its pause positions.
    t->tutorialTimer_ = BTTiming::initWithTipImages(tips, t.get(), isFirstTutorial, t->zentOutlines_->frameCount());
    // 14.
    t->pausePhase_ = -1;
    // 15. - 16.
    t->initTimeLine();
    t->vignettes_ = Vignettes::init(true);
    t->addChild(t->vignettes_.get(), 20);
    // Runs last, once the time line and vignettes exist, so each is placed for the current window.
    t->layOut();
    return t;
}

void BrushTutorial::layOut() {
    // Recorded so that followWindow lays out again only when the window size differs from this
    // one.
    laidOutFor_ = CCSize(Defaults::screenWidth(), Defaults::screenHeight());
    widget_->layOut(centerizeOffset(), pictureScale());
    if (timeLine_) timeLine_->layOut();
    if (vignettes_) vignettes_->setCoverSize(laidOutFor_);
    if (BTBackground* bg = background_.get()) bg->layOut();
}

void BrushTutorial::followWindow() {
    if (!(laidOutFor_ == CCSize(Defaults::screenWidth(), Defaults::screenHeight()))) layOut();
}

BrushTutorial::~BrushTutorial() {
    // Each global is cleared only if it still points here, so a newer tutorial's registration
    // survives this one's destruction.
    if (currentTutorial() == this) currentTutorial() = nullptr;
    if (BrushTutorialHooks::current() == this) BrushTutorialHooks::setCurrent(nullptr);
}

void BrushTutorial::initBrushes() {
    LevelDataReader* reader = zll_ ? zll_->dataReader() : nullptr;
    if (!reader) return;
    std::map<std::string, ConstructData*> forkAreas;
    // Fork areas by ID, for fork brushes that name one in forkArea; an unknown name passes null.
    for (ConstructData* c : reader->constructsForTag(FORK_AREA_TAG)) forkAreas[c->ID()] = c;
    BrushLayer::BrushesByFile byFile;
    std::map<std::string, BrushFill*> byID;
    std::vector<std::string> files;
    for (int tag : kBrushTags) {
        for (ConstructData* c : reader->constructsForTag(tag)) {
            RefPtr<BrushFill> brush;
            if (textOf(*c, "brushIsFork") == "true") {
                auto area = forkAreas.find(textOf(*c, "forkArea"));
                brush = BrushFork::initWithSettings(c->customData(), c->ID(), true,
                                                    area == forkAreas.end() ? nullptr : area->second, reader, c->type());
            } else {
                brush = BrushFill::initWithSettings(c->customData(), c->ID(), true, c->type());
            }
            if (!brush) continue;
            brush->setParentMDL(this);
            // Files are listed once, in order of first use, with an empty entry in byFile. Every
            // file therefore gets a texture and a slot, even one used only by the tip brush.
            if (!byFile.count(brush->brushFile())) {
                files.push_back(brush->brushFile());
                byFile[brush->brushFile()];
            }
            // TIP_BRUSH is activated but kept out of brushes_, byFile and byID, so no layer draws
            // it and no brush can name it as its shootAfterTarget.
            if (c->ID() == "TIP_BRUSH") {
                tipBrush_ = brush;
                brush->activate();
                continue;
            }
            byFile[brush->brushFile()].push_back(brush);
            brushes_.push_back(brush);
            brush->activate();
            byID[c->ID()] = brush.get();
        }
    }
    // Builds one layer per index from 0 to BRUSH_ERASER; each gets the whole byFile map along with
    // its index.
    for (int layer = 0; layer <= BRUSH_ERASER; ++layer) {
        RefPtr<BrushLayer> l = BrushLayer::initWithBrushesByFile(byFile, layer);
        l->setParentMDL(this);
        brushLayers_.push_back(l);
    }
    TextureStore* store = TextureStore::instance();
    for (const std::string& file : files) {
        std::optional<std::string> p = CrossPlatformPaths::crossplatformPathFor(file, "png", "../brushes");
        // 0 stands for no texture when there is no store, no path or no GL.
        brushTexturesByFile_[file] = store && p && glReady() ? store->loadFileToTexture(*p, false, true) : 0;
    }
    for (const RefPtr<BrushFill>& b : brushes_) {
        if (b->shootAfterTarget().empty()) continue;
        auto target = byID.find(b->shootAfterTarget());
        // A brush naming another brush's ID is given that brush's startEventName through
        // setForceShootEventAfterFinish; unknown IDs and a brush naming itself are skipped.
        if (target != byID.end() && target->second != b.get()) b->setForceShootEventAfterFinish(target->second->startEventName());
    }
}

void BrushTutorial::initSprites() {
    LevelDataReader* reader = zll_ ? zll_->dataReader() : nullptr;
    if (!reader) return;
    RefPtr<MapOpeningPath> empty = makeRef<MapOpeningPath>();
    // Each fading-sprite record replaces the pair, so the last one wins. Both sprites use the same
    // record with this tutorial's two textures, matched to an empty opening path.
    for (SpriteData* s : reader->spritesForTag(FADING_SPRITE_TAG)) {
        bgSprite_ = FadingSprite::initWithSpriteData(*s, {}, std::string(firstTutorial_ ? "b_tutorial1_bg" : "b_tutorial2_bg"));
        fgSprite_ = FadingSprite::initWithSpriteData(*s, {}, std::string(firstTutorial_ ? "b_tutorial1" : "b_tutorial2"));
        if (glReady()) {
            bgSprite_->matchTextureToMapState(empty.get());
            fgSprite_->matchTextureToMapState(empty.get());
        }
    }
    // Without a fading sprite the polygon areas have nowhere to go.
    if (!bgSprite_) return;
    for (ConstructData* c : reader->constructsForTag(MAP_POLY_DRAWING)) {
        // Each polygon record becomes one PolyFade in each of the two sprites.
        bgSprite_->addPolyRenderArea(PolyFade::initWithSettings(*c, bgSprite_.get()).get());
        fgSprite_->addPolyRenderArea(PolyFade::initWithSettings(*c, fgSprite_.get()).get());
    }
}

const std::vector<std::string>& BrushTutorial::phaseNames(bool firstTutorial) {
    static const std::vector<std::string> first{"PULL", "RELEASE", "GRAB", "RELEASE"};
    static const std::vector<std::string> second{"WALK", "BRAKE", "JUMP", "GRAB", "PULL"};
    return firstTutorial ? first : second;
}

void BrushTutorial::initTimeLine() {
    std::vector<int> ends;
    const std::vector<int>& pauses = tutorialTimer_->pausePositions();
    // Each phase ends at the next pause frame and the last phase at the film's last frame: pauses
    // {0, 70, 130} with 1000 frames give ends {70, 130, 999}, which is three phases.
    for (size_t i = 1; i < pauses.size(); ++i) ends.push_back(pauses[i]);
    ends.push_back(std::max(0, zentOutlines_->frameCount() - 1));
    // The last argument shows the skip tip only once the matching tutorial level has been
    // finished.
    timeLine_ = BTTimeLineWidget::initWithPhaseLengths(ends, phaseNames(firstTutorial_), firstTutorial_, tutorialSeen_);
    addChild(timeLine_.get(), 10);
}

// ---- per frame ----

void BrushTutorial::step() {
    if (isFinished_) return;
    // followWindow runs before tick, so a resized window is laid out before this tick moves
    // anything.
    followWindow();
    tick(kDt);
}

bool BrushTutorial::layersFinished(bool closing) {
    bool all = true;
    for (const RefPtr<BrushLayer>& l : brushLayers_) {
        // Only the eraser layer ticks when closing, and only the others when painting in. Every
        // chosen layer is ticked with no early exit, and the result is true only when all of them
        // report true.
        if ((l->layerNdx() == BRUSH_ERASER) != closing) continue;
        if (!l->tick(kDt)) all = false;
    }
    return all;
}

void BrushTutorial::tick(double dtD) {
    const float dt = float(dtD);
    // A film that could not be read: the tutorial is skipped.
    if (!filmUsable()) {
        if (nextScene_) startGame();
        return;
    }
    if (!tutorialStarted_) return;
    // Fade, sounds and time line run before the phase switch, so they see the frame left by the
    // previous tick.
    updateGraphicsFade(dt);
    tickSounds(dt);
    timeLine_->tick(dt, zentPaused_, currentFrame());
    const int last = zentOutlines_->frameCount() - 1;
    switch (currentPhase_) {
        case 0:
            // startFade is called on every tick of phase 0. The layers paint in until all report
            // done; then the play button fades in and phase 1 waits.
            if (BTBackground* bg = background_.get()) bg->startFade();
            if (layersFinished(false)) {
                if (BTBackground* bg = background_.get()) bg->hideText();
                currentPhase_ = 1;
                widget_->fadePlayButtonIn();
            }
            break;
        // Phase 1 only shows the skip text; startVideo, called through the hooks, moves on to
        // phase 2.
        case 1: timeLine_->showSkipText(); break;
        case 2:
        case 3:
            if (isRewinding_) {
                // Rewinder frames are absolute and adjustFrame is relative, hence the difference.
                // The timer is not ticked during a rewind.
                const int f = rewinder_->nextFrame();
                zentOutlines_->adjustFrame(f - currentFrame());
                // Every finished rewind, the first one included, sets phase 3, so phase 2 lasts
                // only for the uninterrupted first run.
                if (rewinder_->isFinished()) {
                    isRewinding_ = false;
                    setRewindModeEnabled(false);
                    currentPhase_ = 3;
                    vignettes_->fadeOut();
                    tutorialTimer_->onRewindFinished();
                }
                break;
            }
            // One film frame per tick while not paused.
            if (!zentPaused_) zentOutlines_->adjustFrame(1);
            // The film ends only in phase 3; the first run's last frame is handled by BTTiming,
            // which rewinds it to 0.
            if (currentPhase_ == 3 && currentFrame() == last) {
                currentPhase_ = 4;
                updateVideoSounds(false, false);
                timeLine_->fadeOut();
                // With pauseTimer_ at 0.2, this tick's outline multiplier is 0; the map sound
                // plays for one second before fading.
                pauseTimer_ = 0.2f;
                tutorialSounds_->playOnceFromGroup("CONTINUOUS_MAP_DRAWN");
                brushSoundTimer_ = 1;
            }
            tutorialTimer_->tick(dt, zentPaused_, currentFrame(), false);
            // pauseTimer_ stays between 0 and 0.2, so outlines are full while playing and go dark
            // as a pause fades in; 0.1 gives 0.5.
            zentOutlineColorMultiplier_ = 1 - pauseTimer_ / 0.2f;
            break;
        case 4:
            // Phase 4 reads the same timer the other way round while the eraser layer closes, and
            // starts the game once it is done.
            zentOutlineColorMultiplier_ = pauseTimer_ / 0.2f;
            if (layersFinished(true)) startGame();
            break;
        default: break;
    }
}

void BrushTutorial::updateGraphicsFade(float dt) {
    // pauseTimer_ moves by dt toward 0.2 while pauseMode_ is set and no rewind runs, and toward 0
    // otherwise, so a full fade takes 0.2 s.
    if (pauseMode_ && !isRewinding_) pauseTimer_ = std::min(pauseTimer_ + dt, 0.2f);
    else pauseTimer_ = std::max(pauseTimer_ - dt, 0.0f);
}

void BrushTutorial::tickSounds(double dtD) {
    const float dt = float(dtD);
    // On the first tick the map-drawing sound plays and fades out after 2 s.
    if (!soundsStarted_) {
        soundsStarted_ = true;
        tutorialSounds_->playOnceFromGroup("CONTINUOUS_MAP_DRAWN");
        brushSoundTimer_ = 2;
    }
    if (brushSoundTimer_ >= 0) {
        brushSoundTimer_ -= dt;
        // The fade happens once, on the tick the timer drops below 0; the timer then stays
        // negative until a new sound sets it.
        if (brushSoundTimer_ < 0) tutorialSounds_->fadeOutGroup("CONTINUOUS_MAP_DRAWN");
    }
    // Before play, while paused and while rewinding, the recorded sound state follows the film
    // frame and the creature sounds stay silent, so playback resumes from the film's frame.
    if (currentPhase_ < 2 || zentPaused_ || isRewinding_) {
        SavedZentState::setFrame(currentFrame());
        zentSounds_->stopAll();
    } else {
        if (SavedZentState* frame = SavedZentState::currentFrame())
            for (const RefPtr<SavedSoundState>& s : frame->soundStates()) s->controlSoundSource(zentSounds_.get());
        // The recorded state steps one frame per tick alongside the film; at its end all creature
        // sounds stop.
        if (!SavedZentState::nextFrame()) zentSounds_->stopAll();
    }
    zentSounds_->tick(dt);
    tutorialSounds_->tick(dt);
}

// ---- film control ----

void BrushTutorial::startVideo() {
    timeLine_->fadeIn();
    vignettes_->fadeIn();
    updateVideoSounds(true, true);
    for (const RefPtr<DistortionLine>& l : distortionLines_) l->setPaused(false);
    currentPhase_ = 2;
    // Starts play with a full pause fade, so the outline multiplier begins at 0 and rises as the
    // fade runs out.
    pauseTimer_ = 0.2f;
}

void BrushTutorial::onTap(CCPoint p) { tutorialTimer_->onTapAt(p, zentPaused_); }

void BrushTutorial::rewindToFrame(int frame) {
    // The rewind goes from the current frame to the target in either direction; tick drives it
    // while isRewinding_ is set.
    rewinder_ = TutorialRewinder::initFromFrame(currentFrame(), frame);
    isRewinding_ = true;
    setRewindModeEnabled(true);
}

// The second argument is not used here.
void BrushTutorial::setZentRecordingPaused(bool paused, bool) {
    // Resuming restarts the play sound; pausing fades it.
    updateVideoSounds(!paused, true);
    for (const RefPtr<DistortionLine>& l : distortionLines_) l->setPaused(paused);
    zentPaused_ = paused;
}

void BrushTutorial::setRewindModeEnabled(bool on) {
    // Uses the rewind sound group: turning the mode on restarts it, turning it off fades it.
    updateVideoSounds(on, false);
    for (const RefPtr<DistortionLine>& l : distortionLines_) l->setEnabled(on);
    if (RewindEffectDrawer* d = RewindEffectDrawer::instance()) d->setEnabled(on);
}

void BrushTutorial::updateVideoSounds(bool on, bool forward) {
    const char* group = forward ? "BTW_PLAY" : "BTW_REWIND";
    if (on) {
        // Stopping first restarts the group from its start instead of overlapping a copy that is
        // already playing.
        tutorialSounds_->stopOneGroup(group);
        tutorialSounds_->playOnceFromGroup(group);
    } else {
        tutorialSounds_->fadeOutGroup(group);
    }
}

void BrushTutorial::setTipPhase(int phase, bool) {
    // Settings load only when the phase changes and a record is stored for it; pausePhase_ is
    // updated either way, and the second argument is unused.
    if (phase != pausePhase_) {
        auto it = widgetSettingsByPhase_.find(phase);
        if (it != widgetSettingsByPhase_.end() && it->second) {
            widget_->readSettings(it->second.get());
            widget_->fadeIn();
        }
    }
    pausePhase_ = phase;
}

float BrushTutorial::currentPhaseProgress() { return tutorialTimer_->currentPhaseProgress(currentFrame()); }

void BrushTutorial::startGame() {
    // Runs once; both the unusable-film path and phase 4 call it.
    if (isFinished_) return;
    MapHijackLayer::freeTextures();
    isFinished_ = true;
    zentSounds_->killSoundSource();
    tutorialSounds_->killSoundSource();
    if (widget_->soundSource()) widget_->soundSource()->killSoundSource();
    SimulationTimer::initializeLevel();
    RandomHelper::initializeLevel();
    // Holds this layer until the method returns, even if replacing the scene drops the scene's
    // hold on it.
    RefPtr<BrushTutorial> keep(this);
    if (nextScene_) CCDirector::sharedDirector()->replaceScene(nextScene_.get());
    else zlog::error("brush tutorial ended without a level to go on to");
}

// ---- drawing ----

void BrushTutorial::paintTile() {
    CCGLProgram* brush = tutorialgl::program("BrushShader");
    if (!brush || !brushHijacker_) return;
    const float k = 768.0f / float(std::max(1, Defaults::screenHeight()));
    brush->use();
    brush->setUniformsForBuiltins();
    // Everything drawn until stopHijacking goes into the tile texture, in a 1024 square
    // orthographic space with a 1024 viewport.
    brushHijacker_->startHijacking();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, 1024, 0, 1024, -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    (void)k;
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, 1024, 1024);
    const GLint colorLoc = brush->uniformLocationForName("u_color");
    // While painting in, each non-empty layer writes only the channels where its colour is
    // non-zero, so the layers share the tile without overwriting each other's channels.
    if (currentPhase_ == 0) {
        for (const RefPtr<BrushLayer>& l : brushLayers_) {
            if (l->brushesByFile().empty()) continue;
            const ccColor4F c = l->color();
            glColorMask(c.r != 0, c.g != 0, c.b != 0, c.a != 0);
            brush->use();
            brush->setUniformsForBuiltins();
            brush->setUniformLocationWith4f(colorLoc, c.r, c.g, c.b, c.a);
            l->drawWithParent(this);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else if (currentPhase_ == 4) {
        // While closing, reverse subtraction takes the eraser layers' colour out of the tile; the
        // equation is set back to add afterwards.
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        for (const RefPtr<BrushLayer>& l : brushLayers_) {
            if (!l->isEraser()) continue;
            const ccColor4F c = l->color();
            brush->use();
            brush->setUniformsForBuiltins();
            brush->setUniformLocationWith4f(colorLoc, c.r, c.g, c.b, c.a);
            l->drawWithParent(this);
        }
        glBlendEquation(GL_FUNC_ADD);
    }
    // Cleanup runs for every layer in every phase, including phases that draw nothing.
    for (const RefPtr<BrushLayer>& l : brushLayers_) l->cleanUpAfterDraw();
    brushHijacker_->stopHijacking();
    GLHelper::mapMode();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void BrushTutorial::drawSprite(FadingSprite* sprite, const char* key, const ccColor4F& fill, const ccColor4F& outline) {
    CCGLProgram* p = tutorialgl::program(key);
    if (!sprite || !p || !brushHijacker_) return;
    p->use();
    p->setUniformsForBuiltins();
    setSamplers(p);
    p->setUniformLocationWith4f(p->uniformLocationForName("u_fill_color"), fill.r, fill.g, fill.b, fill.a);
    p->setUniformLocationWith4f(p->uniformLocationForName("u_outline_color"), outline.r, outline.g, outline.b, outline.a);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const RefPtr<PolyFade>& poly : sprite->polyAreas()) {
        // Unit 1 gets the brush pattern, and the brush tile is passed as both fade textures.
        ccGLBindTexture2DN(1, MapHijackLayer::brushPatternTexture());
        poly->drawWithFadeTexture(brushHijacker_->texture(), brushHijacker_->texture(), brushHijacker_->offset());
    }
}

void BrushTutorial::drawBGSprites() {
    // The background greys are lighter than the foreground greys in drawFGSprites.
    drawSprite(bgSprite_.get(), "BTBrushedBG2", ccColor4F{0.45f, 0.45f, 0.45f, 1}, ccColor4F{0.33f, 0.33f, 0.33f, 1});
}

void BrushTutorial::drawFGSprites() {
    drawSprite(fgSprite_.get(), "BTBrushedBG", ccColor4F{0.2f, 0.2f, 0.2f, 1}, ccColor4F{0.15f, 0.15f, 0.15f, 1});
}

void BrushTutorial::drawZentOutlines() {
    CCGLProgram* p = tutorialgl::program("BrushedZentOutline");
    if (!p || !brushHijacker_) return;
    const float m = zentOutlineColorMultiplier_;
    p->use();
    p->setUniformsForBuiltins();
    setSamplers(p);
    // A grey scaled by the outline multiplier from tick, with alpha kept at 1.
    p->setUniformLocationWith4f(p->uniformLocationForName("u_color"), 0.88f * m, 0.88f * m, 0.88f * m, 1);
    glEnable(GL_BLEND);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const RefPtr<SimpleRenderDataWith2TexCoords>& rd : zentOutlines_->createOutlineRenderDatasOfCurrentFrame()) {
        // Units 0, 1 and 2 get the film texture, the brush tile and the brush pattern, matching
        // the samplers set above; unit 0 is made active again for later binds.
        ccGLBindTexture2DN(0, zentOutlines_->texture());
        ccGLBindTexture2DN(1, brushHijacker_->texture());
        ccGLBindTexture2DN(2, MapHijackLayer::brushPatternTexture());
        ccGLActiveTexture(GL_TEXTURE0);
        tutorialgl::draw(GL_TRIANGLES, tutorialgl::Arrays{rd->verts(), nullptr, rd->texCoords(), rd->texCoords2(), rd->nVerts()});
    }
}

void BrushTutorial::draw() {
    if (isFinished_ || !glReady()) return;
    followWindow();
    // The tile is cleared once, on the first draw.
    if (!firstStepDone_) {
        if (brushHijacker_) brushHijacker_->clean();
        firstStepDone_ = true;
    }
    paintTile();
    // Without the capture layer, only the tile is painted.
    if (!fullHijackLayer_) return;
    // The picture is captured in window pixels, scaled to cover the window and moved by the same
    // offset as the prompts, so that each prompt sits over its point of the picture; the capture is
    // then drawn back one to one (bent by the rewind wave while it runs).
    const float s = pictureScale();
    const CCPoint c = centerizeOffset();
    GLHelper::mapMode();
    fullHijackLayer_->startHijacking(true);
    kmGLPushMatrix();
    // The scale comes before the translate, so the offset is in picture points: -96 points becomes
    // -180 pixels at scale 1.875.
    kmGLScalef(s, s, 1);
    kmGLTranslatef(float(c.x), float(c.y), 0);
    drawBGSprites();
    drawZentOutlines();
    drawFGSprites();
    kmGLPopMatrix();
    fullHijackLayer_->stopHijacking();
    GLHelper::gameMode();
    kmGLPushMatrix();
    if (CCGLProgram* invert = tutorialgl::program(kCCShader_PositionTexture)) {
        invert->use();
        invert->setUniformsForBuiltins();
        const GLint mult = invert->uniformLocationForName("u_multiplier");
        // u_multiplier is set to 0 when the shader has it.
        if (mult >= 0) invert->setUniformLocationWith1f(mult, 0);
        glEnable(GL_BLEND);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        fullHijackLayer_->draw(true, true);
    }
    kmGLPopMatrix();
    GLHelper::gameMode();
}
