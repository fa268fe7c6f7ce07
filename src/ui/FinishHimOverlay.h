#pragma once
// What the player sees the moment a level is finished, before the level-end menu: CONTINUE at the
// lower right, the three-finger RETRY hint (with its key, Escape) at the lower left and, when something was won, a short
// award in the middle of the screen: a highlight, a title (SECRET FOUND, NEW WORLD RECORD, LEVEL
// FINISHED or NEW RECORD) and three stars (skulls in the dark world) that fly out from the centre,
// each filled when its goal is met and bright when it was met in this run, with a matching sound.
//
// Every level scene makes one when it is built; the scene shows it at the finish. The award is
// driven by drawing: one step per drawn frame while the overlay is the current one. CONTINUE opens
// the level-end menu as this overlay's child (a boss fight fades to the world map instead).
//
// The class side also serves the level-failed overlay: how end-of-run nodes fade in and slide away,
// and the label of the three-finger hint, which names the desktop's key too.
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/EventListener.h"
#include "framework/CCLayer.h"
#include "framework/CCMenu.h"
#include "framework/CCSprite.h"
#include "ui/AnimData.h"
#include "ui/CCSpriteWithAnimData.h"
#include "ui/ZentMenuButon.h"

class FinishHimOverlay : public CCLayer, public EventListener {
public:
    // The award's labels by index, and the award sounds.
    enum RecordLabel { kSecretFound = 0, kNewWorldRecord = 1, kLevelFinished = 2, kNewRecord = 3 };
    static constexpr float kFadeTime = 0.235f;
    static constexpr float kInitialWait = 1.2f;
    static constexpr float kFrame = 1.0f / 60;
    // Opacity of an award star whose goal was not won in this run.
    static constexpr int kDimStarOpacity = 102;

    static RefPtr<FinishHimOverlay> node();
    ~FinishHimOverlay() override;

    // Makes this overlay the current one and builds its hints, continue button and award nodes,
    // all hidden until finalizeOverlay.
    bool init() override;
    // Fades the hints and CONTINUE in and chooses the award from the run's results.
    void finalizeOverlay();
    // Advances the award by one drawn frame while this overlay is the current one.
    void draw() override;
    void animateNewRecordSprites();
    // CONTINUE: the level-end menu over this overlay (once), or the world map after a boss fight.
    void continuePressed();
    void doShowMap(Ref* data);
    void notifyEvent(const std::string&, Ref*, const EventPayload&) override {}

    // ---- class operations ----
    static FinishHimOverlay* current();
    // Opacity 0, then a fade in over 0.235 s once the node runs.
    static void fadeIn(CCNode* node);
    static void fadeOut(CCNode* node);
    // Slides the node left by a screen width in 0.235 s.
    static void animate(CCNode* node);
    // Slides the current overlay's hints, CONTINUE and award away when it is shown, then forgets it.
    static void hideOverlay();
    // The key that does on a desktop what three fingers do, as the hints name it.
    static constexpr const char* kThreeFingerKey = "ESC";
    // The label under a three-finger picture: the action ("RETRY", "MENU"; translated in other
    // languages) followed by the key, "RETRY (ESC)".
    static RefPtr<CCNode> threeFingerHintLabel(const std::string& english);

    // The label and sound an award shows for the run's results (world record W, personal record
    // R, first bronze B, first silver through a secret X); -1 and no sound when nothing was won.
    struct Award {
        int label = -1;
        const char* sound = nullptr;
        float initialWait = 0;
    };
    static Award chooseAward(bool worldRecord, bool newRecord, bool firstBronze, bool secretFirstTime);

    // ---- state ----
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    ZentMenuButon* continueButton() const { return continueButton_.get(); }
    CCMenu* menu() const { return menu_.get(); }
    CCNode* continueLabel() const { return continueLabel_.get(); }
    CCNode* retryLabel() const { return retryLabel_.get(); }
    CCSprite* threeFingers() const { return threeFingers_.get(); }
    bool buttonsEnabled() const { return buttonsEnabled_; }
    void setButtonsEnabled(bool on) { buttonsEnabled_ = on; }
    const std::vector<RefPtr<CCNode>>& recordLabelOptions() const { return recordLabelOptions_; }
    const std::vector<RefPtr<CCSpriteWithAnimData>>& bronzeStarOptions() const { return bronzeStarOptions_; }
    const std::vector<RefPtr<CCSpriteWithAnimData>>& silverStarOptions() const { return silverStarOptions_; }
    const std::vector<RefPtr<CCSpriteWithAnimData>>& goldStarOptions() const { return goldStarOptions_; }
    CCSpriteWithAnimData* newRecordBG() const { return newRecordBG_.get(); }
    float initialWaitTimer() const { return initialWaitTimer_; }
    // The award's nodes once chosen: highlight, label, bronze, silver and gold star.
    const std::vector<RefPtr<CCNode>>& recordSprites() const { return recordSprites_; }
    const std::string& soundName() const { return soundName_; }
    float fadeTimer() const { return fadeTimer_; }
    bool wasContinuePressed() const { return continuePressed_; }

    // The animation data of an award node (the three animated classes carry it).
    static AnimData* animDataOf(CCNode* node);

private:
    RefPtr<ZetSoundSource> soundSource_;
    RefPtr<ZentMenuButon> continueButton_;
    RefPtr<CCMenu> menu_;
    RefPtr<CCNode> continueLabel_;
    RefPtr<CCNode> retryLabel_;
    RefPtr<CCSprite> threeFingers_;
    bool buttonsEnabled_ = false;
    std::vector<RefPtr<CCNode>> recordLabelOptions_;
    std::vector<RefPtr<CCSpriteWithAnimData>> bronzeStarOptions_, silverStarOptions_, goldStarOptions_;
    RefPtr<CCSpriteWithAnimData> newRecordBG_;
    float initialWaitTimer_ = 0;
    std::vector<RefPtr<CCNode>> recordSprites_;
    std::string soundName_;
    float fadeTimer_ = 0;
    bool continuePressed_ = false;
};
