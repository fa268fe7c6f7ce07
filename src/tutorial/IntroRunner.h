#pragma once
// The intro film in the level "intro_video". IntroRunner is its timeline: after a one-second wait the
// recorded creature replays from 2.03 s of its recording, the intro music starts, the effect sounds
// come back, the creature freezes while the boss machine flies in with its electricity and an
// explosion (three skeletal animations), then runs on. IntroEnder brings "Tap to Start" (at once for
// a returning player, at the film's end or on the first tap otherwise) and, on the tap after it,
// fades out into the first tutorial level or, once the first level has been finished, the world map.
// Both are tickables of the world and stop while it is paused.
#include <chipmunk/chipmunk.h>

#include <string>

#include "core/Tickable.h"
#include "framework/CCNode.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "platform/Ref.h"

class ZentReplayLayer;

class IntroEnder : public Ref, public Tickable {
public:
    // Where "Tap to Start" stands on the stage (world points): on the ground between the stage's
    // left wall and its spiked pit, clear of the pit at every window shape.
    static constexpr cpVect kPromptStagePos{350, 50};

    IntroEnder();
    void tick(float dt) override;
    // A tap of the intro's controls: the prompt at once while it is not there, then the way out.
    void onTap();
    void spawnMenu();
    void nextLevelPressed();
    void playNextLevel();
    void resetTimer();
    // Puts the prompt on its place of the stage as the camera shows it now.
    void placeLabel();

    float timer() const { return timer_; }
    bool menuSpawned() const { return menuSpawned_; }
    bool buttonPressed() const { return buttonPressed_; }
    CCNode* label() const { return label_.get(); }

private:
    float timer_ = 0;
    bool menuSpawned_ = false;
    float animTimer_ = 0;
    bool buttonPressed_ = false;
    RefPtr<CCNode> label_;
};

class IntroRunner : public Ref, public Tickable {
public:
    static constexpr float kZentPauseTime = 13.03f;
    static constexpr float kBtStartTime = 14.03f;
    static constexpr float kZentUnpauseTime = 28.63f;
    static constexpr float kIntroVideoTime = 33.9f;
    static constexpr float kIntroStartWaitTime = 1.0f;
    static constexpr float kMusicStartTime = 0.2f;
    static constexpr float kEffectsMuteTime = 0.5f;
    // Where the creature replay starts in its recording, seconds.
    static constexpr float kReplayStartTime = 2.03f;
    static constexpr const char* kMusic = "zent_introscreen_gm.mp3";

    IntroRunner();
    ~IntroRunner() override;
    static IntroRunner* instance() { return current(); }
    static void teardownLevel() { current() = nullptr; }
    // The horizontal pixel position of the skeletal animations.
    static float centerOffset() { return 169.6f; }

    // Scales the intro's scene up, about the window's lower middle, just as far as the stage must
    // grow to cover the whole window, and keeps every edge of the stage outside the window: a window
    // wider than the stage (21:9) shows no more than the stage, as 16:9 does. Done each tick, so a
    // window that changes its shape is covered too.
    static void coverWindowWithStage();

    void setEnder(IntroEnder* ender) { ender_ = ender; }
    IntroEnder* ender() const { return ender_.get(); }
    void tick(float dt) override;

    float currentRunTime() const { return currentRunTime_; }
    bool zentPaused() const { return zentPaused_; }
    bool zentUnpaused() const { return zentUnpaused_; }
    bool btStarted() const { return btStarted_; }
    bool musicStarted() const { return musicStartTime_ < 0; }
    SkeletonAnimation* bunnyTron() const { return bunnyTron_.get(); }
    SkeletonAnimation* electricity() const { return electricity_.get(); }
    SkeletonAnimation* explosion() const { return explosion_.get(); }

private:
    static IntroRunner*& current() {
        static IntroRunner* c = nullptr;
        return c;
    }
    void setAnimationsVisible(bool on);

    bool zentPaused_ = false, btStarted_ = false, zentUnpaused_ = false;
    RefPtr<SkeletonAnimation> bunnyTron_, electricity_, explosion_;
    float currentRunTime_ = 0;
    float introStartWaitTime_ = kIntroStartWaitTime, musicStartTime_ = kMusicStartTime, effectsMuteTimer_ = kEffectsMuteTime;
    RefPtr<ZentReplayLayer> zentRLayer_;
    // The ender is the world's tickable; the runner only points at it.
    WeakRef<IntroEnder> ender_;
};
