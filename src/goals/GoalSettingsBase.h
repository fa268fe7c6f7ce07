#pragma once
// A level's goal set (bronze, silver and gold goals, or one boss-fight time) and the six goal kinds.
// The set is judged once when the level finishes with the creature alive; every goal met is reported
// to the saved progress under its colour (0 bronze, 1 silver, 2 gold).
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "goals/GoalSettings.h"
#include "goals/GoalTime.h"
#include "physics/PhysConstruct.h"
#include "framework/CCNode.h"
#include "platform/Ref.h"
#include "render/AnimatedSprite.h"

class Star;

// Told by a star (or a bird) when the creature reaches it.
class StarReachedDelegate {
public:
    virtual ~StarReachedDelegate() = default;
    virtual void onStarReached(PhysConstruct* star) = 0;
};

class SingleGoal : public Ref {
public:
    virtual void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) { stars_ = stars; }
    virtual void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) = 0;
    // The goal's display node for the level-end menu and the level timer; null when it cannot be made.
    virtual RefPtr<CCNode> representation() = 0;
    virtual void tick(float dt) { (void)dt; }
    int color() const { return color_; }
    void setColor(int c) { color_ = c; }
    int goalColor() const { return color_; }
    void setGoalColor(int c) { color_ = c; }
    // The level's stars as handed on by the goal set.
    const std::vector<RefPtr<PhysConstruct>>& stars() const { return stars_; }
    // This run has met the goal, whether or not the run counts for the saved progress (a replay).
    bool metThisRun() const { return metThisRun_; }

protected:
    // Reports this goal met for the level to the saved progress (when there is one).
    void reportMet(const std::string& levelName, bool secret = false);

private:
    int color_ = 0;
    bool metThisRun_ = false;
    std::vector<RefPtr<PhysConstruct>> stars_;
};

// Reach the goal bunny (or, with initSecret, the secret goal bunny).
class BunnyGoal : public SingleGoal {
public:
    static RefPtr<BunnyGoal> init() { return makeRef<BunnyGoal>(); }
    static RefPtr<BunnyGoal> initSecret() {
        auto g = makeRef<BunnyGoal>();
        g->secretExit_ = true;
        return g;
    }
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
    RefPtr<CCNode> representation() override;
    void tick(float dt) override;
    bool secretExit() const { return secretExit_; }
    void setSecretExit(bool v) { secretExit_ = v; }
    bool secret() const { return secretExit_; }
    AnimatedSprite* animation() const { return animation_.get(); }
    void setAnimation(RefPtr<AnimatedSprite> a);

private:
    bool secretExit_ = false;
    RefPtr<AnimatedSprite> animation_;
};

// Finish within a time (the target rounded to tenths).
class TimeGoal : public SingleGoal {
public:
    static RefPtr<TimeGoal> initWithTargetTime(float seconds) {
        auto g = makeRef<TimeGoal>();
        g->goalTime_ = goaltime::targetHundredths(seconds);
        return g;
    }
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
    RefPtr<CCNode> representation() override;
    // The target in hundredths of a second.
    int32_t goalTime() const { return goalTime_; }
    void setGoalTime(int32_t hundredths) { goalTime_ = hundredths; }
    float targetTime() const { return static_cast<float>(goalTime_) / 100.0f; }

protected:
    int32_t goalTime_ = 0;
};

// Stay alive at least a time (the target rounded to tenths); the exit does not matter.
class SurviveTimeGoal : public TimeGoal {
public:
    static RefPtr<SurviveTimeGoal> initWithTargetTime(float seconds) {
        auto g = makeRef<SurviveTimeGoal>();
        g->goalTime_ = goaltime::targetHundredths(seconds);
        return g;
    }
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
    RefPtr<CCNode> representation() override;
};

// Touch the goal's star: the silver or gold star of the level, or its one star.
class StarGoal : public SingleGoal, public StarReachedDelegate {
public:
    static RefPtr<StarGoal> init() { return makeRef<StarGoal>(); }
    void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) override;
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
    void onStarReached(PhysConstruct* star) override;
    RefPtr<CCNode> representation() override;
    bool starReached() const { return starReached_; }
    void setStarReached(bool v) { starReached_ = v; }
    bool levelFinished() const { return levelFinished_; }
    void setLevelFinished(bool v) { levelFinished_ = v; }
    // The star the goal took; null when the level has none it can take (the goal is then never met).
    Star* star() const { return star_; }

private:
    bool starReached_ = false;
    bool levelFinished_ = false;
    Star* star_ = nullptr;  // held by the world's construct list
};

// Touch a number of star parts (stars of colour 2).
class StarPartGoal : public SingleGoal, public StarReachedDelegate {
public:
    static RefPtr<StarPartGoal> initWithTargetStarCount(int count) {
        auto g = makeRef<StarPartGoal>();
        g->nStars_ = count;
        return g;
    }
    // Registers with every star part (colour 2) of the level.
    void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) override;
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
    void onStarReached(PhysConstruct* star) override;
    RefPtr<CCNode> representation() override;
    int nStars() const { return nStars_; }
    void setNStars(int n) { nStars_ = n; }
    int targetStarCount() const { return nStars_; }
    int nStarPartsReached() const { return nStarPartsReached_; }
    void setNStarPartsReached(int n) { nStarPartsReached_ = n; }

protected:
    int nStars_ = 0;
    int nStarPartsReached_ = 0;
};

// Collect a number of birds; the birds tell the goal themselves. Counts also when the creature dies.
class BirdGoal : public StarPartGoal {
public:
    static RefPtr<BirdGoal> initWithTargetStarCount(int count) {
        auto g = makeRef<BirdGoal>();
        g->nStars_ = count;
        return g;
    }
    void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) override { SingleGoal::levelInitedWithStars(stars); }
    void onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) override;
};

class GoalSettingsBase : public GoalSettings, public Tickable {
public:
    // Gives the goals the colours 0, 1 and 2 and registers the set as a tickable of the current world.
    static RefPtr<GoalSettingsBase> initWithBronzeGoal(RefPtr<SingleGoal> bronze, RefPtr<SingleGoal> silver,
                                                       RefPtr<SingleGoal> gold);
    // A plain bunny goal as bronze, the secret bunny goal as silver, the given goal as gold.
    static RefPtr<GoalSettingsBase> initWithSileverGoal(RefPtr<SingleGoal> gold);
    // A plain bunny goal as bronze.
    static RefPtr<GoalSettingsBase> initWithSileverGoal(RefPtr<SingleGoal> silver, RefPtr<SingleGoal> gold);
    // No goals, only a target time (truncated to hundredths).
    static RefPtr<GoalSettingsBase> initBossFightWithTime(float seconds);

    void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars);
    RefPtr<CCNode> bronzeGoalRepresentation();
    RefPtr<CCNode> silverGoalRepresentation();
    RefPtr<CCNode> goldGoalRepresentation();

    // ---- GoalSettings ----
    // Judged once: a finish with the creature dying leaves the set open for a later finish.
    void onLevelFinished(const std::string& levelName, double time, bool bySecret) override;
    bool runFinished() override { return runFinished_; }
    void setRunFinished(bool v) { runFinished_ = v; }

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }

    // A bitmap-font label of the time ("12.30"), and the star icon.
    static RefPtr<CCNode> timeSpriteForTime(int32_t hundredths);
    static RefPtr<CCNode> iconForStar(bool gold);

    // The finished run's time in hundredths; -100 (-1 s) until an ordinary level finishes.
    int32_t runTime() const { return runTime_; }
    void setRunTime(int32_t hundredths) { runTime_ = hundredths; }
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string n) { uniqueName_ = std::move(n); }
    SingleGoal* bronzeGoal() const { return bronze_.get(); }
    SingleGoal* silverGoal() const { return silver_.get(); }
    SingleGoal* goldGoal() const { return gold_.get(); }
    void setBronzeGoal(RefPtr<SingleGoal> g) { bronze_ = std::move(g); }
    void setSilverGoal(RefPtr<SingleGoal> g) { silver_ = std::move(g); }
    void setGoldGoal(RefPtr<SingleGoal> g) { gold_ = std::move(g); }
    bool isBossFight() const { return bossFight_; }
    // The boss fight's target in hundredths.
    int32_t bossTime() const { return bossTime_; }
    void setBossTime(int32_t hundredths) { bossTime_ = hundredths; }
    float bossFightTime() const { return static_cast<float>(bossTime_) / 100.0f; }

private:
    void registerInWorld();
    RefPtr<CCNode> bossTimeLabel() const;
    RefPtr<SingleGoal> bronze_, silver_, gold_;
    int32_t runTime_ = -100;
    bool runFinished_ = false;
    std::string uniqueName_;
    bool bossFight_ = false;
    int32_t bossTime_ = 0;
};
