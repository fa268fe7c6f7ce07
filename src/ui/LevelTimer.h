#pragma once
// The level's time display in the upper right corner: the running time of the attempt with three
// goal stars that fade away as the bronze, silver and gold goals become out of reach, a record
// badge when the level is finished with a record, and in boss fights a countdown with a small
// hourglass. Level scripts pause it with "PAUSE_TIMER" / "UNPAUSE_TIMER" and hide it with
// "HIDE_TIME".
#include <optional>
#include <string>

#include "core/EventListener.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "ui/AnimatedHourglass.h"
#include "ui/StarSprite.h"
#include "progress/ZentTimeScore.h"

class GoalSettingsBase;
class SingleGoal;

class LevelTimer : public CCLayer, public EventListener {
public:
    // A timer built for the current level (boss fight or not, light or dark world); it becomes the
    // current instance.
    static RefPtr<LevelTimer> node();
    ~LevelTimer() override;
    bool init() override;

    // The timer of the running level scene; null when there is none.
    static LevelTimer* instance();

    // One step of the level (the world's step time), while the level is neither finished nor paused.
    virtual void tick(float dt);
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // The level was finished through the secret exit: only the silver star stays.
    void onSecretGot();
    // Shows `text`, with the label's width fixed per character so the centred digits do not jitter.
    void updateText(const std::string& text);

    // Seconds counted by this timer (the time left in a boss fight).
    double time() const { return timeFromStart_; }
    const ZentTimeScore& timeScore() const { return timeScore_; }
    CCLabelBMFont* timeLabel() const { return time_.get(); }
    StarSprite* bronzeStar() const { return bronzeStar_.get(); }
    StarSprite* silverStar() const { return silverStar_.get(); }
    StarSprite* goldStar() const { return goldStar_.get(); }
    CCSprite* bgSprite() const { return bgSprite_.get(); }
    AnimatedHourglass* hourglass() const { return hourglass_.get(); }
    CCNode* newRecordSprite() const { return newRecordSprite_.get(); }
    CCNode* newWorldRecordSprite() const { return newWorldRecordSprite_.get(); }
    bool bossFightMode() const { return bossFightMode_; }
    bool paused() const { return paused_; }
    bool goldFailed() const { return goldFailed_; }
    bool silverFailed() const { return silverFailed_; }
    bool bronzeFailed() const { return bronzeFailed_; }
    bool secretFound() const { return secretFound_; }
    bool levelFinishNoticed() const { return levelFinishNoticed_; }

protected:
    // What the timer reads from the running level; tests stand in for the world here.
    virtual bool levelIsBossFight() const;
    virtual bool levelInDarkWorld() const;
    virtual GoalSettingsBase* goals() const;
    virtual float simulationRunTime() const;
    virtual bool creatureDying() const;
    virtual bool levelFinished() const;
    virtual bool newRecordThisRun() const;
    virtual bool newWorldRecordThisRun() const;

private:
    void tickBossFight(float dt);
    // YES when the run can no longer meet the goal in time: no goal set, or a time goal beaten by
    // the shown time. A goal without a time is not lost by time.
    bool lostByTime(const SingleGoal* goal, bool haveGoals) const;

    RefPtr<CCSprite> bgSprite_;
    bool bossFightMode_ = false;
    ZentTimeScore timeScore_ = ZentTimeScore::zeroTime();
    float timeFromStart_ = 0;
    RefPtr<CCNode> newRecordSprite_;
    RefPtr<CCNode> newWorldRecordSprite_;
    RefPtr<AnimatedHourglass> hourglass_;
    bool paused_ = false;
    bool secretFound_ = false;
    bool goldFailed_ = false;
    bool bronzeFailed_ = false;
    bool levelFinishNoticed_ = false;
    bool silverFailed_ = false;
    RefPtr<CCLabelBMFont> time_;
    RefPtr<StarSprite> bronzeStar_;
    RefPtr<StarSprite> silverStar_;
    RefPtr<StarSprite> goldStar_;
};
