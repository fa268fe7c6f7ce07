/*
 * Implements the goal kinds and the goal set that judges them. initWithBronzeGoal gives the goals
 * colours 0, 1 and 2 by slot and registers the set with the world, so tick reaches each goal (the
 * bunny animation). levelInitedWithStars hands the level's stars to every goal, and the star goals
 * register with matching stars to hear when they are touched. When the level ends, the world calls
 * the set's onLevelFinished, which works out whether the creature is alive and passes the finish
 * to each goal. A goal that is met calls reportMet, which marks it and records it in SavedStats
 * under its colour. The representation methods build the display nodes, and a boss fight shows its
 * single time label in all three slots.
 */
#include "goals/GoalSettingsBase.h"

#include <cstdio>

#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "goals/Star.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCSprite.h"
#include "level/LevelOrder2.h"
#include "render/AnimatedSprite.h"
#include "ui/LevelEndMenu2.h"
#include "progress/SavedStats.h"

namespace {

// The bitmap font shared by every goal label made here.
const char* const kGoalFont = "existence_18_b1.fnt";

bool inDarkWorld() {
    LevelOrder2* order = LevelOrder2::instance();
    // With no level order, the level counts as outside the dark world.
    return order && order->inDarkWorld;
}

// Returns null when the font cannot be read. Otherwise the label is drawn at half scale, and its
// anchor changes only when setAnchor is true.
RefPtr<CCNode> smallLabel(const std::string& text, CCPoint anchor, bool setAnchor) {
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(text, kGoalFont);
    if (!label) return nullptr;
    if (setAnchor) label->setAnchorPoint(anchor);
    label->setScale(0.5);
    return label;
}

}  // namespace

// ---- SingleGoal ----

void SingleGoal::reportMet(const std::string& levelName, bool secret) {
    metThisRun_ = true;
    if (SavedStats* stats = SavedStats::instance()) stats->noteGoalMet(levelName, color_, secret);
}

// ---- BunnyGoal ----

void BunnyGoal::onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) {
    // A dead creature meets no bunny goal, and its time is not recorded.
    if (!zentAlive) return;
    bool dark = inDarkWorld();
    // For example, a plain exit with the secret goal gives bySecret false and secretExit_ true, so
    // it enters here and reports nothing. In the dark world either exit meets either bunny goal.
    if (!dark && (bySecret || secretExit_)) {
        // Outside the dark world the secret exit meets only the secret goal, and the plain exit only the plain one.
        if (bySecret && secretExit_) reportMet(levelName, true);
        return;
    }
    if (SavedStats* stats = SavedStats::instance()) {
        // goldTime stays 0 when the gold goal is not a TimeGoal. A SurviveTimeGoal is a TimeGoal,
        // so it also supplies its target here.
        double goldTime = 0;
        GameRunner* world = GameRunner::instance();
        auto* goals = world ? dynamic_cast<GoalSettingsBase*>(world->currentGoal()) : nullptr;
        if (goals)
            if (auto* timed = dynamic_cast<TimeGoal*>(goals->goldGoal())) goldTime = timed->goalTime() / 100.0;
        stats->notifyNewLevelTime(time, levelName, goldTime);
    }
    reportMet(levelName);
}

RefPtr<CCNode> BunnyGoal::representation() {
    // Frame numbers have three digits ("_000"), starting at 0.
    bool dummy = secretExit_ || inDarkWorld();
    RefPtr<AnimatedSprite> anim =
        dummy ? AnimatedSprite::animatedSprite("dummybunny_mini", "zavovidiz_dummy-reunalla-wiggle_", 1.2f, 0, 3)
              : AnimatedSprite::animatedSprite("whitebunny_mini", "r_SPINE_vurod2-perusheilu_", 1.0f, 0, 3);
    if (anim) {
        anim->start();
        anim->setAnchorPoint(ccp(0.5, 0));
    }
    // Kept so that tick can advance it. Null is stored when the sprite could not be made.
    animation_ = anim;
    return anim;
}

void BunnyGoal::tick(float dt) {
    if (animation_) animation_->tick(dt);
}

void BunnyGoal::setAnimation(RefPtr<AnimatedSprite> a) { animation_ = std::move(a); }

// ---- TimeGoal and SurviveTimeGoal ----

void TimeGoal::onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool bySecret) {
    if (!zentAlive) return;
    // Outside the dark world a secret exit never meets a time goal.
    if (bySecret && !inDarkWorld()) return;
    // The run time is truncated, so 45.509 s gives 4550, which meets a 45.5 s target (4550).
    if (goaltime::runHundredths(time) <= goalTime_) reportMet(levelName);
}

RefPtr<CCNode> TimeGoal::representation() { return GoalSettingsBase::timeSpriteForTime(goalTime_); }

void SurviveTimeGoal::onLevelFinished(const std::string& levelName, double time, bool zentAlive, bool) {
    // Only a time at or above the target counts. The exit plays no part.
    if (zentAlive && goaltime::runHundredths(time) >= goalTime_) reportMet(levelName);
}

RefPtr<CCNode> SurviveTimeGoal::representation() { return smallLabel(goaltime::text(goalTime_), {}, false); }

// ---- StarGoal ----

void StarGoal::levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) {
    SingleGoal::levelInitedWithStars(stars);
    // Maps goal colour to star colour: silver goal (1) takes kSilverStar (0), gold goal (2) takes
    // kGoldStar (1), and the bronze goal takes kPlainStar (4).
    int wanted = color() == 1 ? 0 : color() == 2 ? 1 : 4;
    // Cleared first so a repeated init with new stars keeps no star from before.
    star_ = nullptr;
    for (const RefPtr<PhysConstruct>& c : stars) {
        auto* s = dynamic_cast<Star*>(c.get());
        if (s && s->color() == wanted) {
            star_ = s;
            break;
        }
    }
    if (!star_ && stars.size() == 1) star_ = dynamic_cast<Star*>(stars[0].get());
    if (star_) {
        star_->setColor(wanted);
        star_->addDelegate(this);
    }
}

void StarGoal::onLevelFinished(const std::string& levelName, double, bool zentAlive, bool) {
    if (!zentAlive) return;
    levelFinished_ = true;
    // If the star was touched before the finish, the goal is met now. A later touch is handled in
    // onStarReached.
    if (starReached_) reportMet(levelName);
}

void StarGoal::onStarReached(PhysConstruct*) {
    starReached_ = true;
    // A star touched after the finish still counts until the level-end menu shows.
    if (levelFinished_ && !LevelEndMenu2::isShowing()) {
        GameRunner* world = GameRunner::instance();
        // Without a world the goal is reported under an empty level name.
        reportMet(world ? world->currentLevelName() : std::string());
    }
}

// iconForStar gives the same picture for silver and gold.
RefPtr<CCNode> StarGoal::representation() { return GoalSettingsBase::iconForStar(color() == 2); }

// ---- StarPartGoal and BirdGoal ----

void StarPartGoal::onLevelFinished(const std::string& levelName, double, bool zentAlive, bool) {
    // A target of 0 is met by any finish with the creature alive.
    if (zentAlive && nStarPartsReached_ >= nStars_) reportMet(levelName);
}

void StarPartGoal::levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) {
    SingleGoal::levelInitedWithStars(stars);
    for (const RefPtr<PhysConstruct>& c : stars)
        if (auto* s = dynamic_cast<Star*>(c.get()); s && s->color() == Star::kStarPart) s->addDelegate(this);
}

// Each call counts one part. The star that sent it is not checked.
void StarPartGoal::onStarReached(PhysConstruct*) { ++nStarPartsReached_; }

RefPtr<CCNode> StarPartGoal::representation() {
    char text[24];
    // For example, a target of 3 shows "3*".
    std::snprintf(text, sizeof text, "%i*", nStars_);
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(text, kGoalFont);
    return label;
}

void BirdGoal::onLevelFinished(const std::string& levelName, double, bool, bool) {
    // The creature's state is not checked, so a dying finish still counts.
    if (nStarPartsReached_ >= nStars_) reportMet(levelName);
}

// ---- GoalSettingsBase ----

RefPtr<GoalSettingsBase> GoalSettingsBase::initWithBronzeGoal(RefPtr<SingleGoal> bronze, RefPtr<SingleGoal> silver,
                                                              RefPtr<SingleGoal> gold) {
    auto s = makeRef<GoalSettingsBase>();
    s->bronze_ = std::move(bronze);
    s->silver_ = std::move(silver);
    s->gold_ = std::move(gold);
    int color = 0;
    // The colour follows the slot even when a slot is empty. With no silver goal, gold still gets
    // 2.
    for (SingleGoal* g : {s->bronze_.get(), s->silver_.get(), s->gold_.get()}) {
        if (g) g->setColor(color);
        ++color;
    }
    s->registerInWorld();
    return s;
}

RefPtr<GoalSettingsBase> GoalSettingsBase::initWithSileverGoal(RefPtr<SingleGoal> gold) {
    return initWithBronzeGoal(BunnyGoal::init(), BunnyGoal::initSecret(), std::move(gold));
}

RefPtr<GoalSettingsBase> GoalSettingsBase::initWithSileverGoal(RefPtr<SingleGoal> silver, RefPtr<SingleGoal> gold) {
    return initWithBronzeGoal(BunnyGoal::init(), std::move(silver), std::move(gold));
}

RefPtr<GoalSettingsBase> GoalSettingsBase::initBossFightWithTime(float seconds) {
    auto s = makeRef<GoalSettingsBase>();
    s->bossFight_ = true;
    // Negative and NaN times become 0. For example, 90.456 s gives 9045.
    s->bossTime_ = std::max(0, goaltime::runHundredths(seconds));
    s->registerInWorld();
    return s;
}

void GoalSettingsBase::registerInWorld() {
    // With no world the set is not ticked at all.
    if (GameRunner* world = GameRunner::instance()) world->addTickable(TickableHandle(this));
}

void GoalSettingsBase::levelInitedWithStars(const std::vector<RefPtr<PhysConstruct>>& stars) {
    for (SingleGoal* g : {bronze_.get(), silver_.get(), gold_.get()})
        if (g) g->levelInitedWithStars(stars);
}

void GoalSettingsBase::onLevelFinished(const std::string& levelName, double time, bool bySecret) {
    // Once a finish has been judged with the creature alive, every later call is ignored.
    if (runFinished_) return;
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // No world or no creature counts as alive.
    bool alive = !(zent && zent->isDying());
    runFinished_ = alive;
    if (bossFight_) {
        if (alive)
            if (SavedStats* stats = SavedStats::instance()) stats->noteGoalMet(levelName, 0, false);
        return;
    }
    // Recorded even when the creature is dying, so a dying finish overwrites it.
    runTime_ = goaltime::runHundredths(time);
    for (SingleGoal* g : {bronze_.get(), silver_.get(), gold_.get()})
        if (g) g->onLevelFinished(levelName, time, alive, bySecret);
}

void GoalSettingsBase::tick(float dt) {
    // The set ticks in paused mode too, so the bunny animation keeps moving while paused.
    for (SingleGoal* g : {bronze_.get(), silver_.get(), gold_.get()})
        if (g) g->tick(dt);
}

RefPtr<CCNode> GoalSettingsBase::bossTimeLabel() const {
    // A bottom-centre anchored, half-scale label. For example, 9045 reads "90.45".
    return smallLabel(goaltime::text(bossTime_), ccp(0.5, 0), true);
}

RefPtr<CCNode> GoalSettingsBase::bronzeGoalRepresentation() {
    // In a boss fight all three slots get their own copy of the same time label.
    if (bossFight_) return bossTimeLabel();
    return bronze_ ? bronze_->representation() : nullptr;
}

RefPtr<CCNode> GoalSettingsBase::silverGoalRepresentation() {
    if (bossFight_) return bossTimeLabel();
    return silver_ ? silver_->representation() : nullptr;
}

RefPtr<CCNode> GoalSettingsBase::goldGoalRepresentation() {
    if (bossFight_) return bossTimeLabel();
    return gold_ ? gold_->representation() : nullptr;
}

RefPtr<CCNode> GoalSettingsBase::timeSpriteForTime(int32_t hundredths) {
    // Full scale, unlike the half-scale labels that smallLabel makes.
    return CCLabelBMFont::labelWithString(goaltime::text(hundredths), kGoalFont);
}

RefPtr<CCNode> GoalSettingsBase::iconForStar(bool) { return CCSprite::spriteWithFile("pikkutahti1.png"); }
