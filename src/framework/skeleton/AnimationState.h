#pragma once
// Plays animations of one skeleton on numbered tracks. Each track has a current entry and a
// queue; a new animation set on a busy track can be cross-faded from the old one ("mixing").
//
// Timing rules (all times in seconds, after the state's and the entry's time scales):
// - update(dt) advances every track, then calls the listeners for what happened in that step, in
//   order: tracks in index order, and within a track in animation time. apply() then poses the
//   skeleton from the tracks as the listeners left them.
// - An event key at time t fires in the step that moves the track from before t to t or later;
//   a key at 0 fires in the first step. Times are compared with a 1 microsecond tolerance so that
//   the rounding of summed steps never moves a key to the next frame.
// - A non-looping animation completes once, in the step that reaches its duration (its events at
//   the duration fire first). A looping one completes each time it passes its end; its events at
//   time 0 fire again after each completion.
// - Listeners may set, queue or clear animations. Notices still pending for an entry that a
//   listener replaced or cleared are dropped; an animation set from a listener starts at time 0
//   with the next step (its first frame is shown at once by apply()). An entry that ends because
//   a queued one takes its place still delivers its notices of that step.
// - While a new entry fades in over the mix duration, the old one keeps playing under it but
//   fires no more events and no completion.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/skeleton/Skeleton.h"
#include "framework/skeleton/SkeletonData.h"
#include "platform/Ref.h"

namespace skel {

// Cross-fade durations between animations of one skeleton.
class AnimationStateData : public Ref {
public:
    explicit AnimationStateData(SkeletonData* data) : data_(data) {}

    SkeletonData* skeletonData() const { return data_.get(); }
    // Mix duration of every pair not set on its own (default 0: no cross-fade).
    float defaultMix() const { return defaultMix_; }
    void setDefaultMix(float seconds);
    // False when either animation is unknown or the duration is not a number >= 0.
    bool setMix(const std::string& from, const std::string& to, float seconds);
    float mix(const Animation* from, const Animation* to) const;

private:
    RefPtr<SkeletonData> data_;
    float defaultMix_ = 0;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

// One animation playing or queued on a track. Pointers to entries stay valid until the entry is
// replaced, cleared or has ended and been followed by a queued one; do not keep them longer.
class TrackEntry {
public:
    const Animation* animation() const { return animation_; }
    bool loop() const { return loop_; }
    // Seconds since the entry started playing (it keeps growing after a non-looping end).
    double trackTime() const { return time_; }
    // The animation time the skeleton is posed at.
    double animationTime() const;
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = (s >= 0 && s < 1e6f) ? s : 0; }
    // For a queued entry: when it starts, in seconds of the entry before it.
    double delay() const { return delay_; }
    double mixTime() const { return mixTime_; }
    double mixDuration() const { return mixDuration_; }
    // The entry fading out under this one, or null.
    const TrackEntry* mixingFrom() const { return previous_.get(); }
    // The next queued entry, or null.
    const TrackEntry* next() const { return next_.get(); }

private:
    friend class AnimationState;
    const Animation* animation_ = nullptr;
    bool loop_ = false;
    bool started_ = false;
    bool completed_ = false;
    float timeScale_ = 1;
    double time_ = 0;
    double delay_ = 0;
    double mixTime_ = 0, mixDuration_ = 0;
    uint64_t serial_ = 0;
    std::unique_ptr<TrackEntry> previous_;
    std::unique_ptr<TrackEntry> next_;
};

class AnimationState : public Ref {
public:
    using EventCallback = std::function<void(int trackIndex, const Event& event)>;
    using CompleteCallback = std::function<void(int trackIndex, int loopCount)>;

    explicit AnimationState(AnimationStateData* data);

    AnimationStateData* data() const { return data_.get(); }
    // Multiplies every step (0 stops time; negative or non-finite values count as 0).
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s);

    // Replaces the track's animation and drops its queue; cross-fades from the old animation
    // when the mix between the two is above 0. Null (track unchanged) for an unknown name or a
    // bad track index.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* setAnimation(int trackIndex, const Animation* animation, bool loop);
    // Queues an animation after the track's last one. `delay` > 0: seconds after that one
    // starts; `delay` <= 0: when it ends (one pass for a looping one), less the mix duration, plus
    // `delay`. On an empty track the animation starts at once.
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay);
    TrackEntry* current(int trackIndex) const;
    int trackCount() const { return int(tracks_.size()); }
    // Empties tracks (queues included). No listener is called; the skeleton keeps its pose
    // until the next apply.
    void clearTracks();
    void clearTrack(int trackIndex);

    void update(float dt);
    // Poses the skeleton's bones, slots and draw order from the tracks (lower tracks first). It
    // does not reset the pose first; callers usually set the setup pose before. The skeleton must
    // be made from the same data as this state (another is refused with a logged error).
    void apply(Skeleton& skeleton) const;

    // One listener of each kind; setting replaces the previous one.
    void setEventListener(EventCallback cb) { eventListener_ = std::move(cb); }
    void setCompleteListener(CompleteCallback cb) { completeListener_ = std::move(cb); }

    // Largest track index accepted.
    static constexpr int kMaxTracks = 64;

private:
    struct Notice {
        int track = 0;
        uint64_t serial = 0;
        bool complete = false;
        int loopCount = 0;
        Event event;
    };

    std::unique_ptr<TrackEntry> makeEntry(const Animation* animation, bool loop);
    // Queues the notices of `entry` between two of its track times (from < 0: from its start).
    void collect(int track, TrackEntry& entry, double from, double to);
    void dispatch();
    // Marks an entry, its queue and the entries fading under it as gone for pending notices.
    void cancel(const TrackEntry* entry);

    RefPtr<AnimationStateData> data_;
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
    float timeScale_ = 1;
    uint64_t nextSerial_ = 1;
    std::vector<Notice> pending_;
    std::vector<uint64_t> cancelled_;
    bool dispatching_ = false;
    EventCallback eventListener_;
    CompleteCallback completeListener_;
};

// Poses a skeleton from one animation at a time; alpha < 1 blends from the present pose.
void applyAnimation(const Animation& animation, Skeleton& skeleton, double time, float alpha);

}  // namespace skel
