#include "tutorial/BrushTutorialControls.h"

#include "tutorial/BrushTutorial.h"

namespace {
BrushTutorialControls*& currentControls() {
    static BrushTutorialControls* c = nullptr;
    return c;
}
}  // namespace

RefPtr<BrushTutorialControls> BrushTutorialControls::node() {
    auto c = makeRef<BrushTutorialControls>();
    c->init();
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

void BrushTutorialControls::onInputBegan(TouchInput* t) {
    if (fullLock_ || !t) return;
    RefPtr<BrushTutorialControls> keep(this);
    RefPtr<TouchData> data = TouchData::initForTouch(t);
    BrushTutorial* tutorial = BrushTutorial::instance();
    if (tutorial && !tutorial->tutorialStarted()) {
        if (BTBackground* bg = tutorial->background()) bg->hidePrompt();
        tutorial->setTutorialStarted(true);
    }
    tracked_[t->originalTouch()] = data;
    if (tracked_.size() >= 3) {
        if (tutorial && tutorial->tutorialSeen()) {
            fullLock_ = true;
            tutorial->startGame();
        } else {
            cleanTouchesWorkaround();
        }
        return;
    }
    if (!currentActiveTouch_) {
        if (tutorial && tutorial->vignettes()) tutorial->vignettes()->onTap();
        currentActiveTouch_ = t->originalTouch();
        if (tutorial) tutorial->widget()->onTouchDownAt(data->latestPosition());
    }
}

void BrushTutorialControls::onInputMoved(TouchInput* t) {
    if (fullLock_ || !t) return;
    auto it = tracked_.find(t->originalTouch());
    if (it == tracked_.end()) return;
    it->second->recordMovement(t);
    if (currentActiveTouch_ == t->originalTouch())
        if (BrushTutorial* tutorial = BrushTutorial::instance()) tutorial->widget()->onTouchMovedTo(it->second->latestPosition());
}

void BrushTutorialControls::onInputEnded(TouchInput* t) {
    if (fullLock_ || !t) return;
    RefPtr<BrushTutorialControls> keep(this);
    auto it = tracked_.find(t->originalTouch());
    if (it == tracked_.end()) return;
    it->second->recordTouchUp(t);
    if (currentActiveTouch_ == t->originalTouch()) {
        currentActiveTouch_ = nullptr;
        if (BrushTutorial* tutorial = BrushTutorial::instance()) tutorial->widget()->onTouchUp();
    }
    tracked_.erase(t->originalTouch());
}

void BrushTutorialControls::threeFingerCommandAt(TouchInput*) {
    if (fullLock_) return;
    BrushTutorial* tutorial = BrushTutorial::instance();
    if (tutorial && tutorial->tutorialSeen()) {
        fullLock_ = true;
        tutorial->startGame();
    } else {
        cleanTouchesWorkaround();
    }
}

void BrushTutorialControls::cleanTouchesWorkaround() {
    tracked_.clear();
    currentActiveTouch_ = nullptr;
}
