/*
 * Builds the per-finger record and its samples. A platform touch is read through InputWrapper,
 * which turns the view location into zoomed game pixels. TouchData appends a TouchRecording
 * stamped with simulation seconds at creation, on each move and at touch-up. The swipe and tap
 * tests read only the first and latest samples. IDs come from one process-wide counter that starts
 * at 0.
 */
#include "input/TouchData.h"

#include <cmath>

#include <fmt/format.h>

#include "app/Defaults.h"
#include "core/SimulationTimer.h"
#include "framework/CCTouch.h"
#include "render/GLHelper.h"

float currentSimulationSeconds() {
    SimulationTimer* timer = SimulationTimer::instance();
    // Without a timer the clock reads 0, so every sample taken then carries stamp 0.
    return timer ? timer->runTime() : 0.0f;
}

namespace {
int64_t& idCounter() {
    static int64_t next = 0;
    return next;
}

float distance(CCPoint a, CCPoint b) { return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y)); }
}  // namespace

// ---- InputWrapper -----------------------------------------------------------------------------

RefPtr<InputWrapper> InputWrapper::wrap(CCTouch* touch) {
    RefPtr<InputWrapper> w = makeRef<InputWrapper>();
    w->wrapped_ = touch;
    return w;
}

CCPoint InputWrapper::touchLocation() const {
    // A wrapper with no touch reports the origin.
    if (!wrapped_) return {};
    CCPoint p = Defaults::UILocationToGameLocation(wrapped_->locationInView());
    const double zoom = GLHelper::deviceZoom();
    return {p.x * zoom, p.y * zoom};
}

// ---- TouchRecording ---------------------------------------------------------------------------

RefPtr<TouchRecording> TouchRecording::initAt(CCPoint pos, float timeStamp) {
    RefPtr<TouchRecording> r = makeRef<TouchRecording>();
    r->pos_ = pos;
    r->timeStamp_ = timeStamp;
    return r;
}

RefPtr<TouchRecording> TouchRecording::record(CCPoint pos) { return initAt(pos, currentSimulationSeconds()); }

RefPtr<TouchRecording> TouchRecording::meanOfTR(const TouchRecording* a, const TouchRecording* b) {
    // Midpoint of both position and stamp: samples at (0,0) at 1 s and (10,4) at 3 s give (5,2) at
    // 2 s.
    return initAt(CCPoint((a->pos_.x + b->pos_.x) / 2, (a->pos_.y + b->pos_.y) / 2),
                  (a->timeStamp_ + b->timeStamp_) / 2);
}

float TouchRecording::age() const { return currentSimulationSeconds() - timeStamp_; }

std::string TouchRecording::description() const { return fmt::format("({:f},{:f})", pos_.x, pos_.y); }

// ---- TouchData --------------------------------------------------------------------------------

int64_t TouchData::nextID() { return idCounter(); }

RefPtr<TouchData> TouchData::initForTouch(TouchInput* touch) {
    RefPtr<TouchData> d = makeRef<TouchData>();
    d->touch_ = touch;
    d->startTime_ = Clock::now();
    d->startTimeStamp_ = currentSimulationSeconds();
    // Post-increment: the first record gets 0, after which nextID answers 1.
    d->id_ = idCounter()++;
    // The first sample is taken here, so a record's samples are never empty once it exists.
    d->recordMovement(touch);
    return d;
}

void TouchData::recordMovement(const TouchInput* touch) {
    recordedLocations_.push_back(TouchRecording::record(locationForTouch(touch)));
    endTime_ = Clock::now();
}

void TouchData::recordTouchUp(const TouchInput* touch) {
    recordMovement(touch);
    touchUpRecorded_ = true;
    endTime_ = Clock::now();
    endTimeStamp_ = currentSimulationSeconds();
}

CCPoint TouchData::firstPosition() const {
    return recordedLocations_.empty() ? CCPoint() : recordedLocations_.front()->v();
}

CCPoint TouchData::latestPosition() const {
    return recordedLocations_.empty() ? CCPoint() : recordedLocations_.back()->v();
}

// Straight-line distance, not path length: a finger that moves 120 points right and comes back
// scores near 0.
float TouchData::distanceTravelled() const { return distance(firstPosition(), latestPosition()); }

int TouchData::length() const {
    // Zero while no end time is set; otherwise the span from start to the latest sample.
    if (!endTime_) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*endTime_ - startTime_).count());
}

bool TouchData::isLongEnoughForSwipe() const {
    return distanceTravelled() >= (Defaults::runningOnIpad() ? 50.0f : 100.0f);
}

// Needs at least three samples, and is false while the record is marked swiped.
bool TouchData::isSwipe() const { return !hasBeenSwiped_ && recordedLocations_.size() > 2 && isLongEnoughForSwipe(); }

bool TouchData::isTap() const { return touchFinished() && !hasBeenSwiped_ && !isSwipe(); }

// Walks from the newest sample backwards; an n of zero or less gives an empty list.
std::vector<RefPtr<TouchRecording>> TouchData::lastNLocations(int n, bool) const {
    std::vector<RefPtr<TouchRecording>> out;
    for (auto it = recordedLocations_.rbegin(); it != recordedLocations_.rend() && int(out.size()) < n; ++it)
        out.push_back(*it);
    return out;
}

std::vector<RefPtr<TouchRecording>> TouchData::smooth(const std::vector<RefPtr<TouchRecording>>& samples) {
    std::vector<RefPtr<TouchRecording>> out;
    // n samples give 2n−1: three come back as five, alternating original and mean, and an empty
    // list stays empty.
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i > 0) out.push_back(TouchRecording::meanOfTR(samples[i - 1].get(), samples[i].get()));
        out.push_back(samples[i]);
    }
    return out;
}

bool TouchData::tooMuchVariationForSingleTouch(const TouchInput* touch) const {
    // False before the first sample, so a record with no samples never rejects its input.
    return !recordedLocations_.empty() && distance(locationForTouch(touch), latestPosition()) > 1000.0f;
}

std::string TouchData::description() const {
    CCPoint a = firstPosition(), b = latestPosition();
    return fmt::format("from:({:f}, {:f}) to:({:f}, {:f})\ntime:{}\nlength:{:f} ", a.x, a.y, b.x, b.y, length(),
                       distanceTravelled());
}

// ---- ThreeFingerLocationWrapper ---------------------------------------------------------------

RefPtr<ThreeFingerLocationWrapper> ThreeFingerLocationWrapper::initAt(CCPoint iconPos, int generalDir) {
    RefPtr<ThreeFingerLocationWrapper> w = makeRef<ThreeFingerLocationWrapper>();
    w->iconPos_ = iconPos;
    w->generalDir_ = generalDir;
    return w;
}

RefPtr<ThreeFingerLocationWrapper> ThreeFingerLocationWrapper::centerWith(int generalDir) {
    return initAt(CCPoint(512, 384), generalDir);
}
