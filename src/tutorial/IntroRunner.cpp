/*
 * Plays the intro film's timeline and its way out. IntroRunner's constructor hangs three hidden
 * skeletal animations on the world's layers, mutes effect sounds, sets the replay start and
 * registers itself as instance(). After the start wait, its tick drives music, effects, replay
 * frames and the animations from its run time. IntroEnder counts down to the "Tap to Start" label,
 * pulses and places it each tick, and leaves on the tap after it appears.
 */
#include "tutorial/IntroRunner.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"
#include "audio/ZentDJ.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/SpineEventBridge.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "level/ZentLevelLoader.h"
#include "platform/Log.h"
#include "progress/GameCenterWrapper.h"
#include "progress/SavedStats.h"
#include "scene/ReplaySettings.h"
#include "replay/SavedZentState.h"
#include "replay/ScreenShotLayer.h"
#include "replay/ZentReplayLayer.h"
#include "scene/GameSimulationLayer.h"
#include "tutorial/TutorialNodes.h"
#include "ui/FadeController.h"

namespace {

bool firstLevelFinished() {
    SavedStats* stats = SavedStats::instance();
    return stats && stats->levelFinished(LevelOrder2::firstLevel());
}

}  // namespace

// ---- IntroEnder ----

IntroEnder::IntroEnder() {
    // A first-time player watches the whole film under the vignette corners; a returning one gets
    // the prompt at once.
    if (!firstLevelFinished()) EventSystem::fire("SHOW_VIGNETTE");
    resetTimer();
}

// A returning player gets 0, so the first tick takes the timer below zero and spawns the prompt. A
// first-time player waits kIntroVideoTime (33.9 s) of ticks.
void IntroEnder::resetTimer() { timer_ = firstLevelFinished() ? 0.0f : IntroRunner::kIntroVideoTime; }

void IntroEnder::tick(float dt) {
    // Once the timer is negative it stays negative, so spawnMenu and HIDE_VIGNETTE fire from here
    // only once: 0 minus a 0.016 s tick gives -0.016, which fires them.
    if (timer_ >= 0) {
        timer_ -= dt;
        if (timer_ < 0) {
            spawnMenu();
            EventSystem::fire("HIDE_VIGNETTE");
        }
    }
    if (label_) {
        animTimer_ += dt;
        // Pulses between 0.54 and 0.66, that is (1 ± 0.1) × 0.6, with one cycle about every 0.9 s
        // (2π / 7).
        label_->setScale((1 + 0.1 * std::sin(7 * animTimer_)) * 0.6);
        placeLabel();
    }
}

void IntroEnder::placeLabel() {
    if (!label_ || !label_->parent()) return;
    // On the stage's ground, between its left wall and the spiked pit, wherever the window's shape
    // puts the stage; without a world, where the prompt stands on the reference screen.
    GameRunner* world = GameRunner::instance();
    CCNode* stage = world ? world->beforeZentLayer() : nullptr;
    if (stage && stage->parent()) {
        // kPromptStagePos is in the stage node's own space; it goes out to world space and then
        // into the label parent's space.
        const CCPoint inScene = stage->convertToWorldSpace(CCPoint(kPromptStagePos.x, kPromptStagePos.y));
        label_->setPosition(label_->parent()->convertToNodeSpace(inScene));
    } else {
        label_->setPosition(Defaults::screenPosFromIpadCoords(CCPoint(512, 50)));
    }
}

void IntroEnder::spawnMenu() {
    if (menuSpawned_) return;
    menuSpawned_ = true;
    label_ = tutorialnodes::makeText("Tap to Start", "existence_54_b1.fnt", 44);
    label_->setAnchorPoint(CCPoint(0.5, 0.5));
    label_->setScale(0.6);
    // The intro's own scene: the world can take its first steps a frame before that scene is on stage.
    CCNode* scene = CCDirector::sharedDirector()->runningScene();
    if (GameSimulationLayer* layer = GameSimulationLayer::instance()) {
        scene = layer;
        while (scene->parent()) scene = scene->parent();
    }
    if (scene) scene->addChild(label_.get(), 999);
    placeLabel();
}

void IntroEnder::onTap() {
    if (!menuSpawned_) {
        spawnMenu();
        // -1 stops tick from counting down and firing spawnMenu and HIDE_VIGNETTE a second time.
        timer_ = -1;
        EventSystem::fire("HIDE_VIGNETTE");
        return;
    }
    nextLevelPressed();
}

void IntroEnder::nextLevelPressed() {
    // Taps during the fade would start the next level again; only the first tap gets through.
    if (buttonPressed_) return;
    buttonPressed_ = true;
    ScreenShotLayer::setCapturing(false);
    if (GameCenterWrapper* gc = GameCenterWrapper::instance()) gc->showLoginDialogIfNecessary();
    // The lambda holds this reference, so the ender stays alive until the fade's callback runs.
    RefPtr<IntroEnder> keep(this);
    FadeController* fade = FadeController::instance();
    if (!fade) {
        playNextLevel();
        return;
    }
    fade->fadeOutSelData([keep] { keep->playNextLevel(); });
}

void IntroEnder::playNextLevel() {
    AudioEngine::instance()->music().stop();
    // For a returning player this shows the world map, plus the default song when both the DJ and
    // the stats exist. Everyone else goes to the first level.
    if (firstLevelFinished()) {
        GameSimulationLayer::showWorldMap();
        if (ZentDJ* dj = ZentDJ::instance())
            if (SavedStats* stats = SavedStats::instance()) dj->startPlaying(stats->defaultSong());
        return;
    }
    GameSimulationLayer::startLevel(LevelOrder2::firstLevel(), true, ReplaySettings::replaySettingsForGame().get());
}

// ---- IntroRunner ----

IntroRunner::IntroRunner() {
    zentRLayer_ = ZentReplayLayer::instance();
    struct Anim {
        RefPtr<SkeletonAnimation>* node;
        const char* name;
    };
    for (const Anim& a : {Anim{&bunnyTron_, "zavovidiz_robo_alkuvideo"}, Anim{&electricity_, "sahkoa_O"},
                          Anim{&explosion_, "alkuvideo_rajahdys"}}) {
        RefPtr<SkeletonAnimation> s = SkeletonAnimation::skeletonWithFile(std::string(a.name) + ".json", std::string(a.name) + ".atlas", 1);
        // A missing animation is only logged. The node is still made and placed, and tick starts
        // its animation only when isLoaded holds.
        if (!s->isLoaded()) zlog::warn("intro: skeletal animation \"{}\" is not in the bundle", a.name);
        s->setTimeScale(1);
        s->setPosition(CCPoint(centerOffset(), 0));
        s->setVisible(false);
        SpineEventCallback2::listenToEventsOf(s.get());
        *a.node = s;
    }
    if (GameRunner* world = GameRunner::instance()) {
        if (CCNode* behind = world->behindZentLayer()) behind->addChild(bunnyTron_.get());
        if (CCNode* before = world->beforeZentLayer()) {
            before->addChild(electricity_.get());
            before->addChild(explosion_.get());
        }
    }
    AudioEngine::instance()->music().setVolume(1.0f);
    // Effect sounds stay muted until kEffectsMuteTime (0.5 s) after the start wait ends, or until
    // the destructor runs.
    ZetSoundSource::setMasterEffectsVol(0);
    SavedZentState::setTime(kReplayStartTime);
    // The last runner built becomes instance(); the destructor clears it only while it still
    // points here.
    current() = this;
}

IntroRunner::~IntroRunner() {
    if (current() == this) current() = nullptr;
    // Left before the effects came back (a quick tap through the prompt): the next scene's sounds
    // must not stay muted.
    if (effectsMuteTimer_ >= 0) ZetSoundSource::setMasterEffectsVol(1.0f);
}

void IntroRunner::setAnimationsVisible(bool on) {
    for (SkeletonAnimation* s : {bunnyTron_.get(), electricity_.get(), explosion_.get()})
        if (s) s->setVisible(on);
}

void IntroRunner::coverWindowWithStage() {
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    GameRunner* world = GameRunner::instance();
    CCNode* scroller = layer ? layer->parallaxScroller() : nullptr;
    CCNode* scene = scroller ? scroller->parent() : nullptr;
    if (!scene || !world || !world->levelLoader()) return;
    // The stage is the level's own boundary (the camera's limits grow to the window when it is wider).
    const CCRect stage = world->levelLoader()->worldBoundary();
    const CCSize win = CCDirector::sharedDirector()->winSize();
    // Empty sizes would divide by zero below, and NaN sizes fail these tests too.
    if (!(stage.size.width > 0 && stage.size.height > 0 && win.width > 0 && win.height > 0)) return;
    // Never below 1, so the scene only grows. A 1024×768 stage in a 2048×1152 window gives max(1,
    // 2, 1.5) = 2.
    const double s = std::max({1.0, win.width / stage.size.width, win.height / stage.size.height});
    // The stage's edges where the camera puts them, before the scaling.
    const CCPoint o = scroller->position();
    // Along one axis: the shift that scales about `about`, held where the scaled stage [lo, hi]
    // still reaches over both ends of [0, size].
    auto axis = [s](double about, double lo, double hi, double size) {
        // The max keeps the scaled far edge at or past size, and the min keeps the near edge at or
        // before 0. Width 2048, s = 2, stage 0..1024, about 1024: max(-1024, 2048 - 2048) = 0,
        // then min(0, 0) = 0, so the doubled stage spans exactly 0..2048.
        return std::min(std::max(about * (1 - s), size - s * hi), -s * lo);
    };
    // With a zero anchor, a scene point x lands at s·x + position, the form that axis assumes.
    scene->setAnchorPoint(CCPointZero);
    scene->setScale(float(s));
    // Scaling is about the window's middle horizontally and its bottom edge vertically.
    scene->setPosition(CCPoint(axis(win.width / 2, o.x + stage.minX(), o.x + stage.maxX(), win.width),
                               axis(0, o.y + stage.minY(), o.y + stage.maxY(), win.height)));
}

void IntroRunner::tick(float dt) {
    coverWindowWithStage();
    // During the start wait nothing else moves: no run time, sounds or replay frames.
    if (introStartWaitTime_ >= 0) {
        introStartWaitTime_ -= dt;
        return;
    }
    currentRunTime_ += dt;
    if (musicStartTime_ >= 0) {
        musicStartTime_ -= dt;
        if (musicStartTime_ < 0) AudioEngine::instance()->music().play(kMusic, false);
    }
    if (effectsMuteTimer_ >= 0) {
        effectsMuteTimer_ -= dt;
        if (effectsMuteTimer_ < 0) ZetSoundSource::setMasterEffectsVol(1.0f);
    }
    // The animations are shown again on every tick once started. The hide at kIntroVideoTime comes
    // later in the same tick, so from 33.9 s they end up hidden.
    if (btStarted_) setAnimationsVisible(true);
    if (zentRLayer_) zentRLayer_->setReplayDrawingEnabled(true);
    // Both flags latch. The replay is frozen from 13.03 s to 28.63 s of run time and advances on
    // every other tick after the wait.
    if (currentRunTime_ >= kZentPauseTime) zentPaused_ = true;
    if (currentRunTime_ >= kZentUnpauseTime) zentUnpaused_ = true;
    if (currentRunTime_ >= kBtStartTime && !btStarted_) {
        btStarted_ = true;
        struct Start {
            SkeletonAnimation* node;
            const char* animation;
        };
        for (const Start& s : {Start{bunnyTron_.get(), "robolento"}, Start{electricity_.get(), "animation"},
                               Start{explosion_.get(), "rajahdys"}})
            if (s.node && s.node->isLoaded()) s.node->setAnimationForTrack(0, s.animation, false);
    }
    if (currentRunTime_ >= kIntroVideoTime) setAnimationsVisible(false);
    if (!zentPaused_ || zentUnpaused_) SavedZentState::nextFrame();
}
