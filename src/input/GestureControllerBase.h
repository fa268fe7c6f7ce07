#pragma once
// The base of every touch controller. It takes the scene's raw touches from the framework's touch
// dispatcher, keeps one TouchData record per finger, applies the class-wide touch switch, the
// controller's own lock and an optional touch limiter, and calls the hooks below, which subclasses
// override to turn touches into actions. It also holds the gameplay action locks that level scripts
// set through events, the click that refuses a touch, and the key table handed from level to level.
//
// Exactly one controller is current: the last one post-initialised (the level scene does that when it
// adopts the controller), until it is destroyed. The level scene drives its tick after every world step.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "framework/CCLayer.h"
#include "input/GestureCommand.h"
#include "input/TouchData.h"

class ZetSoundSource;

class GestureControllerBase : public CCLayer, public EventListener, public TouchDelegate {
public:
    static constexpr int kKeyCount = 40;
    // Seconds of simulation time within which a touch counts as a tap.
    static constexpr float kTapWindow = 0.15f;

    static RefPtr<GestureControllerBase> node();
    GestureControllerBase();
    ~GestureControllerBase() override;

    // ---- class side ----
    static GestureControllerBase* instance() { return current(); }
    static GestureControllerBase* unsafeInstance() { return current(); }
    static void setInstance(GestureControllerBase* c) { current() = c; }
    // The class-wide touch switch: off while a level scene is being built, on from its first step.
    // While it is off every touch is ignored without a sound.
    static void lockControls() { classLock() = true; }
    static void unlockControls() {
        classLock() = false;
        waitsForTap() = false;
    }
    // The switch off until the player's tap (a tutorial level's hint screen): the fingers down are
    // cancelled, and the next finger put down reaches the controls, which make it a tap at once.
    static void lockControlsUntilTap();
    static bool waitingForTap() { return classLock() && waitsForTap(); }
    // The class-wide switch is off.
    static bool controlsLocked() { return classLock(); }
    static bool touchesEnabled() { return !classLock(); }
    // The tap test: at most kTapWindow simulation seconds since the finger started (single
    // precision). Depends only on the start, so a finger still down is a tap for its first 0.15 s.
    static bool isTap(const TouchData* d);

    // ---- life cycle ----
    bool init() override;
    // Prepares the shortcut sound groups, registers for the lock events and clears the action
    // locks; the owner calls it once after creating the controller.
    virtual void postInit();

    // ---- framework entry points (all fingers of one event) ----
    void ccTouchesBegan(const CCTouchSet& touches, CCEvent* event) override;
    void ccTouchesMoved(const CCTouchSet& touches, CCEvent* event) override;
    void ccTouchesEnded(const CCTouchSet& touches, CCEvent* event) override;
    // The platform took the fingers away (focus lost, system gesture): they are forgotten.
    void ccTouchesCancelled(const CCTouchSet& touches, CCEvent* event) override;
    // A desktop's three-finger command (Escape, the right mouse button) at a point in view
    // coordinates (window units, y down): handed, as threeFingerCommandAt, to the controls that
    // take the running scene's touches (the current controller, or one of the scene's layers).
    static void threeFingerCommandAtView(float x, float y);

    // ---- touch pipelines ----
    virtual void onInputBegan(TouchInput* t);
    virtual void onInputMoved(TouchInput* t);
    virtual void onInputEnded(TouchInput* t);
    // Drops a finger: onTouchCancelled first, then the finger leaves both sets.
    virtual void cancelTouch(TouchInput* t);
    // The desktop's stand-in for three fingers at the place of `at`: what three fingers put down
    // there do in this controller, under the same switches and locks, without the tap or hold a
    // single finger would also make. The base does nothing, as its fingers do nothing.
    virtual void threeFingerCommandAt(TouchInput* at) { (void)at; }
    // Whether a finger put down at the place of `at` would reach the controller's hooks: not while
    // the class-wide switch is off (unless it waits for the player's tap) or a touch has started the
    // way into the brush tutorial; not while the
    // controller is locked (the refusal clicks, as for a finger); not when the limiter refuses it.
    bool takesTouchAt(TouchInput* at);
    // The record of that finger, or null. A record whose finger jumped more than 1000 points is
    // restarted as a fresh record at the end of the set, and the answer is null.
    TouchData* findDataFor(TouchInput* t);
    void removeTouchFromCurrentTouches(TouchInput* t);

    // ---- locks ----
    // The controller refuses touches: locked, or the level has not run its first step yet.
    bool areControlsLocked() const { return isLocked_ || !firstTickCalled_; }
    virtual void setIsLocked(bool locked) { isLocked_ = locked; }
    bool isLocked() const { return isLocked_; }
    bool firstTickCalled() const { return firstTickCalled_; }
    void setFirstTickCalled(bool b) { firstTickCalled_ = b; }
    bool walkLocked() const { return walkLocked_; }
    bool jumpLocked() const { return jumpLocked_; }
    bool ropeLocked() const { return ropeLocked_; }
    bool shortenLocked() const { return shortenLocked_; }
    void setWalkLocked(bool b) { walkLocked_ = b; }
    void setJumpLocked(bool b) { jumpLocked_ = b; }
    void setRopeLocked(bool b) { ropeLocked_ = b; }
    void setShortenLocked(bool b) { shortenLocked_ = b; }
    bool walkUnlocked() const { return !walkLocked_; }
    bool jumpUnlocked() const { return !jumpLocked_; }
    bool ninjaRopeUnlocked() const { return !ropeLocked_; }
    bool ninjaRopeShortenUnlocked() const { return !shortenLocked_; }
    bool threeFingersLocked() const { return threeFingersLocked_; }
    void setThreeFingersLocked(bool b) { threeFingersLocked_ = b; }

    // ---- keys ----
    // The flag of key 0..39 (false out of range).
    bool keyDown(int index) const;
    void setKeyDown(int index, bool down);
    // The indices whose flag is set, ascending.
    virtual std::set<int> keysDown();

    // ---- limiter and listeners ----
    TouchLimiter* touchLimiter() const { return touchLimiter_; }
    // At most one limiter; it is kept alive while set when it is a Ref.
    void setTouchLimiter(TouchLimiter* limiter);
    void addTouchListener(TouchListener* listener);
    void removeTouchListener(TouchListener* listener);
    const std::vector<TouchListener*>& touchListeners() const { return touchListeners_; }

    // ---- the rest ----
    virtual void onDisabledClick();
    void startTutorial();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    void draw() override;
    CCNode* displayLayer() override { return this; }
    std::vector<RefPtr<GestureCommand>> recordedGestures() override { return {}; }
    void tick(float dt, bool paused) override { (void)dt, (void)paused; }

    const std::vector<RefPtr<TouchInput>>& currentTouches() const { return currentTouches_; }
    const std::vector<RefPtr<TouchData>>& currentTouchData() const { return currentTouchData_; }
    CCPoint cursorPos() const { return cursorPos_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    bool tutorialMode() const { return tutorialMode_; }
    void setTutorialMode(bool on) { tutorialMode_ = on; }
    bool tutorialStarted() const { return tutorialStarted_; }

    // ---- hooks (empty in the base) ----
    virtual void onTouchBegan(TouchData*) {}
    // True suppresses handleTouchMove.
    virtual bool preHandleTouchMove(TouchData*, CCPoint, CCPoint) { return false; }
    virtual void handleTouchMove(TouchData*, CCPoint from, CCPoint to) { (void)from, (void)to; }
    virtual void onTap(TouchData*) {}
    virtual void handleTouchUp(TouchData*) {}
    // Its answer is not used by the base.
    virtual bool preHandleTouchEnd(TouchData*) { return false; }
    virtual void handleSwipeFrom(CCPoint from, CCPoint to) { (void)from, (void)to; }
    virtual void onTouchCancelled() {}
    // Three or more fingers (the base never calls it itself): the game-state and trailer actions
    // of ThreeFingerActions unless a controller overrides it.
    virtual void onThreeFingers(ThreeFingerLocationWrapper* w);
    // The centre and screen region of the given fingers.
    RefPtr<ThreeFingerLocationWrapper> calcTFL(const std::vector<RefPtr<TouchData>>& fingers) const;
    // The recorded three-finger command of a running level: the in-level controls make the command,
    // run it and append it to their record. The base makes the creature give up, unrecorded.
    virtual void runThreeFingerCommand(ThreeFingerLocationWrapper* w);
    virtual void cleanTouchesWorkaround() {}
    virtual void testSpawnBunny() {}

    // The events the controller listens to, in registration order.
    static const std::vector<std::string>& lockEventNames();

private:
    static GestureControllerBase*& current() {
        static GestureControllerBase* c = nullptr;
        return c;
    }
    static bool& classLock() {
        static bool locked = false;
        return locked;
    }
    static bool& waitsForTap() {
        static bool waits = false;
        return waits;
    }
    void cancelAllTouches();
    void addTouchData(TouchData* d);
    void removeTouchData(TouchData* d);

    std::array<uint8_t, kKeyCount> keyFlags_{};
    std::vector<RefPtr<TouchInput>> currentTouches_;
    std::vector<RefPtr<TouchData>> currentTouchData_;
    TouchLimiter* touchLimiter_ = nullptr;
    RefPtr<Ref> touchLimiterHold_;
    std::vector<TouchListener*> touchListeners_;
    std::vector<RefPtr<Ref>> touchListenerHolds_;
    bool isLocked_ = false;
    bool firstTickCalled_ = false;
    bool walkLocked_ = false, jumpLocked_ = false, ropeLocked_ = false, shortenLocked_ = false;
    CCPoint cursorPos_;
    RefPtr<ZetSoundSource> soundSource_;
    bool threeFingersLocked_ = false;
    bool tutorialMode_ = false;
    bool tutorialStarted_ = false;
};
