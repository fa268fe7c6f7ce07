#pragma once
// A level's goal set (bronze, silver and gold goals, or one boss-fight time) and the single goals,
// as far as the level loader makes them. The least the loader and the world need: the goals
// subsystem judges them.
#include <string>
#include <vector>

#include "enemies/GoalSettings.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class SingleGoal : public Ref {
public:
    // Colour of the goal in its set: 0 bronze, 1 silver, 2 gold.
    int goalColor() const { return goalColor_; }
    void setGoalColor(int c) { goalColor_ = c; }
    // The level's stars, handed on by the goal set.
    virtual void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) { stars_ = stars; }
    const std::vector<RefPtr<PhysConstruct>>& stars() const { return stars_; }

private:
    int goalColor_ = 0;
    std::vector<RefPtr<PhysConstruct>> stars_;
};

// Reach the goal bunny (or, with initSecret, the secret goal bunny).
class BunnyGoal : public SingleGoal {
public:
    static RefPtr<BunnyGoal> initSecret() {
        auto g = makeRef<BunnyGoal>();
        g->secret_ = true;
        return g;
    }
    bool secret() const { return secret_; }

private:
    bool secret_ = false;
};

// Finish within a time.
class TimeGoal : public SingleGoal {
public:
    static RefPtr<TimeGoal> initWithTargetTime(float time) {
        auto g = makeRef<TimeGoal>();
        g->targetTime_ = time;
        return g;
    }
    float targetTime() const { return targetTime_; }

protected:
    float targetTime_ = 0;
};

// Survive for a time.
class SurviveTimeGoal : public TimeGoal {
public:
    static RefPtr<SurviveTimeGoal> initWithTargetTime(float time) {
        auto g = makeRef<SurviveTimeGoal>();
        g->targetTime_ = time;
        return g;
    }
};

// Collect the level's stars.
class StarGoal : public SingleGoal {};

// Collect a number of star parts.
class StarPartGoal : public SingleGoal {
public:
    static RefPtr<StarPartGoal> initWithTargetStarCount(int count) {
        auto g = makeRef<StarPartGoal>();
        g->targetCount_ = count;
        return g;
    }
    int targetStarCount() const { return targetCount_; }

protected:
    int targetCount_ = 0;
};

// Collect a number of birds.
class BirdGoal : public StarPartGoal {
public:
    static RefPtr<BirdGoal> initWithTargetStarCount(int count) {
        auto g = makeRef<BirdGoal>();
        g->targetCount_ = count;
        return g;
    }
};

class GoalSettingsBase : public GoalSettings {
public:
    static RefPtr<GoalSettingsBase> initWithBronzeGoal(RefPtr<SingleGoal> bronze, RefPtr<SingleGoal> silver,
                                                       RefPtr<SingleGoal> gold) {
        auto s = makeRef<GoalSettingsBase>();
        s->bronze_ = std::move(bronze);
        s->silver_ = std::move(silver);
        s->gold_ = std::move(gold);
        int color = 0;
        for (SingleGoal* g : {s->bronze_.get(), s->silver_.get(), s->gold_.get()}) {
            if (g) g->setGoalColor(color);
            ++color;
        }
        return s;
    }
    static RefPtr<GoalSettingsBase> initWithSileverGoal(RefPtr<SingleGoal> silver) {
        return initWithBronzeGoal(makeRef<BunnyGoal>(), BunnyGoal::initSecret(), std::move(silver));
    }
    static RefPtr<GoalSettingsBase> initWithSileverGoal(RefPtr<SingleGoal> silver, RefPtr<SingleGoal> gold) {
        return initWithBronzeGoal(makeRef<BunnyGoal>(), std::move(silver), std::move(gold));
    }
    static RefPtr<GoalSettingsBase> initBossFightWithTime(float time) {
        auto s = makeRef<GoalSettingsBase>();
        s->bossFight_ = true;
        s->bossFightTime_ = time;
        return s;
    }

    void levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) {
        for (SingleGoal* g : {bronze_.get(), silver_.get(), gold_.get()})
            if (g) g->levelInitedWithStars(stars);
    }

    // ---- GoalSettings ----
    void onLevelFinished(const std::string&, double, bool) override { runFinished_ = true; }
    bool runFinished() override { return runFinished_; }

    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string n) { uniqueName_ = std::move(n); }
    SingleGoal* bronzeGoal() const { return bronze_.get(); }
    SingleGoal* silverGoal() const { return silver_.get(); }
    SingleGoal* goldGoal() const { return gold_.get(); }
    bool isBossFight() const { return bossFight_; }
    float bossFightTime() const { return bossFightTime_; }

private:
    RefPtr<SingleGoal> bronze_, silver_, gold_;
    bool bossFight_ = false;
    float bossFightTime_ = 0;
    bool runFinished_ = false;
    std::string uniqueName_;
};
