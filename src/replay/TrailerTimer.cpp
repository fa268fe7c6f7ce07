/*
 * Keeps one process-wide trailer clock that counts wall seconds from its last start and walks a
 * fixed list of trigger times. Each level step of a started, running clock refreshes the shown
 * time and fires at most the next due trigger as a three-finger command. Nothing fires until
 * resetTrailerStartTime has run, and reset or stopRunning halt it.
 */
#include "replay/TrailerTimer.h"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "input/ThreeFingerActions.h"

namespace {

struct Clock {
    std::optional<double> start;
    std::vector<float> triggers;
    int index = 0;
    bool running = false;
    std::function<double()> now;
};

Clock& trailerClock() {
    static Clock c;
    return c;
}

// A clock given to setClock replaces the steady clock, so the triggers can be reached without real
// waiting.
double wallSeconds() {
    if (trailerClock().now) return trailerClock().now();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const std::vector<float> kTriggerTimes = {25, 43, 64, 81.5f, 112, 122, 132, 148, 160};

}  // namespace

RefPtr<TrailerTimer> TrailerTimer::node() { return makeRef<TrailerTimer>(); }

// Restarting mid-trailer drops the old start and cursor, so every trigger can fire again.
void TrailerTimer::resetTrailerStartTime() {
    Clock& c = trailerClock();
    if (c.start) {
        c.start.reset();
        c.triggers.clear();
        c.index = 0;
    }
    c.running = true;
    c.start = wallSeconds();
    c.triggers = kTriggerTimes;
    // The music manager has no trailer song control yet; the trailer plays the level's music.
}

bool TrailerTimer::running() { return trailerClock().running; }
void TrailerTimer::stopRunning() { trailerClock().running = false; }

float TrailerTimer::currentTime() {
    const Clock& c = trailerClock();
    return c.start ? static_cast<float>(wallSeconds() - *c.start) : 0.0f;
}

const std::vector<float>& TrailerTimer::triggerTimes() { return kTriggerTimes; }
int TrailerTimer::nextTriggerIndex() { return trailerClock().index; }

void TrailerTimer::reset() {
    Clock& c = trailerClock();
    c.start.reset();
    c.triggers.clear();
    c.index = 0;
    c.running = false;
}

void TrailerTimer::setClock(std::function<double()> now) { trailerClock().now = std::move(now); }

void TrailerTimer::tick(float) {
    Clock& c = trailerClock();
    if (!c.start || !c.running) return;
    const float t = currentTime();
    text_ = fmt::format("{:.2f}", t);
    // Only the trigger at the cursor is checked, and the time must be strictly past it: at 24.99 s
    // nothing happens, and at 25.01 s the first trigger fires and the cursor moves to 1. Two
    // overdue triggers fire on two separate steps.
    if (c.index < int(c.triggers.size()) && t > c.triggers[size_t(c.index)]) {
        ++c.index;
        RefPtr<ThreeFingerLocationWrapper> w = ThreeFingerLocationWrapper::centerWith(1);
        ThreeFingerActions::onThreeFingers(w.get());
        c.running = true;
    }
}
