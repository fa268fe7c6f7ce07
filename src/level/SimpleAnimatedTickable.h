#pragma once
// Event-started timed animations. SimpleAnimatedTickable is a tickable that listens to up to five named
// events (start, end, finalize, pause, unpause), waits a delay after its start event, runs an animation
// clock of a given length (a negative length never ends), optionally repeats, can follow a construct
// found by name, and announces its progress with "<ID>_STARTED", "<ID>_ENDED", "<ID>_FINISHED" and
// "<ID>_KILLED". Its kinds override the hooks.
//
// Also here: AnimatedText (a bitmap-font text), PathFollowerEventListener (holds a construct's path
// movement until events say go), LocalizedText (a translated label that fades out on an event) and
// LAHideSprite (hides a level sprite after a delay).
#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "framework/CCLabelBMFont.h"
#include "framework/CCLabelTTF.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"
#include "render/AnimatedSprite.h"
#include "ui/UncoveredArea.h"

class PhysConstruct;
class PhysConstructBase;
class SpriteData;

class SimpleAnimatedTickable : public Ref, public Tickable, public EventListener {
public:
    using OptText = std::optional<std::string>;

    // Registers with the current event bus for each present, non-empty event (start, end, finalize,
    // pause, unpause in that order).
    void initWithAnimDelay(float delay, float animLength, const OptText& startEvent, const OptText& endEvent,
                           const OptText& pauseEvent, const OptText& unpauseEvent, const OptText& finalizeEvent,
                           const std::string& identifier, const OptText& pathParent);

    void tick(float dt) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    // ---- hooks ----
    virtual void tickCallback(float dt) { (void)dt; }
    virtual void returnToAnimationStart() {}
    virtual void onAnimationStarted() {}
    virtual void onAnimationTick(float dt) { (void)dt; }
    virtual void onAnimationEndReached() {}
    virtual void onAnimationTickAfterFinished() {}
    virtual void onAnimationFinished() {}
    virtual void onPause(bool paused) { (void)paused; }
    virtual bool atEnd() { return animTimer_ > animLength_ && animLength_ >= 0; }
    virtual cpVect originPos() { return cpvzero; }

    // ---- fields ----
    const std::string& ID() const { return ID_; }
    void setID(std::string id) { ID_ = std::move(id); }
    const OptText& startEvent() const { return startEvent_; }
    void setStartEvent(OptText e) { startEvent_ = std::move(e); }
    const OptText& endEvent() const { return endEvent_; }
    void setEndEvent(OptText e) { endEvent_ = std::move(e); }
    const OptText& pauseEvent() const { return pauseEvent_; }
    void setPauseEvent(OptText e) { pauseEvent_ = std::move(e); }
    const OptText& unpauseEvent() const { return unpauseEvent_; }
    void setUnpauseEvent(OptText e) { unpauseEvent_ = std::move(e); }
    const OptText& finalizeEvent() const { return finalizeEvent_; }
    void setFinalizeEvent(OptText e) { finalizeEvent_ = std::move(e); }
    const OptText& pathParentName() const { return pathParentName_; }
    void setPathParentName(OptText n) { pathParentName_ = std::move(n); }
    float animTimer() const { return animTimer_; }
    void setAnimTimer(float t) { animTimer_ = t; }
    float delay() const { return delay_; }
    void setDelay(float d) { delay_ = d; }
    float delayTimer() const { return delayTimer_; }
    void setDelayTimer(float t) { delayTimer_ = t; }
    float animLength() const { return animLength_; }
    void setAnimLength(float l) { animLength_ = l; }
    bool active() const { return active_; }
    void setActive(bool a) { active_ = a; }
    bool repeating() const { return repeating_; }
    void setRepeating(bool r) { repeating_ = r; }
    PhysConstruct* pathParent() const;
    void setPathParent(PhysConstruct* p);
    bool initialized() const { return initialized_; }
    void setInitialized(bool i) { initialized_ = i; }
    cpVect parentOffset() const { return parentOffset_; }
    void setParentOffset(cpVect o) { parentOffset_ = o; }
    bool isFinalized() const { return isFinalized_; }
    void setIsFinalized(bool f) { isFinalized_ = f; }
    bool isPaused() const { return isPaused_; }
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string n) { uniqueName_ = std::move(n); }

protected:
    void fireOwn(const char* suffix);

private:
    std::string ID_;
    OptText startEvent_, endEvent_, pauseEvent_, unpauseEvent_, finalizeEvent_;
    OptText pathParentName_;
    float animTimer_ = 0;
    float delay_ = 0;
    float delayTimer_ = 0;
    float animLength_ = 0;
    bool active_ = false;
    bool repeating_ = false;
    WeakRef<PhysConstruct> pathParent_;
    bool initialized_ = false;
    cpVect parentOffset_ = cpvzero;
    bool isFinalized_ = false;
    bool isPaused_ = false;
    std::string uniqueName_;
};

// A bitmap-font text placed in the head-up layer or the level's root layer. The loader's texts are
// shown whole at once (length 0) and only react to their fade-in and fade-out events.
class AnimatedText : public SimpleAnimatedTickable {
public:
    static RefPtr<AnimatedText> initAt(cpVect pos, const std::string& text, const std::string& identifier,
                                       const OptText& pathParent, int zIndex, bool moveWithCamera, const std::string& font);

    void fadeInAt(const std::string& eventName);
    void fadeOutAt(const std::string& eventName);
    void setScale(float scale);
    // Turns the label by minus the vector's angle.
    void setRotation(cpVect rot);
    void updateFade(float dt);

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tickCallback(float dt) override { updateFade(dt); }
    void returnToAnimationStart() override;
    void onAnimationTick(float dt) override;
    void onAnimationFinished() override;
    void onAnimationTickAfterFinished(float dt);
    cpVect originPos() override;
    void onRemoveInWorld(GameRunner* world) override;

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    CCLabelBMFont* textLabel() const { return textLabel_.get(); }
    const OptText& fadeInEvent() const { return fadeInEvent_; }
    const OptText& fadeOutEvent() const { return fadeOutEvent_; }
    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    cpVect rot() const { return rot_; }
    bool doFade() const { return doFade_; }
    void setDoFade(bool f) { doFade_ = f; }
    float fadeTime() const { return fadeTime_; }
    void setFadeTime(float t) { fadeTime_ = t; }

private:
    std::string text_;
    RefPtr<CCLabelBMFont> textLabel_;
    OptText fadeInEvent_, fadeOutEvent_;
    float fadeInTimer_ = 0, fadeOutTimer_ = 0;
    cpVect pos_ = cpvzero;
    cpVect rot_ = cpv(1, 0);
    bool doFade_ = false;
    float fadeTime_ = 0;
};

// A sprite-sheet animation of numbered frames in the level's root layer, optionally following a
// construct; shown while it runs unless always visible.
class AnimationHolder : public SimpleAnimatedTickable {
public:
    static RefPtr<AnimationHolder> initWithAnimDelay(float delay, float animLength, const OptText& startEvent, const OptText& endEvent,
                                                     const OptText& pauseEvent, const OptText& unpauseEvent,
                                                     const OptText& finalizeEvent, bool repeating, const std::string& spriteSheet,
                                                     const std::string& frameName, int firstFrame, int nLeadingZeros, int zIndex,
                                                     const std::string& identifier, cpVect pos, cpVect rot, cpVect anchorPoint,
                                                     const OptText& pathParent, bool useRealFrameRate);

    void tick(float dt) override;
    bool atEnd() override;
    void onAnimationEndReached() override;
    void returnToAnimationStart() override;
    void onAnimationTick(float dt) override;
    void onAnimationFinished() override;
    cpVect originPos() override;
    void onRemoveInWorld(GameRunner* world) override;

    AnimatedSprite* anim() const { return anim_.get(); }
    cpVect initialRot() const { return initialRot_; }
    void setInitialRot(cpVect r) { initialRot_ = r; }
    bool allwaysVisible() const { return allwaysVisible_; }
    void setAllwaysVisible(bool v);

private:
    RefPtr<AnimatedSprite> anim_;
    cpVect initialRot_ = cpv(1, 0);
    bool allwaysVisible_ = false;
};

// Holds a construct's path movement until its start event, pauses and resumes it, and on its end
// event puts the path back to its start and stops the construct.
class PathFollowerEventListener : public SimpleAnimatedTickable {
public:
    static RefPtr<PathFollowerEventListener> initWithAnimDelay(float delay, float animLength, const OptText& startEvent,
                                                               const OptText& endEvent, const OptText& pauseEvent,
                                                               const OptText& unpauseEvent, PhysConstructBase* pathFollower);

    void onAnimationStarted() override;
    void returnToAnimationStart() override;
    void onPause(bool paused) override;
    void onAnimationFinished() override;
    cpVect originPos() override;

    PhysConstructBase* pathFollower() const;

private:
    WeakRef<PhysConstruct> pathFollower_;
};

// A translated system-font label that fades out over 0.5 s once any event it listens to fires.
class LocalizedText : public Ref, public Tickable, public EventListener {
public:
    static RefPtr<LocalizedText> initWithText(const std::string& textKey, cpVect at, const std::optional<std::string>& fadeOutEvent,
                                              cpVect anchorPoint, bool hudLayer, bool isSmall);

    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return true; }

    CCLabelTTF* label() const { return label_.get(); }
    // The node the label hangs from: at the text's place, moved clear of the HUD when drawn.
    UncoveredNode* holder() const { return holder_.get(); }
    bool fadingOut() const { return fadingOut_; }
    // The font size the label was made at.
    int fontSize() const { return fontSize_; }

private:
    RefPtr<CCLabelTTF> label_;
    RefPtr<UncoveredNode> holder_;
    bool fadingOut_ = false;
    float fadeTimer_ = 0;
    int fontSize_ = 22;
};

// A level animation that hides a level sprite (looked up by name) once its delay has run out.
class LAHideSprite : public Ref {
public:
    // Target "fadeTarget" and wait time "delay" of the record's custom data.
    static RefPtr<LAHideSprite> initWithData(const SpriteData& record);

    // True once the sprite has been hidden.
    bool tick(float dt);
    void executeInstantly();
    void reload();

    const std::string& targetName() const { return targetName_; }
    CCNode* targetSprite() const { return targetSprite_.get(); }

private:
    void findTarget();

    std::string targetName_;
    WeakRef<CCNode> targetSprite_;
    float waitTimer_ = 0;
    float initialWaitTime_ = 0;
};
