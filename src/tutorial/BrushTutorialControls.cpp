/*
 * Tracks each finger by its original touch and lets the first finger down drive the tutorial's
 * prompt widget through its press, moves and release. Three fingers, a hit on the skip tip or the
 * desktop command call skip, which sets a full lock so every later input returns at once, then
 * calls the tutorial's startGame. The newest controller made by node is the one btcInstance
 * returns, until it is destroyed.
 */
#include "tutorial/BrushTutorialControls.h"

#include "app/Defaults.h"
#include "tutorial/BrushTutorial.h"

namespace {
// A function-local static behind a reference, so node and the destructor can both write the same
// slot.
BrushTutorialControls*& currentControls() {
    static BrushTutorialControls* c = nullptr;
    return c;
}
}  // namespace

RefPtr<BrushTutorialControls> BrushTutorialControls::node() {
    auto c = makeRef<BrushTutorialControls>();
    c->init();
    // The newest controller takes the slot; the check in the destructor keeps an older one from
    // clearing a newer one's registration.
    currentControls() = c.get();
    c->setFirstTickCalled(true);
    c->setIsTouchEnabled(true);
    GestureControllerBase::unlockControls();
    return c;
}

BrushTutorialControls::~BrushTutorialControls() {
    if (currentControls() == this) currentControls() = nullptr;
}

BrushTutorialControls* BrushTutorialControls::btcInstance() { return currentControls(); }

namespace {
// A touch's place (the view's points, 768 high) in window pixels.
CCPoint windowPixel(CCPoint viewPoint) {
    // Scales 768-high view points to window pixels: a window 1536 pixels high gives k = 2, so
    // (100, 50) becomes (200, 100), the units the skip tip is hit-tested in.
    const double k = Defaults::screenHeight() / 768.0;
    return CCPoint(viewPoint.x * k, viewPoint.y * k);
}
}  // namespace

void BrushTutorialControls::skip() {
    // The lock is set before startGame, so touches that arrive during the hand-off are dropped.
    fullLock_ = true;
    if (BrushTutorial* tutorial = BrushTutorial::instance()) tutorial->startGame();
}

void BrushTutorialControls::onInputBegan(TouchInput* t) {
    if (fullLock_ || !t) return;
    // Holds this controller for the whole call, in case something it calls drops the last other
    // reference.
    RefPtr<BrushTutorialControls> keep(this);
    RefPtr<TouchData> data = TouchData::initForTouch(t);
    BrushTutorial* tutorial = BrushTutorial::instance();
    // Brings the layout up to the window's current size before the skip tip is hit-tested.
    if (tutorial) tutorial->followWindow();
    // A touch on the skip tip skips, as three fingers do (it shows only for a tutorial seen before).
    if (tutorial && tutorial->tutorialSeen() && tutorial->timeLine() &&
        tutorial->timeLine()->skipTipHit(windowPixel(data->latestPosition()))) {
        skip();
        return;
    }
    if (tutorial && !tutorial->tutorialStarted()) {
        if (BTBackground* bg = tutorial->background()) bg->hidePrompt();
        tutorial->setTutorialStarted(true);
    }
    // Stored before the count, so the third finger counts itself.
    tracked_[t->originalTouch()] = data;
    // For an unseen tutorial this forgets every touch, the active one too. The widget gets no
    // onTouchUp for the touch it was following.
    if (tracked_.size() >= 3) {
        if (tutorial && tutorial->tutorialSeen()) {
            skip();
        } else {
            cleanTouchesWorkaround();
        }
        return;
    }
    // Only a press with no active touch drives the widget; a second finger is tracked but only
    // counts toward three.
    if (!currentActiveTouch_) {
        if (tutorial && tutorial->vignettes()) tutorial->vignettes()->onTap();
        currentActiveTouch_ = t->originalTouch();
        if (tutorial) tutorial->widget()->onTouchDownAt(data->latestPosition());
    }
}

void BrushTutorialControls::onInputMoved(TouchInput* t) {
    if (fullLock_ || !t) return;
    // Moves of touches not tracked (begun under the lock, or forgotten at three fingers) are
    // ignored.
    auto it = tracked_.find(t->originalTouch());
    if (it == tracked_.end()) return;
    it->second->recordMovement(t);
    if (currentActiveTouch_ == t->originalTouch())
        if (BrushTutorial* tutorial = BrushTutorial::instance()) {
            tutorial->followWindow();
            tutorial->widget()->onTouchMovedTo(it->second->latestPosition());
        }
}

void BrushTutorialControls::onInputEnded(TouchInput* t) {
    if (fullLock_ || !t) return;
    RefPtr<BrushTutorialControls> keep(this);
    auto it = tracked_.find(t->originalTouch());
    if (it == tracked_.end()) return;
    it->second->recordTouchUp(t);
    // Freeing the active slot lets the next new touch become active; fingers still down do not
    // take over.
    if (currentActiveTouch_ == t->originalTouch()) {
        currentActiveTouch_ = nullptr;
        if (BrushTutorial* tutorial = BrushTutorial::instance()) tutorial->widget()->onTouchUp();
    }
    tracked_.erase(t->originalTouch());
}

void BrushTutorialControls::threeFingerCommandAt(TouchInput*) {
    if (fullLock_) return;
    // Escape and the right button skip a tutorial seen before. On a first viewing they change
    // nothing: the left button may be holding a prompt meanwhile, and it stays held.
    BrushTutorial* tutorial = BrushTutorial::instance();
    if (tutorial && tutorial->tutorialSeen()) skip();
}

void BrushTutorialControls::cleanTouchesWorkaround() {
    tracked_.clear();
    currentActiveTouch_ = nullptr;
}
