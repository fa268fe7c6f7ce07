#include "input/GestureControllerBase.h"

#include <algorithm>

#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Zent2.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "framework/CCTouch.h"
#include "input/ThreeFingerActions.h"
#include "tutorial/BTStartBlurLayer.h"

namespace {
const char* const kDisabledClick = "DISABLED_CLICK";

// Whether the controller tracks that finger (by its adapter or its record).
bool tracks(const GestureControllerBase& c, TouchInput* t) {
    const void* original = t->originalTouch();
    return std::any_of(c.currentTouches().begin(), c.currentTouches().end(),
                       [&](const RefPtr<TouchInput>& i) { return i->originalTouch() == original; }) ||
           std::any_of(c.currentTouchData().begin(), c.currentTouchData().end(),
                       [&](const RefPtr<TouchData>& d) { return d->touch()->originalTouch() == original; });
}

// Cancels that finger when the controller tracks it: it ends without an action of its own (the
// subclass hears onTouchCancelled and closes what it holds).
void dropIfTracked(GestureControllerBase& c, TouchInput* t) {
    if (tracks(c, t)) c.cancelTouch(t);
}

// The controls that take the running scene's touches: the current controller when it is on stage;
// else a controller among the running scene's layers. A scene can run while the current controller
// waits in another one: the brush tutorial runs while the level it leads into, with its controls,
// is already built.
GestureControllerBase* runningSceneController() {
    GestureControllerBase* current = GestureControllerBase::instance();
    if (current && current->isRunning()) return current;
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = director ? director->runningScene() : nullptr;
    if (!scene) return nullptr;
    for (const RefPtr<CCNode>& child : scene->children())
        if (auto* c = dynamic_cast<GestureControllerBase*>(child.get()); c && c->isRunning()) return c;
    return nullptr;
}
}  // namespace

RefPtr<GestureControllerBase> GestureControllerBase::node() {
    RefPtr<GestureControllerBase> c = makeRef<GestureControllerBase>();
    c->init();
    return c;
}

GestureControllerBase::GestureControllerBase() = default;

GestureControllerBase::~GestureControllerBase() {
    if (current() == this) current() = nullptr;
}

bool GestureControllerBase::isTap(const TouchData* d) {
    if (!d) return false;
    return currentSimulationSeconds() - d->startTimeStamp() <= kTapWindow;
}

const std::vector<std::string>& GestureControllerBase::lockEventNames() {
    static const std::vector<std::string> names = {
        "PAUSE",     "UNPAUSE",     "LOCK_CONTROLS", "UNLOCK_CONTROLS", "LEVEL_STARTED", "TUTORIAL_STARTED",
        "ZENT_DIED", "EATING_STARTED", "LOCK_WALK",  "LOCK_JUMP",       "LOCK_ROPE",     "LOCK_SHORTEN",
        "UNLOCK_WALK", "UNLOCK_JUMP", "UNLOCK_ROPE", "UNLOCK_SHORTEN", "LOCK_SUICIDE"};
    return names;
}

bool GestureControllerBase::init() {
    if (!CCLayer::init()) return false;
    soundSource_ = makeRef<ZetSoundSource>();
    soundSource_->initGroupOfDataName(kDisabledClick);
    touchListeners_.clear();
    touchListenerHolds_.clear();
    setIsTouchEnabled(true);
    currentTouches_.clear();
    currentTouchData_.clear();
    isLocked_ = false;
    threeFingersLocked_ = false;
    keyFlags_.fill(0);
    // The controller becomes current in postInit, once a level scene has adopted it: a controller
    // made for a scene change that is then refused must not replace (and on its end clear) the
    // running level's controller.
    return true;
}

void GestureControllerBase::postInit() {
    current() = this;
    // The shortcut sound groups have no settings entries yet; nothing to prepare for them.
    for (const std::string& name : lockEventNames()) EventSystem::listen(this, name);
    walkLocked_ = jumpLocked_ = ropeLocked_ = shortenLocked_ = false;
}

// ---- framework entry points -------------------------------------------------------------------

void GestureControllerBase::lockControlsUntilTap() {
    classLock() = true;
    waitsForTap() = true;
    if (GestureControllerBase* c = instance()) c->cancelAllTouches();
}

void GestureControllerBase::cancelAllTouches() {
    RefPtr<GestureControllerBase> keep(this);
    const std::vector<RefPtr<TouchInput>> fingers = currentTouches_;
    for (const RefPtr<TouchInput>& t : fingers) cancelTouch(t.get());
}

void GestureControllerBase::ccTouchesBegan(const CCTouchSet& touches, CCEvent*) {
    if (classLock() && !waitsForTap()) return;
    if (tutorialMode_) {
        startTutorial();
        return;
    }
    RefPtr<GestureControllerBase> keep(this);
    for (CCTouch* t : touches) onInputBegan(InputWrapper::wrap(t).get());
}

void GestureControllerBase::ccTouchesMoved(const CCTouchSet& touches, CCEvent*) {
    if (classLock() || tutorialMode_) return;
    RefPtr<GestureControllerBase> keep(this);
    for (CCTouch* t : touches) onInputMoved(InputWrapper::wrap(t).get());
}

void GestureControllerBase::ccTouchesEnded(const CCTouchSet& touches, CCEvent*) {
    if (tutorialMode_) return;
    RefPtr<GestureControllerBase> keep(this);
    for (CCTouch* t : touches) {
        RefPtr<InputWrapper> w = InputWrapper::wrap(t);
        // A finger lifted while touches are switched off still ends: left tracked, it would go on
        // holding once they are switched on again, with no finger down.
        if (classLock())
            dropIfTracked(*this, w.get());
        else
            onInputEnded(w.get());
    }
}

void GestureControllerBase::ccTouchesCancelled(const CCTouchSet& touches, CCEvent*) {
    // A cancelled finger must not stay behind: it would count towards three fingers and keep a
    // hold open. Only fingers the controller tracks are cancelled (and the subclass told).
    RefPtr<GestureControllerBase> keep(this);
    for (CCTouch* t : touches) dropIfTracked(*this, InputWrapper::wrap(t).get());
}

void GestureControllerBase::threeFingerCommandAtView(float x, float y) {
    // Only the controls of the running scene take touches from the dispatcher.
    GestureControllerBase* controller = runningSceneController();
    if (!controller) return;
    RefPtr<GestureControllerBase> keep(controller);
    RefPtr<CCTouch> touch = makeRef<CCTouch>();
    touch->setTouchInfo(-1, x, y);
    controller->threeFingerCommandAt(InputWrapper::wrap(touch.get()).get());
}

bool GestureControllerBase::takesTouchAt(TouchInput* at) {
    // Once a touch has started the way into the brush tutorial, the level waits for it. A hint
    // screen that waits for the player lets the player's touch through, as ccTouchesBegan does.
    if (!at || (classLock() && !waitsForTap()) || (tutorialMode_ && tutorialStarted_)) return false;
    if (areControlsLocked()) {
        onDisabledClick();
        return false;
    }
    if (touchLimiter_) {
        RefPtr<Ref> keepLimiter = touchLimiterHold_;
        RefPtr<TouchData> d = TouchData::initForTouch(at);
        if (touchLimiter_->limitedTouch(d.get())) return false;
    }
    return true;
}

// ---- pipelines --------------------------------------------------------------------------------

void GestureControllerBase::onInputBegan(TouchInput* t) {
    RefPtr<TouchInput> keepInput(t);
    cursorPos_ = t->touchLocation();
    RefPtr<TouchData> d = TouchData::initForTouch(t);
    if (areControlsLocked()) {
        onDisabledClick();
    } else {
        if (touchLimiter_) {
            RefPtr<Ref> keepLimiter = touchLimiterHold_;
            if (touchLimiter_->limitedTouch(d.get())) return;
        }
        if (std::none_of(currentTouches_.begin(), currentTouches_.end(),
                         [&](const RefPtr<TouchInput>& c) { return c.get() == t; }))
            currentTouches_.push_back(t);
        addTouchData(d.get());
        onTouchBegan(d.get());
    }
    // Every listener is told, on a copy of the list; those that answer true leave it afterwards.
    const std::vector<TouchListener*> listeners = touchListeners_;
    const std::vector<RefPtr<Ref>> holds = touchListenerHolds_;
    std::vector<TouchListener*> done;
    for (TouchListener* l : listeners)
        if (l->onTouchDown(d.get(), isLocked_)) done.push_back(l);
    for (TouchListener* l : done) removeTouchListener(l);
}

void GestureControllerBase::onInputMoved(TouchInput* t) {
    if (areControlsLocked()) return;
    RefPtr<TouchInput> keepInput(t);
    RefPtr<TouchData> d(findDataFor(t));
    if (!d) return;
    d->recordMovement(t);
    if (touchLimiter_) {
        RefPtr<Ref> keepLimiter = touchLimiterHold_;
        if (touchLimiter_->limitedTouch(d.get())) {
            cancelTouch(d->touch());
            return;
        }
    }
    const auto& samples = d->recordedLocations();
    const CCPoint from = samples.size() >= 2 ? samples[samples.size() - 2]->v() : samples.back()->v();
    const CCPoint to = d->latestPosition();
    if (!preHandleTouchMove(d.get(), from, to)) handleTouchMove(d.get(), from, to);
}

void GestureControllerBase::onInputEnded(TouchInput* t) {
    RefPtr<TouchInput> keepInput(t);
    if (areControlsLocked()) {
        // The finger ends all the same, but a locked controller acts on nothing: no tap, and an
        // open hold only closes.
        dropIfTracked(*this, t);
        return;
    }
    RefPtr<TouchData> d(findDataFor(t));
    if (!d) return;
    d->recordTouchUp(t);
    if (touchLimiter_) {
        RefPtr<Ref> keepLimiter = touchLimiterHold_;
        if (touchLimiter_->limitedTouch(d.get())) {
            cancelTouch(d->touch());
            return;
        }
    }
    removeTouchFromCurrentTouches(t);
    preHandleTouchEnd(d.get());
    if (!d->hasBeenProcessed()) {
        if (isTap(d.get())) {
            onTap(d.get());
        } else if (!d->isSwipe()) {
            handleTouchUp(d.get());
        } else if (d->hasBeenSwiped()) {
            handleTouchUp(d.get());
        } else if (d->isLongEnoughForSwipe()) {
            d->setHasBeenSwiped(true);
            handleSwipeFrom(d->firstPosition(), d->latestPosition());
        } else {
            handleTouchUp(d.get());
        }
    }
    removeTouchData(d.get());
}

void GestureControllerBase::cancelTouch(TouchInput* t) {
    RefPtr<TouchInput> keepInput(t);
    onTouchCancelled();
    const void* original = t->originalTouch();
    auto it = std::find_if(currentTouchData_.begin(), currentTouchData_.end(),
                           [&](const RefPtr<TouchData>& d) { return d->touch()->originalTouch() == original; });
    RefPtr<TouchData> d = it != currentTouchData_.end() ? *it : nullptr;
    removeTouchFromCurrentTouches(t);
    if (d) removeTouchData(d.get());
}

TouchData* GestureControllerBase::findDataFor(TouchInput* t) {
    const void* original = t->originalTouch();
    for (size_t i = 0; i < currentTouchData_.size(); ++i) {
        TouchData* d = currentTouchData_[i].get();
        if (d->touch()->originalTouch() != original) continue;
        if (d->tooMuchVariationForSingleTouch(t)) {
            // The platform reused its touch object far away: the finger starts over.
            currentTouchData_.erase(currentTouchData_.begin() + long(i));
            currentTouchData_.push_back(TouchData::initForTouch(t));
            return nullptr;
        }
        return d;
    }
    return nullptr;
}

void GestureControllerBase::removeTouchFromCurrentTouches(TouchInput* t) {
    const void* original = t->originalTouch();
    std::erase_if(currentTouches_, [&](const RefPtr<TouchInput>& c) { return c->originalTouch() == original; });
}

void GestureControllerBase::addTouchData(TouchData* d) {
    if (std::none_of(currentTouchData_.begin(), currentTouchData_.end(),
                     [&](const RefPtr<TouchData>& c) { return c.get() == d; }))
        currentTouchData_.push_back(d);
}

void GestureControllerBase::removeTouchData(TouchData* d) {
    std::erase_if(currentTouchData_, [&](const RefPtr<TouchData>& c) { return c.get() == d; });
}

// ---- keys, limiter, listeners -----------------------------------------------------------------

bool GestureControllerBase::keyDown(int index) const {
    return index >= 0 && index < kKeyCount && keyFlags_[size_t(index)] != 0;
}

void GestureControllerBase::setKeyDown(int index, bool down) {
    if (index >= 0 && index < kKeyCount) keyFlags_[size_t(index)] = down ? 1 : 0;
}

std::set<int> GestureControllerBase::keysDown() {
    std::set<int> keys;
    for (int i = 0; i < kKeyCount; ++i)
        if (keyFlags_[size_t(i)]) keys.insert(i);
    return keys;
}

void GestureControllerBase::setTouchLimiter(TouchLimiter* limiter) {
    touchLimiter_ = limiter;
    touchLimiterHold_ = dynamic_cast<Ref*>(limiter);
}

void GestureControllerBase::addTouchListener(TouchListener* listener) {
    if (!listener) return;
    touchListeners_.push_back(listener);
    touchListenerHolds_.push_back(dynamic_cast<Ref*>(listener));
}

void GestureControllerBase::removeTouchListener(TouchListener* listener) {
    for (size_t i = 0; i < touchListeners_.size(); ++i) {
        if (touchListeners_[i] != listener) continue;
        touchListeners_.erase(touchListeners_.begin() + long(i));
        touchListenerHolds_.erase(touchListenerHolds_.begin() + long(i));
        return;
    }
}

// ---- the rest ---------------------------------------------------------------------------------

void GestureControllerBase::onDisabledClick() {
    if (soundSource_) soundSource_->playOnceFromGroup(kDisabledClick);
}

void GestureControllerBase::startTutorial() {
    if (tutorialStarted_) return;
    tutorialStarted_ = true;
    // The level's BTStartBlurLayer watches this flag and starts the blur into the tutorial.
}

void GestureControllerBase::notifyEvent(const std::string& name, Ref*, const EventPayload&) {
    if (name == "PAUSE" || name == "LOCK_CONTROLS") {
        cancelAllTouches();
        isLocked_ = true;
    } else if (name == "UNPAUSE" || name == "UNLOCK_CONTROLS" || name == "ZENT_DIED" || name == "EATING_STARTED") {
        isLocked_ = false;
    } else if (name == "LEVEL_STARTED" || name == "TUTORIAL_STARTED") {
        firstTickCalled_ = true;
    } else if (name == "LOCK_WALK") {
        walkLocked_ = true;
    } else if (name == "UNLOCK_WALK") {
        walkLocked_ = false;
    } else if (name == "LOCK_JUMP") {
        jumpLocked_ = true;
    } else if (name == "UNLOCK_JUMP") {
        jumpLocked_ = false;
    } else if (name == "LOCK_ROPE") {
        ropeLocked_ = true;
    } else if (name == "UNLOCK_ROPE") {
        ropeLocked_ = false;
    } else if (name == "LOCK_SHORTEN") {
        shortenLocked_ = true;
    } else if (name == "UNLOCK_SHORTEN") {
        shortenLocked_ = false;
    } else if (name == "LOCK_SUICIDE") {
        threeFingersLocked_ = true;
    }
}

void GestureControllerBase::draw() {
    if (soundSource_) soundSource_->tick(GameRunner::timeStep());
}

void GestureControllerBase::runThreeFingerCommand(ThreeFingerLocationWrapper*) {
    GameRunner* world = GameRunner::instance();
    if (Zent2* zent = world ? world->theZent() : nullptr) zent->commitSuicide();
}

void GestureControllerBase::onThreeFingers(ThreeFingerLocationWrapper* w) {
    ThreeFingerActions::onThreeFingers(w, this);
}

RefPtr<ThreeFingerLocationWrapper> GestureControllerBase::calcTFL(const std::vector<RefPtr<TouchData>>& fingers) const {
    return ThreeFingerActions::calcTFL(fingers);
}
