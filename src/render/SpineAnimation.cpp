/*
 * Ties a Spine skeleton to a physics body and chooses its animations from named events.
 * initWithSettings reads the animation groups, loads the skeleton and registers the construct for
 * eight event names built from its unique name; onBirthInWorld puts the skeleton into the level's
 * root layer, and each tick copies the body's position and turn onto it. Play and queue events set
 * flags and a queued group, and the skeleton's complete listener calls onCurrentAnimEnded, which
 * reads them to hide, start the queued group or replay the loop. With affectColors the wrapper's
 * draw first loads gradient colours into the skeleton's program.
 */
#include "render/SpineAnimation.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/CrossPlatformPaths.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "core/SpineEventBridge.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "level/LevelDataReader.h"
#include "level/SpriteData.h"
#include "platform/Log.h"

// ---- SpineAnimationWrapper ----

RefPtr<SpineAnimationWrapper> SpineAnimationWrapper::skeletonWithFile(const std::string& skeletonFile,
                                                                      const std::string& atlasFile, float scale) {
    auto node = makeRef<SpineAnimationWrapper>();
    node->initWithFile(skeletonFile, atlasFile, scale);  // a node that cannot load draws nothing
    return node;
}

void SpineAnimationWrapper::draw() {
    // The program is made current before updateGradientColors sets its uniforms, so the colours
    // land on the program the skeleton then draws with.
    if (CCGLProgram* program = shaderProgram()) program->use();
    if (SpineAnimation* anim = parentAnim_.get()) anim->updateGradientColors();
    SkeletonAnimation::draw();
}

// ---- SpineEventCallback ----

RefPtr<SpineEventCallback> SpineEventCallback::initWithParent(SpineAnimation* parent, SkeletonAnimation* animation) {
    auto cb = makeRef<SpineEventCallback>();
    cb->parent_ = parent;
    if (animation) {
        // Spine events are passed on by name only; the track index is ignored and an event without
        // data sends nothing.
        animation->setEventListener([](int, const skel::Event& event) {
            if (event.data) SpineEventBridge::reactToEvent(event.data->name.c_str());
        });
        // The skeleton keeps the callback; the callback does not keep the construct.
        RefPtr<SpineEventCallback> self = cb;
        // Every completed animation reaches the construct's onCurrentAnimEnded, which drives
        // looping and queues.
        animation->setCompleteListener([self](int, int) {
            if (SpineAnimation* p = self->parent()) p->onCurrentAnimEnded();
        });
    }
    return cb;
}

// ---- SpineAnimation ----

namespace {

// Only the text "true" counts; a missing key or any value that is not a string is false.
bool isTrue(const PlistValue* v) { return v && v->isString() && v->asString() == "true"; }

// A number, or a text that is wholly a number; NaN for anything else.
double numberValue(const PlistValue& v) {
    if (v.isNumber()) return v.asDouble();
    if (!v.isString()) return std::nan("");
    const std::string text = v.asString();
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // Empty text or text with no leading number is rejected; strtod skips leading whitespace and
    // the loop below allows only trailing spaces, so " 2.5 " gives 2.5 while "2.5x" gives NaN.
    if (text.empty() || end == text.c_str()) return std::nan("");
    while (*end == ' ') ++end;
    return *end ? std::nan("") : d;
}

}  // namespace

SpineAnimation::~SpineAnimation() = default;

void SpineAnimation::readAnimationLists(const PlistValue& settings) {
    const PlistValue* names = settings.find("animationNames");
    const PlistValue* groups = settings.find("animationGroups");
    const PlistValue* scales = settings.find("timeScales");
    // All three keys absent means a skeleton with no animations and no warning; any one present
    // demands all three.
    if (!names && !groups && !scales) return;
    if (!names || !names->isArray() || !groups || !groups->isArray() || !scales || !scales->isArray()) {
        zlog::warn("SpineAnimation {}: \"animationNames\", \"animationGroups\" and \"timeScales\" must all be lists; "
                   "the skeleton plays nothing",
                   uniqueName());
        return;
    }
    // Groups or scales beyond the names are ignored: 3 names with 4 groups and 3 scales reads 3
    // entries.
    if (groups->size() < names->size() || scales->size() < names->size()) {
        zlog::warn("SpineAnimation {}: {} animation names but {} groups and {} time scales; the skeleton plays nothing",
                   uniqueName(), names->size(), groups->size(), scales->size());
        return;
    }
    for (size_t i = 0; i < names->size(); ++i) {
        const PlistValue& name = names->at(i);
        const PlistValue& group = groups->at(i);
        const PlistValue& scale = scales->at(i);
        const double s = numberValue(scale);
        if (!name.isString() || !group.isString() || !std::isfinite(s)) {
            zlog::warn("SpineAnimation {}: animation entry {} is not a name, a group and a number; left out",
                       uniqueName(), i);
            continue;
        }
        // A name listed twice keeps the later time scale and enters its group twice, doubling its
        // chance in animFromGroup.
        timeScalesByAnimationName_[name.asString()] = float(s);
        animsByGroups_[group.asString()].push_back(name.asString());
    }
}

RefPtr<SpineAnimation> SpineAnimation::initWithSettings(const PlistValue& settings, cpBody* body,
                                                        SpriteData* spriteData) {
    if (!body || !spriteData) {
        zlog::error("SpineAnimation: needs a body and a sprite record");
        return nullptr;
    }
    auto anim = makeRef<SpineAnimation>(body);
    SpineAnimation* a = anim.get();
    a->setUniqueName(spriteData->ID());
    a->zOrder_ = spriteData->zOrder();
    a->affectColors_ = isTrue(settings.find("affectColors"));
    a->readAnimationLists(settings);

    const PlistValue* fileValue = settings.find("animationFile");
    const std::string file = fileValue && fileValue->isString() ? fileValue->asString() : std::string();
    // If either file is not found an error is logged, yet the skeleton is still made from the bare
    // name plus extension.
    const auto json = CrossPlatformPaths::crossplatformPathFor(file, "json", "../spinedata");
    const auto atlas = CrossPlatformPaths::crossplatformPathFor(file, "atlas", "../spinedata");
    if (!json || !atlas) zlog::error("SpineAnimation {}: skeleton files \"{}\" not found", a->uniqueName(), file);
    a->skeleton_ = SpineAnimationWrapper::skeletonWithFile(json.value_or(file + ".json"),
                                                           atlas.value_or(file + ".atlas"), 1.0f);
    a->skeleton_->setParentAnim(a);
    a->skeleton_->setPositionInPixels(CCPoint(spriteData->pos().x, spriteData->pos().y));
    const cpVect scale = spriteData->scaleVect();
    a->skeleton_->setScaleX(scale.x);
    a->skeleton_->setScaleY(scale.y);
    const cpVect rot = spriteData->rot();
    // The sprite's rotation vector as a negated angle in degrees: (0, 1) gives -90. followBody
    // later subtracts the body's own angle from this start.
    a->startAngle_ = float(-std::atan2(rot.y, rot.x) * 180.0 / std::numbers::pi);
    a->skeleton_->setRotation(a->startAngle_);
    a->animCallback_ = SpineEventCallback::initWithParent(a, a->skeleton_.get());
    // Flips come after the scale is set, negating whatever the sprite's scale was.
    if (spriteData->flipX()) a->skeleton_->setScaleX(-a->skeleton_->scaleX());
    if (spriteData->flipY()) a->skeleton_->setScaleY(-a->skeleton_->scaleY());

    // Without a master time scale the animations play at their own speed (not frozen).
    const PlistValue* master = settings.find("timeScale");
    const double m = master ? numberValue(*master) : 1.0;
    // A timeScale that is present but not a number also falls back to 1, though only its absence
    // is logged.
    a->masterTimeScale_ = std::isfinite(m) ? float(m) : 1.0f;
    if (!master) zlog::debug("SpineAnimation {}: no \"timeScale\"; using 1", a->uniqueName());

    if (a->affectColors_) {
        CCGLProgram* gradient = CCShaderCache::sharedShaderCache()->programForKey("PosTextureGradientFast");
        if (gradient) {
            a->skeleton_->setShaderProgram(gradient);
            // color1_ later receives the bottom gradient colour and color2_ the top one.
            a->color1_ = gradient->uniformLocationForName("u_color");
            a->color2_ = gradient->uniformLocationForName("u_color2");
        } else {
            zlog::error("SpineAnimation {}: program \"PosTextureGradientFast\" missing; drawn untinted", a->uniqueName());
        }
        a->skeleton_->setOpacityModifyRGB(false);
    }

    const std::string& u = a->uniqueName();
    // Event names are the unique name plus a suffix: a sprite with ID gate listens to
    // gate_PLAY_LOOP and the rest.
    a->playOnceAndStop_ = u + "_PLAY_ONCE_AND_STOP";
    a->playOnceAndHideEvent_ = u + "_PLAY_ONCE_AND_HIDE";
    a->playOnceAndContinue_ = u + "_PLAY_ONCE_AND_CONTINUE";
    a->playLoopEvent_ = u + "_PLAY_LOOP";
    a->queueOnceEvent_ = u + "_QUEUE_ONCE";
    a->queueLoopEvent_ = u + "_QUEUE_LOOP";
    a->hideAnimEvent_ = u + "_HIDE_ANIM";
    a->queueStopEvent_ = u + "_QUEUE_STOP";
    if (EventSystem* bus = EventSystem::instance()) {
        for (const std::string* name : {&a->playOnceAndStop_, &a->playOnceAndHideEvent_, &a->playOnceAndContinue_,
                                        &a->playLoopEvent_, &a->queueOnceEvent_, &a->queueLoopEvent_,
                                        &a->hideAnimEvent_, &a->queueStopEvent_})
            bus->registerListener(a, *name);
    } else {
        zlog::warn("SpineAnimation {}: no event system; nothing will play it", u);
    }

    a->topColor_ = LevelDataReader::gradTopColor(settings);
    a->bottomColor_ = LevelDataReader::gradBottomColor(settings);
    // Hiding comes last, after the skeleton exists, so setVisible reaches it.
    if (isTrue(settings.find("initiallyHidden"))) a->hideAnim();
    return anim;
}

void SpineAnimation::onBirthInWorld(GameRunner* world) {
    SimpleConstruct::onBirthInWorld(world);
    // The skeleton is shown only once the construct enters the world, at the sprite's z order.
    if (CCNode* root = GameSimulationLayer::rootLayer())
        root->addChild(skeleton_.get(), zOrder_);
    else
        zlog::error("SpineAnimation {}: no level scene root layer to show the skeleton in", uniqueName());
}

void SpineAnimation::tick(float dt, GameRunner* world, bool parentStationary) {
    SimpleConstruct::tick(dt, world, parentStationary);
    followBody();
}

void SpineAnimation::followBody() {
    if (!skeleton_) return;
    const cpVect p = pos();
    const cpVect r = rot();
    skeleton_->setPositionInPixels(CCPoint(p.x, p.y));
    // Start angle -90 with the body turned 30 degrees counterclockwise gives -120.
    skeleton_->setRotation(startAngle_ - std::atan2(r.y, r.x) * 180.0 / std::numbers::pi);
}

void SpineAnimation::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    if (eventName == hideAnimEvent_) {
        hideAnim();
        // Hiding drops the loop and the queue, so nothing restarts when the current animation
        // completes.
        currentAnimLoop_.clear();
        nextAnimName_.clear();
        hideAfterCurrent_ = loopCurrent_ = loopNext_ = false;
        return;
    }
    if (eventName == queueStopEvent_) {
        // The loop group is kept, but with loopCurrent_ false the next completion clears it and
        // playback stops there.
        hideAfterCurrent_ = loopCurrent_ = loopNext_ = false;
        nextAnimName_.clear();
        return;
    }
    const bool ours = eventName == playOnceAndStop_ || eventName == playOnceAndHideEvent_ ||
                      eventName == playOnceAndContinue_ || eventName == playLoopEvent_ ||
                      eventName == queueOnceEvent_ || eventName == queueLoopEvent_;
    if (!ours) {
        SimpleConstruct::notifyEvent(eventName, triggerer, event);
        return;
    }
    const std::string group = event.text();
    // Play and queue events must carry as text the name of a group read from the settings;
    // otherwise they are ignored.
    if (!event.isText() || animsByGroups_.find(group) == animsByGroups_.end()) {
        zlog::debug("SpineAnimation {}: event {} names no group of it", uniqueName(), eventName);
        return;
    }
    if (eventName == playOnceAndStop_) {
        hideAfterCurrent_ = loopCurrent_ = loopNext_ = false;
        currentAnimLoop_.clear();
        nextAnimName_.clear();
        playAnim(group);
    } else if (eventName == playOnceAndHideEvent_) {
        hideAfterCurrent_ = true;
        loopCurrent_ = loopNext_ = false;
        currentAnimLoop_.clear();
        nextAnimName_.clear();
        playAnim(group);
    } else if (eventName == playOnceAndContinue_) {
        hideAfterCurrent_ = false;
        // currentAnimLoop_ is left alone: while a group loops, this plays the given group once and
        // the completion then replays the loop.
        loopCurrent_ = true;
        loopNext_ = false;
        nextAnimName_.clear();
        playAnim(group);
    } else if (eventName == playLoopEvent_) {
        hideAfterCurrent_ = false;
        loopCurrent_ = true;
        loopNext_ = false;
        // Remembered so onCurrentAnimEnded can replay it; each replay picks a fresh random
        // animation from the group.
        currentAnimLoop_ = group;
        nextAnimName_.clear();
        playAnim(group);
    } else if (eventName == queueOnceEvent_) {
        hideAfterCurrent_ = false;
        loopCurrent_ = true;
        loopNext_ = false;
        nextAnimName_ = group;
        // With nothing playing, the queued group starts at once instead of waiting for a
        // completion that will not come.
        if (!isPlaying_) onCurrentAnimEnded();
    } else {  // queueLoopEvent_
        hideAfterCurrent_ = false;
        loopCurrent_ = false;
        // loopNext_ makes onCurrentAnimEnded turn the queued group into the loop when it starts.
        loopNext_ = true;
        nextAnimName_ = group;
        if (!isPlaying_) onCurrentAnimEnded();
    }
}

void SpineAnimation::onCurrentAnimEnded() {
    // Hiding wins over the queue, and the queue over the loop.
    isPlaying_ = false;
    if (hideAfterCurrent_) {
        hideAnim();
        return;
    }
    if (!nextAnimName_.empty()) {
        const std::string next = nextAnimName_;
        nextAnimName_.clear();
        // A queued loop becomes the current loop as it starts; a queued once leaves loopCurrent_
        // as its event set it, so the earlier loop resumes after it.
        if (loopNext_) {
            currentAnimLoop_ = next;
            loopCurrent_ = true;
            loopNext_ = false;
        }
        playAnim(next);
        return;
    }
    if (loopCurrent_ && !currentAnimLoop_.empty())
        playAnim(currentAnimLoop_);
    else
        currentAnimLoop_.clear();
}

std::string SpineAnimation::animFromGroup(const std::string& group) const {
    const auto it = animsByGroups_.find(group);
    if (it == animsByGroups_.end() || it->second.empty()) return {};
    const auto& names = it->second;
    // Whatever index safeRandomNdx returns, the clamp keeps it in range; a group of one name
    // always yields that name.
    const int32_t i = GameRunner::safeRandomNdx(int32_t(names.size()) - 1);
    return names[size_t(std::clamp<int32_t>(i, 0, int32_t(names.size()) - 1))];
}

void SpineAnimation::playAnim(const std::string& group) {
    isPlaying_ = true;
    if (hidden_) show();
    if (!skeleton_) return;
    // Tracks are cleared first so a previous animation does not keep playing under the new one.
    skeleton_->clearTracks();
    const std::string name = animFromGroup(group);
    if (name.empty()) return;
    setTimeScale(name);
    // Played without looping on track 0; looping comes from replaying on completion.
    if (!skeleton_->setAnimationForTrack(0, name, false))
        zlog::warn("SpineAnimation {}: the skeleton has no animation \"{}\"", uniqueName(), name);
}

void SpineAnimation::setTimeScale(const std::string& animationName) {
    if (!skeleton_) return;
    const auto it = timeScalesByAnimationName_.find(animationName);
    const float own = it != timeScalesByAnimationName_.end() ? it->second : 1.0f;
    // A name's own scale times the master: 0.5 under a master of 2 plays at 1; a name with no
    // entry uses 1.
    skeleton_->setTimeScale(own * masterTimeScale_);
}

void SpineAnimation::show() {
    if (skeleton_) skeleton_->setVisible(true);
    hidden_ = false;
}

void SpineAnimation::hideAnim() {
    if (skeleton_) skeleton_->setVisible(false);
    hidden_ = true;
}

void SpineAnimation::updateGradientColors() {
    if (!affectColors_ || !skeleton_) return;
    CCGLProgram* program = skeleton_->shaderProgram();
    if (!program) return;
    program->use();
    program->setUniformLocationWith4f(color1_, bottomColor_.r, bottomColor_.g, bottomColor_.b, bottomColor_.a);
    program->setUniformLocationWith4f(color2_, topColor_.r, topColor_.g, topColor_.b, topColor_.a);
}
