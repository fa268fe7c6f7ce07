/*
 * Builds a construct's animations from its record and drives them from events. The constructor
 * loads each named animation into a by-name map and a per-group list, then listens for seven
 * events named after the unique name; notifyEvent turns five of them into queued requests. Each
 * tick advances the current animation and replaces it from the queue or the looping group when it
 * ends or is cut. It also keeps the animation placed and turned with the body.
 */
#include "effects/EventListeningAnimation.h"

#include <cmath>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "level/LevelDataReader.h"
#include "platform/Log.h"
#include "render/AnimatedSprite.h"

namespace {

// Frames are numbered from 1 and advance one per tick; the time per frame only matters to the
// sprite's length.
constexpr float kTimePerFrameMs = 1;
constexpr int kFirstFrame = 1;

// (a.x, a.y) turned by the rotation vector r: the complex product.
cpVect turned(cpVect a, cpVect r) { return cpv(r.x * a.x - r.y * a.y, r.y * a.x + r.x * a.y); }

// A missing entry, or one that is not an array, gives an empty list and so no animations.
std::vector<std::string> textArray(const PlistValue* v) {
    std::vector<std::string> out;
    if (!v || !v->isArray()) return out;
    for (const PlistValue& e : v->items()) out.push_back(e.asString());
    return out;
}

}  // namespace

RefPtr<QueuedAnimation> QueuedAnimation::queuedAnimation(const std::string& groupName, bool replaceCurrentGroup,
                                                         bool hideAfterCurrentAnimation,
                                                         bool interruptCurrentAnimation) {
    auto q = makeRef<QueuedAnimation>();
    q->groupName_ = groupName;
    q->replaceCurrentGroup_ = replaceCurrentGroup;
    q->hideAfterCurrentAnimation_ = hideAfterCurrentAnimation;
    q->interruptCurrentAnimation_ = interruptCurrentAnimation;
    return q;
}

EventListeningAnimation::EventListeningAnimation(const PlistValue& settings, cpBody* body,
                                                 const std::string& uniqueName, cpVect scaleVect, cpVect initialRot,
                                                 cpVect offset)
    : SimpleConstruct(kCollisionType, body, {}, nullptr), initialRot_(initialRot), offset_(turned(offset, initialRot)) {
    setUniqueName(uniqueName);
    postInit();

    const std::string sheet = settings.get("spritesheet").asString();
    const std::vector<std::string> names = textArray(settings.find("animationNames"));
    const std::vector<std::string> groups = textArray(settings.find("animationGroups"));
    const cpVect anchor = LevelDataReader::vectForString(settings.find("anchorPoint"));
    if (names.size() != groups.size())
        zlog::warn("EventListeningAnimation \"{}\": {} animation names but {} groups; the extra ones are left out",
                   uniqueName, names.size(), groups.size());
    // Names and groups are parallel lists: the i-th name goes into the i-th group, and several
    // names may share one group.
    for (size_t i = 0; i < names.size() && i < groups.size(); ++i) {
        RefPtr<AnimatedSprite> a =
            AnimatedSprite::animatedSpriteWithTimePerFrame(sheet, names[i], kTimePerFrameMs, kFirstFrame);
        if (!a) {
            zlog::error("EventListeningAnimation \"{}\": no animation \"{}\" in sheet \"{}\"", uniqueName, names[i],
                        sheet);
            continue;
        }
        a->setUseRealFrameRate(true);
        a->setIsRepeating(false);
        a->setAnchorPoint(CCPoint(anchor.x, anchor.y));
        a->setScaleX(float(scaleVect.x));
        a->setScaleY(float(scaleVect.y));
        // A name listed twice keeps only its last sprite in this map, while each copy is added to
        // its group's list.
        animationsByName_[names[i]] = a;
        animationsByGroup_[groups[i]].push_back(a);
    }

    // With unique name DOOR the events are DOOR_PLAY_ANIM_ONCE, DOOR_PLAY_ANIM and so on, and all
    // seven are listened to.
    queueOnceEvent_ = uniqueName + "_PLAY_ANIM_ONCE";
    queueGroupEvent_ = uniqueName + "_PLAY_ANIM";
    queueGroupInterruptingEvent_ = uniqueName + "_PLAY_ANIM_INTERRUPTING";
    playOnceAndHideEvent_ = uniqueName + "_PLAY_ANIM_ONCE_HIDE";
    playOnceInterruptingEvent_ = uniqueName + "_PLAY_ANIM_ONCE_INTERRUPTING";
    playOnceAndFreezeEvent_ = uniqueName + "_PLAY_ANIM_ONCE_AND_FREEZE";
    hideAnimEvent_ = uniqueName + "_HIDE_ANIM";
    for (const std::string* e : {&queueOnceEvent_, &queueGroupEvent_, &queueGroupInterruptingEvent_,
                                 &playOnceAndHideEvent_, &playOnceInterruptingEvent_, &playOnceAndFreezeEvent_,
                                 &hideAnimEvent_})
        EventSystem::listen(this, *e);
}

RefPtr<EventListeningAnimation> EventListeningAnimation::initWithSettings(const PlistValue& settings, cpBody* body,
                                                                          const std::string& uniqueName,
                                                                          cpVect scaleVect, cpVect initialRot,
                                                                          cpVect offset) {
    return makeRef<EventListeningAnimation>(settings, body, uniqueName, scaleVect, initialRot, offset);
}

EventListeningAnimation::~EventListeningAnimation() {
    // Takes the playing sprite off its layer when the construct goes.
    if (currentAnimation_) currentAnimation_->removeFromParentAndCleanup(true);
}

void EventListeningAnimation::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    // The base construct handles the event first; this class only adds queued requests.
    SimpleConstruct::notifyEvent(eventName, triggerer, event);
    struct Kind {
        const std::string* name;
        bool replace, hide, interrupt;
    };
    // Each row gives one event's flags: the group events make their group loop, the hide event
    // stops looping after one play, and the interrupting ones cut the playing animation at the
    // next tick.
    const Kind kinds[] = {{&queueOnceEvent_, false, false, false},
                          {&queueGroupEvent_, true, false, false},
                          {&queueGroupInterruptingEvent_, true, false, true},
                          {&playOnceAndHideEvent_, false, true, false},
                          {&playOnceInterruptingEvent_, false, false, true}};
    for (const Kind& k : kinds) {
        if (eventName != *k.name) continue;
        // The payload names the group; a group the record does not have is ignored.
        const std::string& group = event.text();
        if (animationsByGroup_.count(group))
            animationQueue_.push_back(QueuedAnimation::queuedAnimation(group, k.replace, k.hide, k.interrupt));
        // An exact match ends the search, so one event queues at most one request.
        return;
    }
    // "_PLAY_ANIM_ONCE_AND_FREEZE" and "_HIDE_ANIM" are listened to but change nothing.
}

void EventListeningAnimation::removeCurrentAnimation() {
    if (!currentAnimation_) return;
    currentAnimation_->removeFromParentAndCleanup(true);
    currentAnimation_.reset();
}

bool EventListeningAnimation::queueWantsInterrupt() const {
    // Only the front request counts: an interrupting request behind a plain one waits until the
    // plain one has played.
    return !animationQueue_.empty() && animationQueue_.front()->interruptCurrentAnimation();
}

void EventListeningAnimation::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    if (currentAnimation_) {
        currentAnimation_->tick(dt);
        // A finished or cut animation is dropped, and the next one starts in the same tick.
        if (currentAnimation_->isFinished() || queueWantsInterrupt()) {
            removeCurrentAnimation();
        } else {
            updateAnimationPos();
            return;
        }
    }
    if (!animationQueue_.empty()) {
        RefPtr<QueuedAnimation> next = animationQueue_.front();
        // Requests are served in arrival order, one per ended animation.
        animationQueue_.erase(animationQueue_.begin());
        playAnimation(findNextAnimationFromGroup(next->groupName()));
        // A plain or interrupting once request changes neither flag, so the earlier looping group
        // resumes after it.
        if (next->replaceCurrentGroup())
            currentAnimGroup_ = next->groupName();
        else if (next->hideAfterCurrentAnimation())
            currentAnimGroup_.clear();
    } else if (!currentAnimGroup_.empty()) {
        playAnimation(findNextAnimationFromGroup(currentAnimGroup_));
    }
    // Needed after playAnimation, which places the sprite at the body's position without the
    // offset.
    updateAnimationPos();
}

AnimatedSprite* EventListeningAnimation::findNextAnimationFromGroup(const std::string& groupName) const {
    auto it = animationsByGroup_.find(groupName);
    if (it == animationsByGroup_.end() || it->second.empty()) return nullptr;
    const int32_t n = int32_t(it->second.size());
    // Any index outside 0 to n-1 falls back to the last animation, so a group of one always gets
    // its only sprite.
    int32_t i = GameRunner::safeRandomNdx(n - 1);
    if (i < 0 || i >= n) i = n - 1;
    return it->second[size_t(i)].get();
}

void EventListeningAnimation::playAnimation(AnimatedSprite* animation) {
    // Holds the sprite across removeCurrentAnimation, which may be removing this same sprite when
    // a group replays it.
    RefPtr<AnimatedSprite> keep(animation);
    removeCurrentAnimation();
    currentAnimation_ = animation;
    if (!animation) return;
    // Started first, so that the restart shows the first frame now rather than the last one of the
    // previous play.
    animation->start();
    animation->restart();
    const cpVect p = pos();
    animation->setPosition(CCPoint(p.x, p.y));
    GameRunner* world = GameRunner::instance();
    // Without a world or layer, the sprite becomes current but is shown nowhere.
    if (CCNode* layer = world ? world->behindZentLayer() : nullptr) layer->addChild(animation);
}

void EventListeningAnimation::updateAnimationPos() {
    if (!currentAnimation_) return;
    const cpVect r = rot();
    // With a body rotation of (0, 1), an offset of (10, 0) lands 10 above the body.
    const cpVect p = cpvadd(pos(), turned(offset_, r));
    currentAnimation_->setPosition(CCPoint(p.x, p.y));
    const cpVect composed = turned(initialRot_, r);
    // The framework turns sprites clockwise.
    currentAnimation_->setRotation(-std::atan2(composed.y, composed.x) * 180.0 / M_PI);
}

void EventListeningAnimation::onRemoveInWorld(GameRunner* world) {
    removeCurrentAnimation();
    SimpleConstruct::onRemoveInWorld(world);
}
