// Stages of events, sounds, touches and texts, and the timed events of records and scripts.
#include <cmath>

#include "physics/PhysicsBody.h"
#include "audio/EventListeningSoundSource.h"
#include "audio/MusicDistanceFader.h"
#include "audio/SoundDeathFader.h"
#include "scene/CameraBody.h"
#include "core/GameRunner.h"
#include "core/RepeatingEvent.h"
#include "effects/EventListeningAnimation.h"
#include "input/TouchFilterArea.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/LoaderRecordValues.h"
#include "level/LoaderStages.h"
#include "level/SimpleAnimatedTickable.h"
#include "level/SpriteData.h"
#include "level/TimedEvent.h"
#include "level/ZentLevelLoader.h"
#include "physics/SimpleConstruct.h"
#include "tutorial/TapAnimater.h"
#include "ui/HintText.h"

namespace {

using LoaderRecordValues::exactTrue;
using LoaderRecordValues::nonEmpty;
using LoaderRecordValues::placementBody;
using LoaderRecordValues::text;
using LoaderStages::each;
using LoaderStages::placed;

// Record tags that pick which sprites each stage reads; kTouchTag and kTriggerTag are also reused
// as the type numbers of the constructs built from those records.
constexpr int kTimedEventTag = 81;
constexpr int kSoundEventTag = 82;
constexpr int kRepeatingEventTag = 83;
constexpr int kTouchAreaTag = 84;
constexpr int kTextAnimationTag = 86;
constexpr int kAnimationTag = 87;
constexpr int kTapTag = 90;
constexpr int kHoldTag = 91;
constexpr int kTriggerTag = 101;
constexpr int kTipTag = 62;
constexpr int kTouchTag = 29;
constexpr int kMusicFaderTag = 164;
constexpr int kLocalizedTextTag = 167;


// A single text, or the texts of a list.
std::vector<std::string> textList(const PlistValue* v) {
    // A bare string becomes a one-element list, so eventNames and eventsOnStart may hold either
    // form; any other value, null included, goes to the shared list reader.
    if (v && v->isString()) return {v->stringValue()};
    return LoaderRecordValues::textList(v);
}


}  // namespace


ZentLevelLoader::Constructs ZentLevelLoader::initCameras() {
    cpVect at = cpvzero;
    // The camera starts at the construct registered as ZENT, or at the origin when that entry is
    // absent or null, so this stage must run after that construct is in createdConstructs_.
    if (auto it = createdConstructs_.find("ZENT"); it != createdConstructs_.end() && it->second) at = it->second->pos();
    RefPtr<CameraBody> camera = CameraBody::initAt(at);
    createdConstructs_[camera->uniqueName()] = camera;
    return {camera};
}

ZentLevelLoader::Tickables ZentLevelLoader::initRepeatingEvents() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kRepeatingEventTag))
        result.emplace_back(RepeatingEvent::initWithCustomData(r->customData()));
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initSoundDeathFader() { return {SoundDeathFader::init()}; }

RefPtr<EventListeningSoundSource> ZentLevelLoader::initSoundEvents() {
    // One source gathers the sound groups of all sound-event records; a record without an
    // eventData text adds nothing.
    RefPtr<EventListeningSoundSource> source = EventListeningSoundSource::init();
    for (SpriteData* r : dataReader_->spritesForTag(kSoundEventTag))
        if (std::optional<std::string> group = text(*r, "eventData")) source->addSoundGroup(*group);
    return source;
}

ZentLevelLoader::Constructs ZentLevelLoader::initMusicFaders() {
    // placed supplies each record's body; the fader gets no shapes and reads nothing from the
    // record here.
    return placed(this, dataReader_->spritesForTag(kMusicFaderTag), [](const SpriteData&, cpBody* body) {
        return makeRef<MusicDistanceFader>(MusicDistanceFader::kCollisionType, body, std::vector<cpShape*>{}, nullptr);
    });
}

ZentLevelLoader::Tickables ZentLevelLoader::initTouchAreas() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kTouchAreaTag)) result.emplace_back(TouchFilterArea::initAt(r->pos(), r->radius()));
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initTouches() {
    return each(this, dataReader_->spritesForTag(kTouchTag), [](const SpriteData& r) {
        auto touch = makeRef<PhysConstructBase>(kTouchTag);
        // The body comes from the record position alone; storing the construct as the body's user
        // data lets code holding only the body reach the construct.
        cpBody* body = placementBody(r.pos());
        cpBodySetUserData(body, touch.get());
        touch->setBody(body);
        touch->setAffectedByGravity(false);
        return touch;
    });
}

ZentLevelLoader::Tickables ZentLevelLoader::initTapAnimaters() {
    Tickables result;
    // Each event name is optional and passed on as read; animationStartDelay is the only number a
    // tap animater takes.
    for (SpriteData* r : dataReader_->spritesForTag(kTapTag))
        result.emplace_back(TapAnimater::initWithAnimDelay(LevelValues::floatValue(r->custom("animationStartDelay")),
                                                           text(*r, "startOnEvent"), text(*r, "finishOnEvent"),
                                                           text(*r, "killOnEvent"), r->ID(), text(*r, "pathParent"), r->pos()));
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initHoldAnimaters() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kHoldTag))
        result.emplace_back(HoldAnimater::initWithAnimDelay(
            LevelValues::floatValue(r->custom("animationStartDelay")), LevelValues::floatValue(r->custom("animLength")),
            text(*r, "startOnEvent"), text(*r, "finishOnEvent"), text(*r, "killOnEvent"), r->ID(), text(*r, "pathParent"),
            r->pos()));
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initLocalizedTexts() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kLocalizedTextTag)) {
        cpVect anchor = LevelDataReader::vectForString(r->custom("anchorPoint"));
        // relPositioning must be exactly true for the centred position; otherwise the record's own
        // position is used.
        cpVect pos = exactTrue(*r, "relPositioning") ? calcCenterizedPositionFor(*r) : r->pos();
        // Small only when the isSmall key is present and exactly true; a missing key gives false.
        bool small = r->custom("isSmall") && exactTrue(*r, "isSmall");
        // A missing text becomes an empty string rather than skipping the record.
        result.emplace_back(LocalizedText::initWithText(text(*r, "text").value_or(""), pos, text(*r, "fadeOnEvent"), anchor,
                                                        exactTrue(*r, "inHudLayer"), small));
    }
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initAnimatedTexts() {
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kTextAnimationTag)) {
        // moveWithCamera is read with looseFlag, unlike the exactTrue checks around it, and is
        // false when the key is absent.
        bool moveWithCamera = r->custom("moveWithCamera") && LevelValues::looseFlag(r->custom("moveWithCamera"));
        // Scale falls back to 1 when fontSize is missing or empty; a fontSize of 2 gives scale 2.
        float scale = nonEmpty(*r, "fontSize") ? LevelValues::floatValue(r->custom("fontSize")) : 1.0f;
        cpVect pos = exactTrue(*r, "relPositioning") ? calcCenterizedPositionFor(*r) : r->pos();
        RefPtr<AnimatedText> t = AnimatedText::initAt(pos, text(*r, "text").value_or(""), r->ID(), text(*r, "pathParent"),
                                                      r->zOrder(), moveWithCamera, text(*r, "font").value_or(""));
        if (std::optional<std::string> e = nonEmpty(*r, "fadeInEvent")) t->fadeInAt(*e);
        if (std::optional<std::string> e = nonEmpty(*r, "fadeOutEvent")) t->fadeOutAt(*e);
        t->setScale(scale);
        t->setRotation(r->rot());
        result.emplace_back(t);
    }
    return result;
}

ZentLevelLoader::Constructs ZentLevelLoader::initHintTexts() {
    return each(this, dataReader_->spritesForTag(kTipTag),
                [](const SpriteData& r) { return HintText::initAt(r.pos(), r.customData()); });
}

ZentLevelLoader::Constructs ZentLevelLoader::initEventListeningAnimations() {
    return placed(this, dataReader_->spritesForTag(kAnimationTag), [](const SpriteData& r, cpBody* body) {
        // The offset from the record's position to its rotation position is turned by minus the
        // record's angle. For rot (0,1), a is π/2, so d (0,5) gives offset (5,0).
        cpVect d = cpvsub(r.rotPos(), r.pos());
        double a = std::atan2(r.rot().y, r.rot().x);
        cpVect offset = cpv(d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a));
        return EventListeningAnimation::initWithSettings(r.customData(), body, r.ID(), r.scaleVect(), r.rot(), offset);
    });
}

ZentLevelLoader::Constructs ZentLevelLoader::initTriggers() {
    return placed(this, dataReader_->spritesForTag(kTriggerTag), [](const SpriteData& r, cpBody* body) {
        // A fixed circle of radius 28 centred on the body, logged under the record's ID.
        cpShape* shape = GameRunner::circleShapeLogging(r.ID(), body, 28, cpvzero);
        auto trigger = makeRef<SimpleConstruct>(kTriggerTag, body, std::vector<cpShape*>{shape}, nullptr);
        cpBodySetUserData(body, trigger.get());
        cpBodyActivate(body);
        trigger->setCollisionLayers(128);
        cpBodyActivate(body);
        trigger->setCollisionGroup(1004);
        return trigger;
    });
}

float ZentLevelLoader::findRestartLocationFromKeys() {
    // Both statics keep their values between calls, so a fraction chosen once is returned again
    // while a step key is held.
    static float fraction = 0;
    static int offset = 0;
    // A key below 10 picks a fraction in tenths, the first such key met in iteration winning: key
    // 3 gives (3+1)/10 = 0.4, and the offset resets.
    for (int k : keyboardState_) {
        if (k < 10) {
            fraction = static_cast<float>(k + 1) / 10.0f;
            offset = 0;
            return fraction;
        }
    }
    // Key 10 is checked before 11, so holding both only steps the offset down by 30; either
    // returns the last fraction, 0 if no digit key was pressed yet.
    if (keyboardState_.count(10)) {
        offset -= 30;
        return fraction;
    }
    if (keyboardState_.count(11)) {
        offset += 30;
        return fraction;
    }
    // Key 12 repeats the last fraction; with no handled key held the result is -1.
    if (keyboardState_.count(12)) return fraction;
    return -1;
}

// ---------------------------------------------------------------- timed events

ZentLevelLoader::Tickables ZentLevelLoader::initTimeEvents() {
    // One timed event per record, named by the record's ID; the two event lists accept a string or
    // a list, and fireAt is read as a float.
    Tickables result;
    for (SpriteData* r : dataReader_->spritesForTag(kTimedEventTag)) {
        RefPtr<TimedEvent> t = TimedEvent::initWithEventNames(
            textList(r->custom("eventNames")), textList(r->custom("eventsOnStart")), text(*r, "startOnEvent"),
            text(*r, "finishOnEvent"), text(*r, "pauseOnEvent"), text(*r, "unpauseOnEvent"), text(*r, "killOnEvent"),
            LevelValues::floatValue(r->custom("fireAt")), r->ID());
        t->setUniqueName(r->ID());
        t->setRepeatable(exactTrue(*r, "eventRepeatable"));
        t->setEventData(text(*r, "eventData"));
        result.emplace_back(t);
    }
    return result;
}

ZentLevelLoader::Tickables ZentLevelLoader::initTimeEventsFromScript(const std::vector<PlistValue>& scripts, bool force,
                                                                     EventListeningSoundSource* soundSource) {
    Tickables result;
    // n counts only built events, so names stay consecutive: entries [non-dict, A, excluded B, C]
    // give A SYS_SE_0 and C SYS_SE_1.
    int n = 0;
    for (const PlistValue& entry : scripts) {
        if (!entry.isDict()) continue;
        auto value = [&](const char* key) { return LevelValues::text(entry.find(key)); };
        std::optional<std::string> includedIf = value("includedIf");
        // Unless forced, an entry is kept only when its includedIf logic holds; with no data
        // reader a default-constructed reader judges it.
        if (!force && !(dataReader_ ? dataReader_->currentlyIncludedLogicString(includedIf)
                                    : LevelDataReader().currentlyIncludedLogicString(includedIf)))
            continue;
        std::string name = "SYS_SE_" + std::to_string(n);
        float delay = LevelValues::floatValue(entry.find("delay"));
        std::vector<std::string> events;
        std::optional<std::string> shoot = value("shootEvent");
        if (shoot) events.push_back(*shoot);
        std::vector<std::string> endEvents, startEvents;
        // A positive delay fires shootEvent when the timer ends; a delay of 0 or less fires it at
        // the start. With no shootEvent both lists are empty.
        if (delay > 0) endEvents = events;
        else startEvents = events;
        // startEvent and cancelOn fill the start and finish trigger slots; pause, unpause and kill
        // triggers are never set from scripts.
        RefPtr<TimedEvent> t = TimedEvent::initWithEventNames(endEvents, startEvents, value("startEvent"), value("cancelOn"),
                                                              std::nullopt, std::nullopt, std::nullopt, delay, name);
        // Forced entries skipped the check above, so a non-empty includedIf is stored on the event
        // instead.
        if (force && includedIf && !includedIf->empty()) t->setIncludedIf(includedIf);
        t->setUniqueName(name);
        t->setRepeatable(true);
        t->setEventData(value("eventData"));
        result.emplace_back(t);
        ++n;
        // Only kept entries reach here; a sound-starting shootEvent with eventData also adds that
        // group to the given source, when there is one.
        if (soundSource && shoot && (*shoot == "PLAY_SOUND" || *shoot == "START_PLAYING_SOUND"))
            if (std::optional<std::string> group = value("eventData")) soundSource->addSoundGroup(*group);
    }
    return result;
}
