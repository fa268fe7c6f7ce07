/*
 * Drives the level's time display. init builds the label, the record badges and either three goal
 * stars or a boss-fight hourglass, then registers for the three timer events. Each tick updates
 * the shown time and fades stars as goals fall out of reach. Everything the timer learns about the
 * running level goes through the protected virtual queries at the end, each of which gives a
 * harmless answer when the world, level order, goal set or stats are missing. The failed flags are
 * only ever set to true here, so a failed star stays failed.
 */
#include "ui/LevelTimer.h"

#include <algorithm>

#include "app/Defaults.h"
#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "creature/Zent2.h"
#include "goals/GoalSettingsBase.h"
#include "framework/CCTexture2D.h"
#include "level/LevelOrder2.h"
#include "ui/CCLabelTTFWithAnimData.h"
#include "progress/SavedStats.h"

namespace {

// The timer made most recently; init sets it.
LevelTimer* gCurrentTimer = nullptr;

constexpr float kStarFadeTime = 0.3f;

CCPoint onScreen(double x, double y) { return Defaults::screenPositionFromIPhoneCoords(ccp(x, y)); }

// A record badge: the English picture, or the translated text in other languages.
RefPtr<CCNode> badge(const char* englishImage) {
    Localisations* texts = Localisations::instance();
    // Falls back to the English picture when no Localisations instance exists.
    if (texts && !texts->inEnglish()) return CCLabelTTFWithAnimData::translated("new record", 14);
    return CCSprite::spriteWithFile(englishImage);
}

void fadeOutStar(StarSprite* star) {
    // Tolerates null, since a boss-fight timer has no stars.
    if (star) star->fadeOut(0, kStarFadeTime);
}

}  // namespace

RefPtr<LevelTimer> LevelTimer::node() {
    auto timer = makeRef<LevelTimer>();
    timer->init();
    return timer;
}

LevelTimer::~LevelTimer() {
    // Clears the global only while it still refers to this timer, so destroying an older timer
    // after a newer one was made leaves the newer one current.
    if (gCurrentTimer == this) gCurrentTimer = nullptr;
}

LevelTimer* LevelTimer::instance() { return gCurrentTimer; }

bool LevelTimer::init() {
    if (!CCLayer::init()) return false;
    // The sprites made below load as RGBA8888. The previous default is put back at the end of init
    // so later texture loads are unaffected.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);

    bgSprite_ = CCSprite::spriteWithFile("nurkka_aika_korostus.png");
    if (bgSprite_) {
        bgSprite_->setPosition(onScreen(452, 295));
        bgSprite_->setAnchorPoint(ccp(0.5, 0.5));
        bgSprite_->setOpacity(127);
    }
    gCurrentTimer = this;
    timeScore_ = ZentTimeScore::zeroTime();

    bossFightMode_ = levelIsBossFight();
    if (bossFightMode_) {
        GoalSettingsBase* goalSet = goals();
        // A missing goal set gives a boss countdown that starts at zero.
        timeScore_ = ZentTimeScore::initWithNumber(goalSet ? goalSet->bossTime() : 0);
        timeFromStart_ = timeScore_.timeAsFloat();
        hourglass_ = AnimatedHourglass::init(timeFromStart_);
    }
    // Vertical shift applied to every element below. For example, the time label sits at iPhone y
    // 287 in a boss fight and at 290.5 otherwise.
    const double a = bossFightMode_ ? -8 : -4.5;

    time_ = CCLabelBMFont::labelWithString(timeScore_.formatTime(), "existence_20_b1.fnt");
    if (time_) {
        time_->setAnchorPoint(ccp(0.5, 0.5));
        time_->setPosition(onScreen(455, 295 + a));
    }

    newRecordSprite_ = badge("new_r_pieni.png");
    newWorldRecordSprite_ = badge("new_wr_pieni.png");
    // Both badges share one spot. They are only added as children when the level finishes, and
    // then at most one of them.
    for (CCNode* b : {newRecordSprite_.get(), newWorldRecordSprite_.get()}) {
        if (!b) continue;
        b->setAnchorPoint(ccp(0.5, 0.5));
        b->setPosition(onScreen(455, 289 + a));
    }

    if (bgSprite_) addChild(bgSprite_.get());
    if (time_) addChild(time_.get());
    if (bossFightMode_) {
        if (hourglass_) {
            hourglass_->setPosition(onScreen(453.5, 308.5 + a));
            addChild(hourglass_.get());
        }
    } else {
        const bool dark = levelInDarkWorld();
        bronzeStar_ = StarSprite::initFilled(true, 1.0f, 0, dark);
        silverStar_ = StarSprite::initFilled(true, 1.0f, 0, dark);
        goldStar_ = StarSprite::initFilled(true, 1.0f, 0, dark);
        // In the dark world the outer stars sit 2 points further out (444 and 466 instead of 446
        // and 464).
        bronzeStar_->setPosition(onScreen(dark ? 444 : 446, 307 + a));
        silverStar_->setPosition(onScreen(455, 309 + a));
        goldStar_->setPosition(onScreen(dark ? 466 : 464, 307 + a));
        for (StarSprite* star : {bronzeStar_.get(), silverStar_.get(), goldStar_.get()}) {
            star->hideOutline(true);
            addChild(star);
        }
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);

    EventSystem::listen(this, "PAUSE_TIMER");
    EventSystem::listen(this, "UNPAUSE_TIMER");
    EventSystem::listen(this, "HIDE_TIME");
    return true;
}

void LevelTimer::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // The checks are independent. HIDE_TIME only hides the layer, and the clock and the star
    // checks keep running.
    if (eventName == "PAUSE_TIMER") paused_ = true;
    if (eventName == "UNPAUSE_TIMER") paused_ = false;
    if (eventName == "HIDE_TIME") setVisible(false);
}

void LevelTimer::updateText(const std::string& text) {
    if (!time_) return;
    time_->setString(text);
    // For example, a 5-character text gets a width of 55 whatever glyphs it has.
    time_->setContentSize(CCSize(11.0 * static_cast<double>(text.size()), time_->contentSize().height));
}

void LevelTimer::tick(float dt) {
    // Once the finish has been handled, the display freezes for good.
    if (levelFinishNoticed_) return;
    if (bossFightMode_) {
        // The boss path never reaches the finish handling or the star checks below.
        tickBossFight(dt);
        return;
    }

    // The clock stops at the bronze failure (death), which leaves the time of death shown.
    if (!bronzeFailed_) {
        if (!paused_) {
            timeFromStart_ += dt;
            // The shown score follows the simulation's run time. timeFromStart_ only matters as
            // the fallback when no SimulationTimer exists.
            timeScore_ = ZentTimeScore::initWithFloat(simulationRunTime());
        }
        updateText(timeScore_.formatTime());
    }
    if (levelFinished()) {
        levelFinishNoticed_ = true;
        // The final time comes from the goal set and replaces the last ticked value. On this
        // finishing tick the star checks below still run once.
        if (GoalSettingsBase* goalSet = goals()) timeScore_ = ZentTimeScore::initWithNumber(goalSet->runTime());
        updateText(timeScore_.formatTime());
        // A world record badge wins over a personal record badge, so only one of them is added.
        if (newWorldRecordThisRun()) {
            if (newWorldRecordSprite_) addChild(newWorldRecordSprite_.get());
        } else if (newRecordThisRun()) {
            if (newRecordSprite_) addChild(newRecordSprite_.get());
        }
    }
    // After the secret exit, the stars are left as onSecretGot set them, and death no longer fades
    // them.
    if (secretFound_) return;

    GoalSettingsBase* goalSet = goals();
    const bool haveGoals = goalSet != nullptr;
    if (!goldFailed_) {
        // Checked on each tick until it fails. With no goal set, lostByTime fails it on the first
        // tick.
        goldFailed_ = lostByTime(haveGoals ? goalSet->goldGoal() : nullptr, haveGoals);
        if (goldFailed_) fadeOutStar(goldStar_.get());
    }
    if (!silverFailed_) {
        SingleGoal* silver = haveGoals ? goalSet->silverGoal() : nullptr;
        if (dynamic_cast<BunnyGoal*>(silver))
            silverFailed_ = true;  // the secret exit: only finishing through it brings the star back
        else
            silverFailed_ = lostByTime(silver, haveGoals);
        if (silverFailed_) fadeOutStar(silverStar_.get());
    }
    // Death fails all three goals. Only the stars not already faded are faded, so none fades twice
    // here.
    if (!bronzeFailed_ && creatureDying()) {
        bronzeFailed_ = true;
        fadeOutStar(bronzeStar_.get());
        if (!goldFailed_) fadeOutStar(goldStar_.get());
        if (!silverFailed_) fadeOutStar(silverStar_.get());
        goldFailed_ = true;
        silverFailed_ = true;
    }
}

void LevelTimer::tickBossFight(float dt) {
    // After death the countdown freezes and the hourglass is ticked as paused.
    if (bronzeFailed_) {
        if (hourglass_) hourglass_->tick(dt, true);
        return;
    }
    if (!paused_) {
        // Clamped at zero: with 0.01 s left and a dt of 0.016, the countdown shows 0 rather than a
        // negative time.
        timeFromStart_ = std::max(timeFromStart_ - dt, 0.0f);
        timeScore_ = ZentTimeScore::initWithFloat(timeFromStart_);
    }
    if (hourglass_) hourglass_->tick(dt, paused_);
    updateText(timeScore_.formatTime());
    // Death is noticed only after this tick's update, so the last drawn time includes this step.
    if (creatureDying()) bronzeFailed_ = true;
}

void LevelTimer::onSecretGot() {
    secretFound_ = true;
    if (!goldFailed_) fadeOutStar(goldStar_.get());
    if (!bronzeFailed_) fadeOutStar(bronzeStar_.get());
    // Silver, which a BunnyGoal failed on the first tick, is brought back. The gold and bronze
    // flags stay unset, but tick no longer checks the stars once secretFound_ is set.
    if (silverStar_) silverStar_->fadeIn(0, kStarFadeTime, false, false, 0, false, false);
}

bool LevelTimer::lostByTime(const SingleGoal* goal, bool haveGoals) const {
    // A null goal or a missing goal set counts as lost.
    if (!haveGoals || !goal) return true;
    const auto* timed = dynamic_cast<const TimeGoal*>(goal);
    if (!timed) return false;
    // Lost when the current score is not betterThanOrEqual to the goal time, as ZentTimeScore
    // compares them.
    return !timeScore_.betterThanOrEqual(ZentTimeScore::initWithNumber(timed->goalTime()));
}

// ---- the running level ----

bool LevelTimer::levelIsBossFight() const {
    GameRunner* world = GameRunner::unsafeInstance();
    LevelOrder2* order = LevelOrder2::instance();
    if (world && order && order->isBossFight(world->currentLevelName())) return true;
    // The level's goals also know: a boss fight's goal set has only its survival time.
    GoalSettingsBase* goalSet = goals();
    return goalSet && goalSet->isBossFight();
}

bool LevelTimer::levelInDarkWorld() const {
    LevelOrder2* order = LevelOrder2::instance();
    // False when no level order exists.
    return order && order->inDarkWorld;
}

GoalSettingsBase* LevelTimer::goals() const {
    GameRunner* world = GameRunner::unsafeInstance();
    // Also null when the current goal is not a GoalSettingsBase.
    return world ? dynamic_cast<GoalSettingsBase*>(world->currentGoal()) : nullptr;
}

float LevelTimer::simulationRunTime() const {
    SimulationTimer* timer = SimulationTimer::instance();
    // Falls back to the timer's own summed dt when no SimulationTimer exists.
    return timer ? timer->runTime() : timeFromStart_;
}

bool LevelTimer::creatureDying() const {
    GameRunner* world = GameRunner::unsafeInstance();
    Zent2* zent = world ? world->theZent() : nullptr;
    return zent && zent->isDying();
}

bool LevelTimer::levelFinished() const {
    GameRunner* world = GameRunner::unsafeInstance();
    return world && world->playingFinished();
}

bool LevelTimer::newRecordThisRun() const {
    SavedStats* stats = SavedStats::instance();
    return stats && stats->newRecordThirRun();
}

bool LevelTimer::newWorldRecordThisRun() const {
    SavedStats* stats = SavedStats::instance();
    return stats && stats->newWorldRecordThisRun();
}
