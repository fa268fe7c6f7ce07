/*
 * Builds swipe and plain-tap commands and plays a swipe back. A swipe command keeps its samples,
 * its end points and its simulation start and end times. replayer() wraps the command in a
 * RecordedSwipeReplayer. On each tick the replayer copies the samples due by now into its passed
 * list and serves newest-first slices of that list through SwipeData, as TouchDataWrapper does for
 * a live finger.
 */
#include "input/SwipeGestureCommand.h"

#include <fmt/format.h>

#include "core/SimulationTimer.h"
#include "input/TapOnlyControls.h"

// Points only: the samples stay empty and both times stay 0, so a replayer of this command
// finishes at its first tick after time 0.
RefPtr<SwipeGestureCommand> SwipeGestureCommand::initWithTimeStamp(int64_t timeStamp, CCPoint startPos,
                                                                   CCPoint endPos) {
    RefPtr<SwipeGestureCommand> c = makeRef<SwipeGestureCommand>(timeStamp);
    c->startP_ = startPos;
    c->endP_ = endPos;
    return c;
}

RefPtr<SwipeGestureCommand> SwipeGestureCommand::initWithTimeStamp(
    int64_t timeStamp, float startTime, float endTime, const std::vector<RefPtr<TouchRecording>>& locations) {
    RefPtr<SwipeGestureCommand> c = makeRef<SwipeGestureCommand>(timeStamp);
    if (!locations.empty()) {
        c->startP_ = locations.front()->v();
        c->endP_ = locations.back()->v();
    }
    c->startTime_ = startTime;
    c->endTime_ = endTime;
    c->locations_ = locations;
    return c;
}

// Replaces the samples and both times but leaves startP_ and endP_ as they were.
void SwipeGestureCommand::recordDetailedTouchData(const TouchData* d) {
    locations_ = d->recordedLocations();
    startTime_ = d->startTimeStamp();
    endTime_ = d->endTimeStamp();
}

bool SwipeGestureCommand::executeWithParent(TapOnlyControls*) {
    // No controller steers by swipes.
    return false;
}

std::string SwipeGestureCommand::description() const {
    std::string points;
    for (const RefPtr<TouchRecording>& r : locations_) points += r->description();
    return fmt::format("SWIPE:{} at:[{}] startTime:[{:f}] endTime:[{:f}]", points, timeStamp(), startTime_, endTime_);
}

// Only the step stamp and the two times are written; the samples and points are not.
void SwipeGestureCommand::encodeWithCoder(KeyedEncoder& coder) const {
    coder.encodeInt64("timeStamp", timeStamp());
    coder.encodeFloat("startTime", startTime_);
    coder.encodeFloat("endTime", endTime_);
}

// The replayer keeps this command as a plain pointer, so the command must outlive it.
RefPtr<RecordedSwipeReplayer> SwipeGestureCommand::replayer() { return RecordedSwipeReplayer::initWithCommand(this); }

RefPtr<TapCommand> TapCommand::initWithTimeStamp(int64_t timeStamp, CCPoint p) {
    RefPtr<TapCommand> c = makeRef<TapCommand>(timeStamp);
    c->p_ = p;
    return c;
}

bool TapCommand::executeWithParent(TapOnlyControls* parent) {
    // A null parent answers false; the point is passed on as floats, unrounded.
    return parent && parent->commandZentOnTapAt(cpv(p_.x, p_.y));
}

std::string TapCommand::description() const { return fmt::format("TAP:({:f},{:f}) at:[{}]", p_.x, p_.y, timeStamp()); }

void TapCommand::encodeWithCoder(KeyedEncoder& coder) const {
    coder.encodeInt64("timeStamp", timeStamp());
    coder.encodeFloat("x", float(p_.x));
    coder.encodeFloat("y", float(p_.y));
}

RefPtr<RecordedSwipeReplayer> RecordedSwipeReplayer::initWithCommand(SwipeGestureCommand* command) {
    RefPtr<RecordedSwipeReplayer> r = makeRef<RecordedSwipeReplayer>();
    r->command_ = command;
    // The swipe's duration is spread evenly over the gaps between samples: start 1.0, end 1.4 and
    // 5 samples give 0.4 / 4 = 0.1 s per sample.
    const size_t n = command ? command->locations().size() : 0;
    // A swipe of one sample has no spacing; it passes whole at its start.
    r->timePerTouch_ = n > 1 ? (command->endTime() - command->startTime()) / float(n - 1) : 0.0f;
    return r;
}

bool RecordedSwipeReplayer::tickWithTimeStep(float) {
    if (!command_) return true;
    const float elapsed = currentSimulationSeconds() - command_->startTime();
    // Before the start, and for a NaN difference, the replay keeps waiting.
    if (!(elapsed > 0)) return false;
    const auto& locations = command_->locations();
    const int count = int(locations.size());
    // k is the newest sample that is due; with 0.1 s spacing and 0.25 s elapsed, k = 2. With no
    // spacing k is the count, so the replay finishes at once.
    const int k = timePerTouch_ > 0 ? int(elapsed / timePerTouch_) : count;
    // Once k reaches the count the replay is done and nothing more is copied.
    if (k >= count) return true;
    // Starting at the passed count copies each sample once, as a new recording at its position.
    for (int i = int(passed_.size()); i <= k; ++i) passed_.push_back(TouchRecording::record(locations[size_t(i)]->v()));
    return false;
}

std::vector<RefPtr<TouchRecording>> RecordedSwipeReplayer::lastNLocations(int n, bool) const {
    std::vector<RefPtr<TouchRecording>> out;
    // Newest first and at most n; the smooth flag is ignored.
    for (auto it = passed_.rbegin(); it != passed_.rend() && int(out.size()) < n; ++it) out.push_back(*it);
    return out;
}

int64_t RecordedSwipeReplayer::identifier() const { return command_ ? int64_t(command_->ID()) : 0; }

RefPtr<TouchDataWrapper> TouchDataWrapper::initWithTouchData(TouchData* d) {
    RefPtr<TouchDataWrapper> w = makeRef<TouchDataWrapper>();
    w->proxied_ = d;
    return w;
}
