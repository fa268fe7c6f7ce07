/*
 * Runs timed animations in a level, driven by named events. SimpleAnimatedTickable is the base
 * class. It waits for its start event, counts down a delay and then advances an animation timer
 * until the animation ends. Each stage fires its ID with a suffix, and subclasses react through
 * hook methods. AnimatedText types out a label letter by letter. PathFollowerEventListener starts
 * and stops a physics construct's path. AnimationHolder plays a sprite-sheet animation that can
 * follow a parent construct. LocalizedText fades out a translated label, and LAHideSprite hides a
 * named sprite after a wait.
 */
#include "level/SimpleAnimatedTickable.h"

#include <algorithm>
#include <cmath>

#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "framework/CCActionInterval.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"

namespace {

// An empty event name counts as no event.
bool present(const std::optional<std::string>& e) { return e && !e->empty(); }

// Matches only a present name, so an unset event never matches any incoming name.
bool same(const std::optional<std::string>& e, const std::string& name) { return present(e) && *e == name; }

// Maps a fraction to an opacity from 0 to 255, truncating. Zero or less, and NaN, give 0; 1 or
// more gives 255; 0.5 gives 127.
uint8_t opacityOf(float fraction) {
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return 255;
    return static_cast<uint8_t>(fraction * 255);
}

}  // namespace

// ---------------------------------------------------------------- SimpleAnimatedTickable

void SimpleAnimatedTickable::initWithAnimDelay(float delay, float animLength, const OptText& startEvent, const OptText& endEvent,
                                               const OptText& pauseEvent, const OptText& unpauseEvent,
                                               const OptText& finalizeEvent, const std::string& identifier,
                                               const OptText& pathParent) {
    pathParentName_ = pathParent;
    ID_ = identifier;
    delay_ = delay;
    delayTimer_ = delay;
    animLength_ = animLength;
    animTimer_ = 0;
    startEvent_ = startEvent;
    endEvent_ = endEvent;
    pauseEvent_ = pauseEvent;
    unpauseEvent_ = unpauseEvent;
    finalizeEvent_ = finalizeEvent;
    // Everything starts inactive; tick does nothing until the start event arrives.
    isFinalized_ = active_ = repeating_ = isPaused_ = false;
    // Only present names are registered. Without an event system no events arrive, so the object
    // never becomes active through them.
    if (EventSystem* events = EventSystem::instance()) {
        for (const OptText* e : {&startEvent_, &endEvent_, &finalizeEvent_, &pauseEvent_, &unpauseEvent_})
            if (present(*e)) events->registerListener(this, **e);
    }
}

PhysConstruct* SimpleAnimatedTickable::pathParent() const { return pathParent_.get(); }
void SimpleAnimatedTickable::setPathParent(PhysConstruct* p) { pathParent_ = p; }

void SimpleAnimatedTickable::fireOwn(const char* suffix) { EventSystem::fire(ID_ + suffix, this); }

void SimpleAnimatedTickable::tick(float dt) {
    // Holds a reference so that a callback that drops the last owner cannot free this object
    // during the tick.
    RefPtr<SimpleAnimatedTickable> keep(this);
    tickCallback(dt);
    // The parent is looked up once, on the first tick, when the named construct can be found. The
    // offset is origin minus parent position, so following places the object at parent position
    // plus offset. If no parent is found, the offset is the origin itself.
    if (!initialized_ && pathParentName_) {
        initialized_ = true;
        GameRunner* world = GameRunner::instance();
        PhysConstruct* parent = world ? world->findConstructWithID(*pathParentName_) : nullptr;
        pathParent_ = parent;
        parentOffset_ = parent ? cpvsub(originPos(), parent->pos()) : originPos();
    }
    if (!active_ || isPaused_) return;
    // Delay phase. With delay 1 and dt 0.4 the timer goes 0.6, 0.2, -0.2, so _STARTED fires on the
    // third tick. The animation timer does not advance on that tick. A delay of 0 starts on the
    // first active tick.
    if (delayTimer_ >= 0) {
        delayTimer_ -= dt;
        if (delayTimer_ < 0) {
            fireOwn("_STARTED");
            onAnimationStarted();
        }
        onAnimationTickAfterFinished();
    } else if (atEnd()) {
        onAnimationTickAfterFinished();
    } else {
        animTimer_ += dt;
        onAnimationTick(dt);
        if (atEnd()) {
            // A repeating animation wraps its timer by one length and keeps the overshoot: with
            // length 2, a timer of 2.3 becomes 0.3. _ENDED fires on every loop.
            if (repeating_) animTimer_ -= animLength_;
            onAnimationEndReached();
            fireOwn("_ENDED");
        }
    }
}

void SimpleAnimatedTickable::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // Once finalized, the object ignores every event, including a new start.
    if (isFinalized_) return;
    RefPtr<SimpleAnimatedTickable> keep(this);
    // The names are checked in this order, so a name used for several roles only acts as the first
    // one that matches.
    if (same(startEvent_, eventName)) {
        // A start event while active is ignored. Otherwise the delay and animation restart from
        // scratch and any pause is cleared.
        if (active_) return;
        active_ = true;
        delayTimer_ = delay_;
        animTimer_ = 0;
        isPaused_ = false;
        returnToAnimationStart();
    } else if (same(endEvent_, eventName)) {
        active_ = false;
        onAnimationFinished();
        fireOwn("_FINISHED");
    } else if (same(finalizeEvent_, eventName)) {
        active_ = false;
        // Finalize fires _KILLED before the finish hook; the end event fires _FINISHED after it.
        isFinalized_ = true;
        fireOwn("_KILLED");
        onAnimationFinished();
    } else if (same(pauseEvent_, eventName)) {
        // Repeated pause or unpause events call onPause only when the state actually changes.
        if (isPaused_) return;
        isPaused_ = true;
        onPause(true);
    } else if (same(unpauseEvent_, eventName)) {
        if (!isPaused_) return;
        isPaused_ = false;
        onPause(false);
    }
}

// ---------------------------------------------------------------- AnimatedText

namespace {
// The level scene's root layer, where texts and animations that do not move with the camera go.
CCNode* levelRootLayer(GameRunner*) { return GameSimulationLayer::rootLayer(); }
}  // namespace

RefPtr<AnimatedText> AnimatedText::initAt(cpVect pos, const std::string& text, const std::string& identifier,
                                          const OptText& pathParent, int zIndex, bool moveWithCamera, const std::string& font) {
    // The base is given no events and zero length, so the text never becomes active through
    // events.
    auto t = makeRef<AnimatedText>();
    t->initWithAnimDelay(0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, identifier, pathParent);
    t->doFade_ = false;
    t->pos_ = pos;
    t->text_ = text;
    t->textLabel_ = CCLabelBMFont::labelWithString("", font);
    if (t->textLabel_) {
        t->textLabel_->setAnchorPoint(CCPoint(0.5, 0.5));
        t->textLabel_->setPositionInPixels(CCPoint(pos.x, pos.y));
        GameRunner* world = GameRunner::instance();
        // Camera-following text goes on the HUD layer, other text on the level root layer. If no
        // layer is found, the label is never added.
        CCNode* layer = moveWithCamera ? (world ? world->hudLayer() : nullptr) : levelRootLayer(world);
        if (layer) layer->addChild(t->textLabel_.get(), zIndex);
        // The length is 0 here, so the full text is shown at once.
        if (!(t->animLength() > 0)) t->textLabel_->setString(text);
    }
    return t;
}

void AnimatedText::fadeInAt(const std::string& eventName) {
    fadeInEvent_ = eventName;
    if (textLabel_) textLabel_->setOpacity(0);
    EventSystem::listen(this, eventName);
}

void AnimatedText::fadeOutAt(const std::string& eventName) {
    fadeOutEvent_ = eventName;
    EventSystem::listen(this, eventName);
}

void AnimatedText::setScale(float scale) {
    if (textLabel_) textLabel_->setScale(scale);
}

void AnimatedText::setRotation(cpVect rot) {
    rot_ = rot;
    // The node's rotation is set in degrees with the sign flipped, e.g. rot (0,1) gives -90.
    if (textLabel_) textLabel_->setRotation(-std::atan2(rot.y, rot.x) * 180.0 / M_PI);
}

void AnimatedText::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // Either event starts a 0.5 second fade. If both names are the same, only the fade-in runs.
    if (fadeInEvent_ && eventName == *fadeInEvent_) fadeInTimer_ = 0.5f;
    else if (fadeOutEvent_ && eventName == *fadeOutEvent_) fadeOutTimer_ = 0.5f;
}

void AnimatedText::updateFade(float dt) {
    if (!textLabel_) return;
    if (fadeInTimer_ > 0) {
        fadeInTimer_ -= dt;
        // Opacity is 1 - 2*timer, so it goes from 0 to 255 over 0.5 s; a timer of 0.25 gives 127.
        // The max keeps it from ever dropping.
        uint8_t o = fadeInTimer_ <= 0 ? 255 : std::max(textLabel_->opacity(), opacityOf(1 - 2 * fadeInTimer_));
        textLabel_->setOpacity(o);
    } else if (fadeOutTimer_ > 0) {
        fadeOutTimer_ -= dt;
        // Mirror of the fade-in, using 2*timer; the min keeps the opacity from rising while fading
        // out.
        uint8_t o = fadeOutTimer_ <= 0 ? 0 : std::min(textLabel_->opacity(), opacityOf(2 * fadeOutTimer_));
        textLabel_->setOpacity(o);
    }
}

void AnimatedText::returnToAnimationStart() {
    if (textLabel_) textLabel_->setString("");
}

void AnimatedText::onAnimationTick(float dt) {
    onAnimationTickAfterFinished(dt);
    if (!textLabel_ || !(animLength() > 0) || text_.empty()) return;
    const float length = static_cast<float>(text_.size());
    // Shows floor(min(len, timer / (animLength/len) + 1)) letters. For "HELLO" with length 1 and
    // timer 0.3 that is floor(2.5) = 2, so "HE"; the first letter shows at timer 0.
    float shown = std::floor(std::min(length, animTimer() / (animLength() / length) + 1));
    textLabel_->setString(text_.substr(0, static_cast<size_t>(std::max(0.0f, shown))));
}

void AnimatedText::onAnimationFinished() {
    if (!textLabel_) return;
    // With fading, the label fades out over fadeTime_. Otherwise only typed text is cleared, and
    // text without an animation length stays.
    if (doFade_) textLabel_->runAction(CCFadeOut::actionWithDuration(fadeTime_).get());
    else if (animLength() > 0) textLabel_->setString("");
}

void AnimatedText::onAnimationTickAfterFinished(float) {
    if (PhysConstruct* parent = pathParent(); parent && textLabel_) {
        cpVect p = cpvadd(parent->pos(), parentOffset());
        textLabel_->setPositionInPixels(CCPoint(p.x, p.y));
    }
}

cpVect AnimatedText::originPos() {
    if (!textLabel_) return pos_;
    // The label's position is used so that the parent offset is measured from where the label
    // actually is.
    CCPoint p = textLabel_->position();
    return cpv(p.x, p.y);
}

void AnimatedText::onRemoveInWorld(GameRunner*) {
    if (textLabel_) textLabel_->removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- PathFollowerEventListener

RefPtr<PathFollowerEventListener> PathFollowerEventListener::initWithAnimDelay(float delay, float animLength,
                                                                               const OptText& startEvent, const OptText& endEvent,
                                                                               const OptText& pauseEvent,
                                                                               const OptText& unpauseEvent,
                                                                               PhysConstructBase* pathFollower) {
    auto l = makeRef<PathFollowerEventListener>();
    // The listener's ID is the follower's unique name, so its _STARTED and similar events carry
    // that name.
    l->SimpleAnimatedTickable::initWithAnimDelay(delay, animLength, startEvent, endEvent, pauseEvent, unpauseEvent, std::nullopt,
                         pathFollower ? pathFollower->uniqueName() : std::string(), std::nullopt);
    l->pathFollower_ = pathFollower;
    // With a start event, the follower stays stopped until that event arrives.
    if (pathFollower && present(startEvent)) pathFollower->setActionStopped(true);
    return l;
}

PhysConstructBase* PathFollowerEventListener::pathFollower() const {
    return dynamic_cast<PhysConstructBase*>(pathFollower_.get());
}

void PathFollowerEventListener::onAnimationStarted() {
    if (PhysConstructBase* c = pathFollower()) c->setActionStopped(false);
}

void PathFollowerEventListener::returnToAnimationStart() {
    // The follower resumes at the start event itself, before the delay runs out;
    // onAnimationStarted sets the same again when the delay ends.
    if (PhysConstructBase* c = pathFollower()) c->setActionStopped(false);
}

void PathFollowerEventListener::onPause(bool paused) {
    if (PhysConstructBase* c = pathFollower()) c->setActionStopped(paused);
}

// Resets the path to its start and ticks the construct with zero time to move it there, then stops
// it. The keep reference holds the construct alive through that tick.
void PathFollowerEventListener::onAnimationFinished() {
    PhysConstructBase* c = pathFollower();
    if (!c) return;
    RefPtr<PhysConstructBase> keep(c);
    if (MovePath* path = c->path()) {
        path->reset();
        path->setActionStopped(true);
    }
    c->tick(0, GameRunner::instance(), true);
    c->setActionStopped(true);
    c->stop();
}

cpVect PathFollowerEventListener::originPos() {
    PhysConstructBase* c = pathFollower();
    return c ? c->pos() : cpvzero;
}

// ---------------------------------------------------------------- LocalizedText

RefPtr<LocalizedText> LocalizedText::initWithText(const std::string& textKey, cpVect at,
                                                  const std::optional<std::string>& fadeOutEvent, cpVect anchorPoint,
                                                  bool hudLayer, bool isSmall) {
    auto t = makeRef<LocalizedText>();
    Localisations* texts = Localisations::instance();
    int size = 22;
    // Small texts in one non-English language index get a 16-point font instead of 22.
    if (isSmall && texts && !texts->inEnglish() && texts->languageNdx() == 9) size = 16;
    t->fontSize_ = size;
    // Without localisations, the raw key is shown in a fixed font.
    LocalisedLabel shown = texts ? texts->translate(textKey, size) : LocalisedLabel{textKey, "Thonburi", size};
    t->label_ = CCLabelTTF::labelWithString(shown.text, shown.fontName, static_cast<float>(shown.fontSize));
    if (t->label_) {
        // The label hangs from a node at the text's place that keeps it clear of the HUD and
        // inside the window.
        t->holder_ = UncoveredNode::initAt(CCPoint(at.x, at.y));
        t->label_->setAnchorPoint(CCPoint(anchorPoint.x, anchorPoint.y));
        t->holder_->addChild(t->label_.get());
        GameRunner* world = GameRunner::instance();
        // The label goes on the HUD layer or on the beforeZentLayer; with no game runner it is not
        // added anywhere.
        CCNode* layer = world ? (hudLayer ? world->hudLayer() : world->beforeZentLayer()) : nullptr;
        if (layer) layer->addChild(t->holder_.get());
    }
    // The only event this listens to is the fade-out event, so any notification starts the fade.
    if (present(fadeOutEvent)) EventSystem::listen(t.get(), *fadeOutEvent);
    return t;
}

void LocalizedText::notifyEvent(const std::string&, Ref*, const EventPayload&) {
    // Further events are ignored, so the fade is never restarted.
    if (fadingOut_) return;
    fadingOut_ = true;
    fadeTimer_ = 0.5f;
}

void LocalizedText::tick(float dt) {
    if (!fadingOut_) return;
    fadeTimer_ -= dt;
    // Opacity is 2*timer, reaching 0 after 0.5 s and staying there.
    if (label_) label_->setOpacity(opacityOf(std::max(2 * fadeTimer_, 0.0f)));
}

// ---------------------------------------------------------------- LAHideSprite

RefPtr<LAHideSprite> LAHideSprite::initWithData(const SpriteData& record) {
    auto a = makeRef<LAHideSprite>();
    // The target name and the wait time come from the sprite record's custom data; a missing delay
    // reads as the float default.
    a->targetName_ = LevelValues::text(record.custom("fadeTarget")).value_or("");
    a->initialWaitTime_ = LevelValues::floatValue(record.custom("delay"));
    a->waitTimer_ = a->initialWaitTime_;
    return a;
}

void LAHideSprite::findTarget() {
    GameRunner* world = GameRunner::instance();
    std::map<std::string, RefPtr<CCSprite>>* sprites = world ? world->spritesByName() : nullptr;
    if (!sprites) return;
    auto it = sprites->find(targetName_);
    if (it != sprites->end()) targetSprite_ = it->second.get();
}

bool LAHideSprite::tick(float dt) {
    // The lookup repeats each tick until the target is found.
    if (!targetSprite_) findTarget();
    waitTimer_ -= dt;
    // Returns true once the timer is negative, even if the target was never found.
    if (!(waitTimer_ < 0)) return false;
    if (CCNode* s = targetSprite_.get()) s->setVisible(false);
    return true;
}

void LAHideSprite::executeInstantly() {
    findTarget();
    if (CCNode* s = targetSprite_.get()) s->setVisible(false);
}

void LAHideSprite::reload() {
    // Clears the target so it is looked up again, and restarts the wait.
    targetSprite_ = nullptr;
    waitTimer_ = initialWaitTime_;
}

// ---------------------------------------------------------------- AnimationHolder

RefPtr<AnimationHolder> AnimationHolder::initWithAnimDelay(float delay, float animLength, const OptText& startEvent,
                                                           const OptText& endEvent, const OptText& pauseEvent,
                                                           const OptText& unpauseEvent, const OptText& finalizeEvent, bool repeating,
                                                           const std::string& spriteSheet, const std::string& frameName,
                                                           int firstFrame, int nLeadingZeros, int zIndex,
                                                           const std::string& identifier, cpVect pos, cpVect rot,
                                                           cpVect anchorPoint, const OptText& pathParent, bool useRealFrameRate) {
    auto h = makeRef<AnimationHolder>();
    h->SimpleAnimatedTickable::initWithAnimDelay(delay, animLength, startEvent, endEvent, pauseEvent, unpauseEvent, finalizeEvent,
                                                 identifier, pathParent);
    h->setRepeating(repeating);
    h->anim_ = AnimatedSprite::animatedSprite(spriteSheet, frameName, animLength, firstFrame, nLeadingZeros);
    h->initialRot_ = rot;
    if (AnimatedSprite* a = h->anim_.get()) {
        a->setUseRealFrameRate(useRealFrameRate);
        a->setPositionInPixels(CCPoint(pos.x, pos.y));
        // The sprite is visible at creation only when allwaysVisible_ already holds true;
        // otherwise it shows at the start event.
        a->setVisible(h->allwaysVisible_);
        a->setAnchorPoint(CCPoint(anchorPoint.x, anchorPoint.y));
        if (CCNode* root = GameSimulationLayer::rootLayer()) root->addChild(a, zIndex);
        a->setRotation(-std::atan2(rot.y, rot.x) * 180.0 / M_PI);
    }
    return h;
}

void AnimationHolder::setAllwaysVisible(bool v) {
    allwaysVisible_ = v;
    if (v && anim_) anim_->setVisible(true);
}

// Done when on the last frame. With no frames, nFrames() - 1 is -1, so any frame counts as the
// end.
bool AnimationHolder::atEnd() { return anim_ && anim_->currentFrame() >= anim_->nFrames() - 1; }

void AnimationHolder::onAnimationEndReached() {
    // Looping is done by jumping back to frame 0, while the base wraps the timer.
    if (repeating() && anim_) anim_->setCurrentFrame(0);
}

void AnimationHolder::returnToAnimationStart() {
    if (!anim_) return;
    anim_->restart();
    anim_->start();
    // A zero tick moves the sprite to its parent before it is shown.
    onAnimationTick(0);
    if (!allwaysVisible_) anim_->setVisible(true);
}

void AnimationHolder::onAnimationTick(float dt) {
    onAnimationTickAfterFinished();
    if (anim_) anim_->tick(dt);
}

void AnimationHolder::onAnimationFinished() {
    if (!anim_) return;
    anim_->stop();
    if (!allwaysVisible_) anim_->setVisible(false);
}

// Runs on every tick, even while inactive. The parent's rotation is added to the initial rotation,
// e.g. initial (1,0) with parent (0,1) gives (0,1), shown as -90 degrees.
void AnimationHolder::tick(float dt) {
    SimpleAnimatedTickable::tick(dt);
    PhysConstruct* parent = pathParent();
    if (!parent || !anim_) return;
    cpVect p = cpvadd(parent->pos(), parentOffset());
    anim_->setPositionInPixels(CCPoint(p.x, p.y));
    cpVect turned = cpvrotate(initialRot_, parent->rot());
    anim_->setRotation(-std::atan2(turned.y, turned.x) * 180.0 / M_PI);
}

cpVect AnimationHolder::originPos() {
    // Without a sprite the origin is the zero vector, so the parent offset becomes minus the
    // parent's position.
    if (!anim_) return cpvzero;
    CCPoint p = anim_->position();
    return cpv(p.x, p.y);
}

void AnimationHolder::onRemoveInWorld(GameRunner*) {
    if (anim_) anim_->removeFromParentAndCleanup(true);
}
