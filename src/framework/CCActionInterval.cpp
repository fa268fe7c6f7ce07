/*
 * Implements the composite and property interval actions. A sequence runs two parts back to back
 * by splitting its 0..1 time at the first part's share. A repeat replays one part a whole number
 * of times, and a spawn runs parts side by side, each ending at its own duration. Longer sequences
 * are folded from pairs. The property actions read the node's starting value in startWithTarget
 * and interpolate in update, so they need a started node. Colour and opacity actions only change
 * nodes that implement the RGBA protocol.
 */
#include "framework/CCActionInterval.h"

#include <algorithm>
#include <cmath>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "platform/Log.h"

namespace {

// Lets a part whose end falls on a frame boundary count as reached despite rounding in the float
// sums.
constexpr double kTimeEpsilon = 1e-9;

// Returns null without a warning for a null target, as after stop. Every call on a node lacking
// colour or opacity logs a warning.
CCRGBAProtocol* rgbaOf(CCNode* target) {
    auto* p = dynamic_cast<CCRGBAProtocol*>(target);
    if (!p && target) zlog::warn("colour action on a node without colour or opacity");
    return p;
}

uint8_t lerpByte(uint8_t from, uint8_t to, double t) {
    // Interpolates in double and clamps before truncating, so a back or elastic curve outside 0..1
    // saturates at 0 or 255 instead of wrapping. Example: 0 to 255 at t = 0.5 gives 127.5, stored
    // as 127.
    const double v = from + (static_cast<double>(to) - from) * t;
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

// ---- sequence ----

RefPtr<CCSequence> CCSequence::actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    if (!one || !two) {
        zlog::error("CCSequence: null action");
        return nullptr;
    }
    auto s = makeRef<CCSequence>();
    s->initOneTwo(one, two);
    return s;
}

RefPtr<CCSequence> CCSequence::actionsWithArray(const std::vector<CCFiniteTimeAction*>& list) {
    // Null entries are dropped before the sequence is built.
    std::vector<CCFiniteTimeAction*> actions;
    for (auto* a : list)
        if (a) actions.push_back(a);
    if (actions.empty()) {
        zlog::error("CCSequence: no actions");
        return nullptr;
    }
    if (actions.size() == 1) {
        // A sequence of one: pair it with nothing so that it still is a sequence.
        auto none = makeRef<CCDelayTime>();
        // A zero-length delay adds no time, so the single action keeps its duration.
        none->initWithDuration(0);
        return actionOneTwo(actions[0], none.get());
    }
    RefPtr<CCFiniteTimeAction> prev = actions[0];
    // Folds to the left: [a, b, c] becomes ((a, b), c). The durations add up, and a and b share
    // the first part of the outer sequence.
    for (size_t i = 1; i < actions.size(); ++i) prev = actionOneTwo(prev.get(), actions[i]);
    return RefPtr<CCSequence>(static_cast<CCSequence*>(prev.get()));
}

RefPtr<CCSequence> CCSequence::actions(std::initializer_list<CCFiniteTimeAction*> list) {
    return actionsWithArray(std::vector<CCFiniteTimeAction*>(list));
}

bool CCSequence::initOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    // The total duration is the sum of both parts.
    initWithDuration(one->duration() + two->duration());
    actions_[0] = one;
    actions_[1] = two;
    return true;
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // split_ is the first part's share of the total time. Example: 1 s then 2 s gives 1/3. A zero
    // total gives 0, so every t goes to the second part. last_ = -1 means no part has been started
    // yet.
    split_ = duration_ > 0 ? actions_[0]->duration() / duration_ : 0;
    last_ = -1;
}

void CCSequence::stop() {
    // Stop only the part that is running.
    if (last_ >= 0) actions_[last_]->stop();
    CCActionInterval::stop();
}

void CCSequence::update(double t) {
    int found;
    double newT;
    // Before the split, part 0 runs with t rescaled to its share. From the split on, part 1 runs
    // with t rescaled from the split to 1. Example with split 1/3: t = 0.5 gives part 1 (0.5 -
    // 1/3) / (2/3) = 0.25. A split of 1 holds part 1 at 1.
    if (t + kTimeEpsilon < split_) {
        found = 0;
        newT = split_ > 0 ? t / split_ : 1;
    } else {
        found = 1;
        newT = split_ >= 1 ? 1 : (t - split_) / (1 - split_);
    }
    // Eased time may lie outside 0..1, so the part time is clamped.
    newT = std::clamp(newT, 0.0, 1.0);

    if (found == 1) {
        if (last_ == -1) {
            // The first part was skipped over within one step: run it completely first.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1.0);
            actions_[0]->stop();
        } else if (last_ == 0) {
            // Part 0 was running: it is driven to its end value before the switch, so it never
            // stops partway.
            actions_[0]->update(1.0);
            actions_[0]->stop();
        }
        if (!target_) return;  // the first part stopped this sequence (its target was cleaned up)
    } else if (last_ == 1) {
        // Time went backwards (a reversed or eased sequence): rewind the second part.
        actions_[1]->update(0);
        actions_[1]->stop();
    }
    // An instant part that already ran does not run again.
    if (found == last_ && actions_[found]->isDone() && dynamic_cast<CCActionInstant*>(actions_[found].get())) return;
    // A part is started only when it is entered, so it reads its starting values once.
    if (found != last_) actions_[found]->startWithTarget(target_);
    actions_[found]->update(newT);
    last_ = found;
}

RefPtr<CCFiniteTimeAction> CCSequence::reverse() const {
    // Both parts are reversed and their order swapped. If either part has no reverse, the sequence
    // has none.
    auto r1 = actions_[1]->reverse();
    auto r0 = actions_[0]->reverse();
    if (!r0 || !r1) return nullptr;
    return actionOneTwo(r1.get(), r0.get());
}

// ---- repeat ----

RefPtr<CCRepeat> CCRepeat::actionWithAction(CCFiniteTimeAction* action, unsigned times) {
    if (!action) {
        zlog::error("CCRepeat: null action");
        return nullptr;
    }
    auto r = makeRef<CCRepeat>();
    // The duration is the inner duration times the count. A count of 0 gives a zero-length action
    // that never touches the inner action.
    r->initWithDuration(action->duration() * times);
    r->inner_ = action;
    r->times_ = times;
    return r;
}

void CCRepeat::startWithTarget(CCNode* target) {
    // total_ counts finished runs and is reset on every start.
    total_ = 0;
    CCActionInterval::startWithTarget(target);
    if (times_ > 0) inner_->startWithTarget(target);
}

void CCRepeat::stop() {
    if (times_ > 0) inner_->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(double t) {
    if (times_ == 0) return;
    // pos measures progress in runs. With 3 runs, t = 0.5 gives 1.5, halfway through the second
    // run.
    const double pos = t * times_;
    // Finish every repetition that lies fully behind t.
    while (total_ < times_ && pos + kTimeEpsilon >= total_ + 1.0) {
        // Every finished run gets exactly its end value before it stops. The next run then starts
        // from the node's values at that moment.
        inner_->update(1.0);
        if (!target_) return;  // stopped from inside the inner action
        inner_->stop();
        ++total_;
        // The last run is not restarted.
        if (total_ < times_) inner_->startWithTarget(target_);
    }
    if (total_ >= times_) return;
    // The remaining fraction falls inside the current run.
    inner_->update(std::clamp(pos - total_, 0.0, 1.0));
}

// The repeat is done once every run has finished, even if the clock has not yet reached the
// duration.
bool CCRepeat::isDone() const { return total_ >= times_ || CCActionInterval::isDone(); }

// ---- spawn ----

RefPtr<CCSpawn> CCSpawn::actionOneTwo(CCFiniteTimeAction* one, CCFiniteTimeAction* two) {
    return actionsWithArray({one, two});
}

RefPtr<CCSpawn> CCSpawn::actionsWithArray(const std::vector<CCFiniteTimeAction*>& list) {
    auto s = makeRef<CCSpawn>();
    ccTime d = 0;
    for (auto* a : list) {
        if (!a) continue;
        // Null entries are skipped, and the spawn lasts as long as its longest part.
        s->actions_.push_back(RefPtr<CCFiniteTimeAction>(a));
        d = std::max(d, a->duration());
    }
    if (s->actions_.empty()) {
        zlog::error("CCSpawn: no actions");
        return nullptr;
    }
    s->initWithDuration(d);
    return s;
}

RefPtr<CCSpawn> CCSpawn::actions(std::initializer_list<CCFiniteTimeAction*> list) {
    return actionsWithArray(std::vector<CCFiniteTimeAction*>(list));
}

void CCSpawn::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // finished_ runs parallel to actions_ and is cleared on every start.
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void CCSpawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(double t) {
    // Converts the fraction back to seconds so each part is measured against its own duration.
    // Example: in a 2 s spawn at t = 0.5, now is 1. A 0.5 s part then gets update(1) and stops,
    // and a 1.5 s part gets about 0.67.
    const double now = t * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        auto& a = actions_[i];
        const double d = a->duration();
        const double local = d > 0 ? std::clamp(now / d, 0.0, 1.0) : 1.0;
        // A zero-length part ends on the first update.
        const bool ends = d <= 0 || now + kTimeEpsilon >= d;
        a->update(ends ? 1.0 : local);
        if (ends) {
            // Each part ends exactly once, when its own time is up.
            a->stop();
            finished_[i] = true;
        }
    }
}

// ---- move ----

RefPtr<CCMoveBy> CCMoveBy::actionWithDuration(ccTime d, const CCPoint& delta) {
    auto a = makeRef<CCMoveBy>();
    a->initWithDuration(d);
    a->delta_ = delta;
    return a;
}

void CCMoveBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The node is dereferenced and must not be null. The move is relative to where the node is at
    // start, not where it was at creation.
    start_ = target->position();
}

void CCMoveBy::update(double t) {
    if (target_) target_->setPosition(CCPoint(start_.x + delta_.x * t, start_.y + delta_.y * t));
}

// Moves back by the same delta, starting from wherever the node is when the reverse starts.
RefPtr<CCFiniteTimeAction> CCMoveBy::reverse() const { return actionWithDuration(duration_, -delta_); }

RefPtr<CCMoveTo> CCMoveTo::actionWithDuration(ccTime d, const CCPoint& position) {
    auto a = makeRef<CCMoveTo>();
    a->initWithDuration(d);
    a->end_ = position;
    return a;
}

void CCMoveTo::startWithTarget(CCNode* target) {
    CCMoveBy::startWithTarget(target);
    // Reuses CCMoveBy's interpolation with a delta taken at start, so a node moved since creation
    // still arrives at end_.
    delta_ = end_ - start_;
}

// ---- scale ----

RefPtr<CCScaleTo> CCScaleTo::actionWithDuration(ccTime d, double s) { return actionWithDuration(d, s, s); }

RefPtr<CCScaleTo> CCScaleTo::actionWithDuration(ccTime d, double sx, double sy) {
    auto a = makeRef<CCScaleTo>();
    a->initWithDuration(d);
    a->endX_ = sx;
    a->endY_ = sy;
    return a;
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Each axis is read separately, so unequal scales are kept.
    startX_ = target->scaleX();
    startY_ = target->scaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void CCScaleTo::update(double t) {
    if (!target_) return;
    target_->setScaleX(startX_ + deltaX_ * t);
    target_->setScaleY(startY_ + deltaY_ * t);
}

RefPtr<CCScaleBy> CCScaleBy::actionWithDuration(ccTime d, double s) { return actionWithDuration(d, s, s); }

RefPtr<CCScaleBy> CCScaleBy::actionWithDuration(ccTime d, double sx, double sy) {
    auto a = makeRef<CCScaleBy>();
    a->initWithDuration(d);
    a->endX_ = sx;
    a->endY_ = sy;
    return a;
}

void CCScaleBy::startWithTarget(CCNode* target) {
    CCScaleTo::startWithTarget(target);
    // The factor multiplies the starting scale. Example: a scale of 2 with factor 3 goes to 6, a
    // delta of 4.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

RefPtr<CCFiniteTimeAction> CCScaleBy::reverse() const {
    // A factor of 0 has no inverse, so there is no reverse.
    if (endX_ == 0 || endY_ == 0) return nullptr;
    return actionWithDuration(duration_, 1 / endX_, 1 / endY_);
}

// ---- rotate ----

RefPtr<CCRotateTo> CCRotateTo::actionWithDuration(ccTime d, double degrees) {
    auto a = makeRef<CCRotateTo>();
    a->initWithDuration(d);
    a->dst_ = degrees;
    return a;
}

void CCRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // fmod keeps the sign: a rotation of -370 becomes -10.
    start_ = std::fmod(target->rotation(), 360.0);
    diff_ = dst_ - start_;
    // The short way round.
    diff_ = std::fmod(diff_, 360.0);
    // Brings the turn into -180..180. Example: from 350 to 10 gives -340, moved to 20, so the node
    // turns 20 degrees forward.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void CCRotateTo::update(double t) {
    // The node ends at start_ + diff_, which may differ from dst_ by a whole number of turns.
    if (target_) target_->setRotation(start_ + diff_ * t);
}

RefPtr<CCRotateBy> CCRotateBy::actionWithDuration(ccTime d, double degrees) {
    auto a = makeRef<CCRotateBy>();
    a->initWithDuration(d);
    a->angle_ = degrees;
    return a;
}

void CCRotateBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The start is not reduced by fmod, and angle_ may exceed 360, so several whole turns are
    // kept.
    start_ = target->rotation();
}

void CCRotateBy::update(double t) {
    if (target_) target_->setRotation(start_ + angle_ * t);
}

RefPtr<CCFiniteTimeAction> CCRotateBy::reverse() const { return actionWithDuration(duration_, -angle_); }

// ---- fades and tints ----

RefPtr<CCFadeIn> CCFadeIn::actionWithDuration(ccTime d) {
    auto a = makeRef<CCFadeIn>();
    a->initWithDuration(d);
    return a;
}

void CCFadeIn::update(double t) {
    // Always fades from 0, whatever the node's opacity is at start.
    if (auto* p = rgbaOf(target_)) p->setOpacity(lerpByte(0, 255, t));
}

RefPtr<CCFiniteTimeAction> CCFadeIn::reverse() const { return CCFadeOut::actionWithDuration(duration_); }

RefPtr<CCFadeOut> CCFadeOut::actionWithDuration(ccTime d) {
    auto a = makeRef<CCFadeOut>();
    a->initWithDuration(d);
    return a;
}

void CCFadeOut::update(double t) {
    if (auto* p = rgbaOf(target_)) p->setOpacity(lerpByte(255, 0, t));
}

RefPtr<CCFiniteTimeAction> CCFadeOut::reverse() const { return CCFadeIn::actionWithDuration(duration_); }

RefPtr<CCFadeTo> CCFadeTo::actionWithDuration(ccTime d, uint8_t opacity) {
    auto a = makeRef<CCFadeTo>();
    a->initWithDuration(d);
    a->to_ = opacity;
    return a;
}

void CCFadeTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // from_ is read only from a node with opacity; otherwise it keeps its earlier value.
    if (auto* p = rgbaOf(target)) from_ = p->opacity();
}

void CCFadeTo::update(double t) {
    if (auto* p = rgbaOf(target_)) p->setOpacity(lerpByte(from_, to_, t));
}

RefPtr<CCTintTo> CCTintTo::actionWithDuration(ccTime d, uint8_t r, uint8_t g, uint8_t b) {
    auto a = makeRef<CCTintTo>();
    a->initWithDuration(d);
    a->to_ = ccColor3B{r, g, b};
    return a;
}

void CCTintTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (auto* p = rgbaOf(target)) from_ = p->color();
}

void CCTintTo::update(double t) {
    if (auto* p = rgbaOf(target_))
        p->setColor(ccColor3B{lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

// ---- delay ----

RefPtr<CCDelayTime> CCDelayTime::actionWithDuration(ccTime d) {
    auto a = makeRef<CCDelayTime>();
    a->initWithDuration(d);
    return a;
}

// A delay's reverse is a delay of the same length, so a reversed sequence keeps its pauses.
RefPtr<CCFiniteTimeAction> CCDelayTime::reverse() const { return actionWithDuration(duration_); }
