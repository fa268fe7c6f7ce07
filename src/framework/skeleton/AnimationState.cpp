/*
 * Runs track playback. update() advances the current entry of each track, swaps in queued entries
 * whose delay has come, and gathers event and completion notices into pending_. dispatch() then
 * delivers those notices, skipping any whose serial a listener cancelled. apply() poses a skeleton
 * track by track, blending each new entry over the entry fading out beneath it. A track slot owns
 * its current entry, and that entry owns its queue through next_ and its fading entry through
 * previous_. Notices name entries only by serial, because listeners may destroy entries during
 * dispatch.
 */
#include "framework/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

namespace skel {

namespace {

// Tolerance of every time comparison (see the header).
constexpr double kTimeEpsilon = kKeyTimeEpsilon;
// More loops than this in one step (an absurdly short looping animation) are skipped over.
constexpr long long kMaxLoopsPerStep = 1000;

// fmod keeps the sign, so the result lies in [-180, 180]: 350 becomes -10 and -270 becomes 90.
float shortestTurn(float degrees) {
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    else if (degrees < -180) degrees += 360;
    return degrees;
}

// At full weight the target is returned exactly, instead of through from + (to - from), which
// rounding can move.
float blend(float from, float to, float alpha) { return alpha >= 1 ? to : from + (to - from) * alpha; }

// A negative keyIndex is read as the time lying before the timeline's first key. applyAnimation
// then leaves that bone or slot as the earlier tracks left it.
template <class Timeline>
bool before(const Timeline& tl, double time) {
    return keyIndex(tl.times, time) < 0;
}

}  // namespace

// ---- mixing data ----

void AnimationStateData::setDefaultMix(float seconds) { defaultMix_ = (seconds >= 0 && std::isfinite(seconds)) ? seconds : 0; }

// Mixes are stored under Animation pointers, so the names are resolved here and mix() looks pairs
// up by pointer. !(seconds >= 0) also rejects NaN, and a repeated pair overwrites the earlier
// duration.
bool AnimationStateData::setMix(const std::string& from, const std::string& to, float seconds) {
    const Animation* a = data_->findAnimation(from);
    const Animation* b = data_->findAnimation(to);
    if (!a || !b || !(seconds >= 0) || !std::isfinite(seconds)) {
        zlog::warn("skeleton: cannot set a mix of {} s from \"{}\" to \"{}\"", seconds, from, to);
        return false;
    }
    mixes_[{a, b}] = seconds;
    return true;
}

float AnimationStateData::mix(const Animation* from, const Animation* to) const {
    auto it = mixes_.find({from, to});
    return it == mixes_.end() ? defaultMix_ : it->second;
}

// ---- entries ----

double TrackEntry::animationTime() const {
    const double d = animation_->duration;
    if (d <= 0) return 0;
    // A non-looping entry holds its last frame after the end, while time_ keeps growing.
    if (!loop_) return std::min(time_, d);
    // A pass that is within the tolerance of its end has completed: show the next pass's start.
    const double t = std::fmod(time_, d);
    // Example: duration 2 and time_ 3.9999995 give t = 1.9999995. That is within 1 µs of 2, so 0
    // is shown.
    return d - t <= kTimeEpsilon ? 0.0 : t;
}

// ---- state ----

AnimationState::AnimationState(AnimationStateData* data) : data_(data) {}

// Comparisons with NaN are false, so NaN becomes 0 along with negative and huge values.
void AnimationState::setTimeScale(float s) { timeScale_ = (s >= 0 && s < 1e6f) ? s : 0; }

// Serials start at 1 and only grow, so a cancelled serial never matches a later entry's notice.
std::unique_ptr<TrackEntry> AnimationState::makeEntry(const Animation* animation, bool loop) {
    auto e = std::make_unique<TrackEntry>();
    e->animation_ = animation;
    e->loop_ = loop;
    e->serial_ = nextSerial_++;
    return e;
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop) {
    const Animation* animation = data_->skeletonData()->findAnimation(name);
    if (!animation) {
        zlog::warn("skeleton: no animation \"{}\"", name);
        return nullptr;
    }
    return setAnimation(trackIndex, animation, loop);
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const Animation* animation, bool loop) {
    // Indices run from 0 to kMaxTracks inclusive. The vector grows to fit and leaves empty slots
    // below the new index.
    if (!animation || trackIndex < 0 || trackIndex > kMaxTracks) {
        zlog::warn("skeleton: cannot set an animation on track {}", trackIndex);
        return nullptr;
    }
    if (size_t(trackIndex) >= tracks_.size()) tracks_.resize(size_t(trackIndex) + 1);
    auto entry = makeEntry(animation, loop);
    std::unique_ptr<TrackEntry> old = std::move(tracks_[size_t(trackIndex)]);
    if (old) {
        // Cancelling before anything is destroyed drops the notices already pending for the old
        // entry, its queue and the entries fading under it.
        cancel(old.get());
        old->next_.reset();
        const float mix = data_->mix(old->animation_, animation);
        // With no mix, the old entry is destroyed when this function returns.
        if (mix > 0) {
            // Only one level of fading: the old entry's own fade-out is cut short.
            old->previous_.reset();
            entry->previous_ = std::move(old);
            entry->mixDuration_ = mix;
        }
    }
    tracks_[size_t(trackIndex)] = std::move(entry);
    return tracks_[size_t(trackIndex)].get();
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    const Animation* animation = data_->skeletonData()->findAnimation(name);
    if (!animation) {
        zlog::warn("skeleton: no animation \"{}\"", name);
        return nullptr;
    }
    // The delay is measured on the last entry in the queue, not on the current one. On an empty
    // track the delay is ignored.
    TrackEntry* last = current(trackIndex);
    if (!last) return setAnimation(trackIndex, animation, loop);
    while (last->next_) last = last->next_.get();
    auto entry = makeEntry(animation, loop);
    if (!std::isfinite(delay)) delay = 0;
    if (delay <= 0) {
        const double mix = data_->mix(last->animation_, animation);
        // Example: last duration 1.5, mix 0.2 and delay -0.1 give 1.2. A result below 0 is clamped
        // to 0.
        entry->delay_ = std::max(0.0, double(last->animation_->duration) - mix + double(delay));
    } else {
        entry->delay_ = delay;
    }
    // Queued behind a current entry that is already past that point: start with the next step
    // rather than part-way into the new animation.
    if (last == current(trackIndex) && entry->delay_ < last->time_) entry->delay_ = last->time_;
    last->next_ = std::move(entry);
    return last->next_.get();
}

TrackEntry* AnimationState::current(int trackIndex) const {
    if (trackIndex < 0 || size_t(trackIndex) >= tracks_.size()) return nullptr;
    return tracks_[size_t(trackIndex)].get();
}

void AnimationState::cancel(const TrackEntry* entry) {
    // Only notices waiting in pending_ can refer to an entry; outside a step there are none.
    if (pending_.empty()) return;
    // Walks the queue through next_ and, for each queued entry, its chain of fading entries
    // through previous_.
    for (; entry; entry = entry->next_.get()) {
        cancelled_.push_back(entry->serial_);
        for (const TrackEntry* p = entry->previous_.get(); p; p = p->previous_.get()) cancelled_.push_back(p->serial_);
    }
}

void AnimationState::clearTracks() {
    // Each track is cancelled first, so notices already collected this step for its entries are
    // not delivered.
    for (const auto& e : tracks_) cancel(e.get());
    tracks_.clear();
}

void AnimationState::clearTrack(int trackIndex) {
    if (trackIndex < 0 || size_t(trackIndex) >= tracks_.size()) return;
    cancel(tracks_[size_t(trackIndex)].get());
    tracks_[size_t(trackIndex)].reset();
}

void AnimationState::collect(int track, TrackEntry& e, double from, double to) {
    const Animation& a = *e.animation_;
    const double d = a.duration;
    // When from < 0, the lower bound is -1, so keys at 0 pass the strict test. Otherwise the
    // tolerance moves both ends, so each key fires in exactly one step. With from 0.5, to
    // 0.9999995 and a key at 1.0, hi0 is 1.0000005 and the key fires now; the next step's lo0 of
    // 1.0000005 excludes it.
    const double lo0 = from < 0 ? -1.0 : from + kTimeEpsilon;
    const double hi0 = to + kTimeEpsilon;
    auto events = [&](double lo, double hi) {
        for (const Event& ev : a.events) {
            if (double(ev.time) > lo && double(ev.time) <= hi) {
                Notice n;
                n.track = track;
                n.serial = e.serial_;
                n.event = ev;
                pending_.push_back(std::move(n));
            }
        }
    };
    auto complete = [&](int loopCount) {
        Notice n;
        n.track = track;
        n.serial = e.serial_;
        n.complete = true;
        n.loopCount = loopCount;
        pending_.push_back(std::move(n));
    };

    // Events stop at the duration. completed_ limits the completion to one per entry, although
    // time_ keeps growing.
    if (!e.loop_) {
        events(lo0, std::min(hi0, d));
        if (!e.completed_ && hi0 >= d) {
            e.completed_ = true;
            complete(1);
        }
        return;
    }
    if (d <= 0) {
        // A looping animation of no length: its keys (all at 0) once, then a completion per step.
        events(lo0, hi0);
        complete(1);
        return;
    }
    // Pass numbers are counted in doubles: a tiny duration can make them too large for integers.
    const double first = from < 0 ? 0.0 : std::floor(lo0 / d);
    const double last = std::floor(hi0 / d);
    if (last - first > double(kMaxLoopsPerStep)) {
        // Too many passes in one step to report each: report a bounded number of whole passes.
        for (long long n = 0; n < kMaxLoopsPerStep; ++n) {
            events(-1.0, d);
            // Loop counts continue from the first pass and are capped at 2^30 to fit an int.
            complete(int(std::min(first + double(n) + 1, double(1 << 30))));
        }
        // The partial last pass is reported from its start up to the end of the step.
        events(-1.0, std::fmod(hi0, d));
        return;
    }
    const long long passes = (long long)(last - first);  // at most kMaxLoopsPerStep
    for (long long n = 0; n <= passes; ++n) {
        const double k = first + double(n);
        const double lo = n == 0 ? (from < 0 ? -1.0 : lo0 - k * d) : -1.0;
        const double hi = n == passes ? hi0 - k * d : d;
        events(lo, hi);
        if (n < passes) complete(int(std::min(k + 1, double(1 << 30))));
    }
}

void AnimationState::update(float dt) {
    // keep holds a reference for the whole call, since listeners run from dispatch() may release
    // the state's other references.
    RefPtr<AnimationState> keep(this);
    // A non-positive or non-finite dt counts as no time. The next check catches a product that
    // overflows to infinity.
    double step = (dt > 0 && std::isfinite(dt)) ? double(dt) * double(timeScale_) : 0.0;
    if (!std::isfinite(step)) step = 0;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* e = tracks_[i].get();
        if (!e) continue;
        const double edt = step * double(e->timeScale_);
        if (e->previous_) {
            // The fading entry advances by the global step times its own scale. It collects no
            // notices, so it fires nothing.
            e->previous_->time_ += step * double(e->previous_->timeScale_);
            e->mixTime_ += edt;
            if (e->mixTime_ >= e->mixDuration_) e->previous_.reset();
        }
        // -1 marks an entry that has not had a step yet, so its keys at 0 fire in this step.
        double from = e->started_ ? e->time_ : -1.0;
        double to = e->time_ + edt;
        // Start queued entries whose time has come during this step.
        while (e->next_ && to + kTimeEpsilon >= e->next_->delay_) {
            const double switchAt = e->next_->delay_;
            collect(int(i), *e, from, std::max(from, switchAt));
            // Example: e at 0.9 with edt 0.2 and a next delay of 1.0 collects up to 1.0 for e. The
            // new entry then starts with from -1 and to 0.1.
            const double leftover = std::max(0.0, to - switchAt);
            std::unique_ptr<TrackEntry> next = std::move(e->next_);
            std::unique_ptr<TrackEntry> old = std::move(tracks_[i]);
            old->time_ = to;  // it plays on under the new one while they mix
            const float mix = data_->mix(old->animation_, next->animation_);
            if (mix > 0) {
                old->previous_.reset();
                next->previous_ = std::move(old);
                next->mixDuration_ = mix;
                next->mixTime_ = leftover;
                // A leftover already past the mix duration skips the fade.
                if (next->mixTime_ >= next->mixDuration_) next->previous_.reset();
            }
            tracks_[i] = std::move(next);
            e = tracks_[i].get();
            from = -1.0;
            to = leftover;
        }
        collect(int(i), *e, from, to);
        e->time_ = to;
        e->started_ = true;
    }
    dispatch();
}

void AnimationState::dispatch() {
    // A listener that steps the state again only adds notices; the outermost call delivers them.
    if (dispatching_) return;
    dispatching_ = true;
    // The loop is indexed because a listener that calls update appends to pending_ and may
    // reallocate it. Copying each notice first keeps it valid through the call.
    for (size_t k = 0; k < pending_.size(); ++k) {
        const Notice n = pending_[k];
        // Skip entries that an earlier listener replaced or cleared.
        if (std::find(cancelled_.begin(), cancelled_.end(), n.serial) != cancelled_.end()) continue;
        if (n.complete) {
            if (completeListener_) {
                CompleteCallback cb = completeListener_;  // the listener may replace itself
                cb(n.track, n.loopCount);
            }
        } else if (eventListener_) {
            EventCallback cb = eventListener_;
            cb(n.track, n.event);
        }
    }
    // Only the outermost call clears, after every notice, including those added by listeners.
    pending_.clear();
    cancelled_.clear();
    dispatching_ = false;
}

void AnimationState::apply(Skeleton& skeleton) const {
    if (skeleton.data() != data_->skeletonData()) {
        zlog::error("skeleton: animations of one skeleton cannot pose another");
        return;
    }
    // Tracks run in index order, so a higher track overrides what a lower one set on the same bone
    // or slot.
    for (const auto& e : tracks_) {
        if (!e) continue;
        // The fading entry is applied at full weight, then the new one is blended over it by mix
        // progress: a mixTime of 0.1 of 0.4 gives alpha 0.25.
        if (e->previous_) {
            applyAnimation(*e->previous_->animation_, skeleton, e->previous_->animationTime(), 1.0f);
            const float alpha = e->mixDuration_ > 0 ? float(std::min(1.0, e->mixTime_ / e->mixDuration_)) : 1.0f;
            applyAnimation(*e->animation_, skeleton, e->animationTime(), alpha);
        } else {
            applyAnimation(*e->animation_, skeleton, e->animationTime(), 1.0f);
        }
    }
}

void applyAnimation(const Animation& anim, Skeleton& skeleton, double time, float alpha) {
    auto& bones = skeleton.bones();
    auto& slots = skeleton.slots();
    for (const auto& tl : anim.rotate) {
        if (before(tl, time)) continue;
        Bone& bone = bones[size_t(tl.target)];
        const float target = bone.data->rotation + tl.valueAt(time, tl.shorterWay)[0];
        // Rotation blends the shorter way round: from 170 toward -170, the difference -340 becomes
        // 20, so alpha 0.5 gives 180.
        bone.rotation = alpha >= 1 ? target : bone.rotation + shortestTurn(target - bone.rotation) * alpha;
    }
    for (const auto& tl : anim.translate) {
        if (before(tl, time)) continue;
        Bone& bone = bones[size_t(tl.target)];
        const auto v = tl.valueAt(time);
        // Translate values are offsets added to the setup position, scale values multiply the
        // setup scale, and colour values replace the colour.
        bone.x = blend(bone.x, bone.data->x + v[0], alpha);
        bone.y = blend(bone.y, bone.data->y + v[1], alpha);
    }
    for (const auto& tl : anim.scale) {
        if (before(tl, time)) continue;
        Bone& bone = bones[size_t(tl.target)];
        const auto v = tl.valueAt(time);
        bone.scaleX = blend(bone.scaleX, bone.data->scaleX * v[0], alpha);
        bone.scaleY = blend(bone.scaleY, bone.data->scaleY * v[1], alpha);
    }
    for (const auto& tl : anim.color) {
        if (before(tl, time)) continue;
        Slot& slot = slots[size_t(tl.target)];
        const auto v = tl.valueAt(time);
        slot.color = {blend(slot.color.r, v[0], alpha), blend(slot.color.g, v[1], alpha),
                      blend(slot.color.b, v[2], alpha), blend(slot.color.a, v[3], alpha)};
    }
    for (const auto& tl : anim.attachment) {
        if (before(tl, time)) continue;
        const size_t i = size_t(keyIndex(tl.times, time));
        Slot& slot = slots[size_t(tl.slot)];
        // Attachments switch at keys without blending, whatever alpha is; a null name empties the
        // slot.
        slot.attachment = tl.names[i] ? skeleton.attachment(tl.slot, *tl.names[i]) : nullptr;
    }
    const auto& dot = anim.drawOrder;
    if (!before(dot, time)) {
        const size_t i = size_t(keyIndex(dot.times, time));
        auto& order = skeleton.drawOrder();
        // An empty order stands for the setup order. An order whose length differs from the slot
        // count is ignored.
        if (dot.orders[i].empty()) {
            for (size_t k = 0; k < order.size(); ++k) order[k] = int(k);
        } else if (dot.orders[i].size() == order.size()) {
            order = dot.orders[i];
        }
    }
}

}  // namespace skel
