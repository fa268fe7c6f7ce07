/*
 * Holds one ghost run: its frames, the settings read from a property-list dictionary, and a queue
 * state that tick advances. initWithData reads the settings, then either takes the frame list the
 * archive already holds under the run's name or parses "frameData" once and stores it there, so
 * copies of a run share one list. tick moves a run between running, waiting and queued, and
 * answers YES on the tick it becomes queued; start then sets it running. On the recording side,
 * saveFrame appends one frame of the creature per call, saveFinalFrameAt appends a death frame,
 * and writeData writes the settings and frames back under the keys initWithData reads.
 */
#include "replay/SavedRun.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "replay/SimulationFrame.h"
#include "replay/ZentRunArchive.h"
#include "platform/Log.h"

namespace {

// The platform's boolValue is not what the file means: only the text "true" is YES.
bool isTrue(const PlistValue* v) { return v && v->isString() && v->stringValue() == "true"; }

// An empty name counts as no event, so an empty "startOnEvent" never makes the run wait.
std::optional<std::string> eventName(const PlistValue* v) {
    if (!v) return std::nullopt;
    std::string s = v->asString();
    if (s.empty()) return std::nullopt;
    return s;
}

// The reader in initWithData splits on the same '|' character.
std::string frameSeparator() { return "|"; }

}  // namespace

RefPtr<SavedRun> SavedRun::initWithParent(ZentRunArchive* parent, bool updateFreeNames) {
    RefPtr<SavedRun> run(new SavedRun());
    run->archive_ = parent;
    // Seconds since the epoch; initWithData overwrites this with the stored "createdAt".
    run->createdAt_ = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    if (updateFreeNames && parent) run->runName_ = parent->nextFreeName();
    run->frames_ = std::make_shared<FrameList>();
    return run;
}

RefPtr<SavedRun> SavedRun::initWithData(const PlistValue& data, ZentRunArchive* parent) {
    RefPtr<SavedRun> run = initWithParent(parent, false);
    SavedRun& r = *run;
    // startOffset keeps its default when the key is absent or its text is empty.
    if (const PlistValue* v = data.find("startOffset"); v && !v->asString().empty()) r.startOffset_ = v->asInt();
    r.evenDistribution_ = isTrue(data.find("evenDistribution"));
    if (const PlistValue* v = data.find("maxWaitFrames")) {
        // Negative values become 0, and values above kMaxWaitFrames are held at that limit.
        r.nMaxWaitFrames_ = std::max(0, v->asInt());
        if (r.nMaxWaitFrames_ > kMaxWaitFrames) {
            zlog::warn("ghost run: \"maxWaitFrames\" {} held at {}", r.nMaxWaitFrames_, kMaxWaitFrames);
            r.nMaxWaitFrames_ = kMaxWaitFrames;
        }
    }
    r.runName_ = data.get("id").asString();
    if (const PlistValue* v = data.find("targetLayer"))
        r.targetLayer_ = ZentRunArchive::enumForString(v->asString());
    else
        r.targetLayer_ = ZentRunArchive::enumForString("");
    (void)data.get("startFrameNdx").asInt();  // every copy starts at frame 0 before it is spread
    r.nZents_ = data.get("nZents").asInt();
    r.createdAt_ = data.get("createdAt").asInt64();
    r.scaleVar_ = data.get("scaleVar").asFloat();
    r.scale_ = data.get("scale").asFloat();
    // The drawn scale is fixed for this copy of the run when it loads.
    r.effectiveScale_ = GameRunner::unsafeRandomWithMean(r.scale_, r.scaleVar_);
    if (!std::isfinite(r.effectiveScale_)) {
        zlog::warn("ghost run: \"scale\" {} and \"scaleVar\" {} give no finite scale; drawn at scale 1", r.scale_,
                   r.scaleVar_);
        r.effectiveScale_ = 1.0f;
    }
    if (std::optional<std::string> e = eventName(data.find("startOnEvent"))) {
        r.startOnEvent_ = e;
        // A start event puts the run in the waiting state until the event arrives.
        r.queueStatus_ = kWaiting;
        r.startEventReceived_ = false;
    }
    r.finishOnEvent_ = eventName(data.find("finishOnEvent"));
    if (const PlistValue* v = data.find("meanDistance")) r.meanDistanceBetweenRunners_ = v->asFloat(3.0f);
    if (const PlistValue* v = data.find("distanceVar")) r.distanceVarianceBetweenRunners_ = v->asFloat(1.0f);
    r.startFromBeginning_ = isTrue(data.find("startFromBeginning"));
    // startFromBeginning also begins in waiting, without needing an event.
    if (r.startFromBeginning_) r.queueStatus_ = kWaiting;
    r.registerForEvents();
    const float runOffset = data.get("runOffset").asFloat();

    if (r.runName_.empty() && parent) {
        // Without a name the run would take the frames of any other nameless run.
        r.runName_ = parent->nextFreeName();
        zlog::warn("ghost run without an \"id\": named \"{}\"", r.runName_);
    }
    // Copies of a run with the same name share one list, so only the first copy parses the frame
    // text.
    std::shared_ptr<FrameList> known = parent ? parent->framesOfRun(r.runName_) : nullptr;
    if (known) {
        r.frames_ = known;
    } else {
        r.frames_ = std::make_shared<FrameList>();
        const std::string text = data.get("frameData").asString();
        size_t skipped = 0, start = 0;
        // Empty text gives no frames, and an empty piece such as the middle of "a||b" counts as
        // skipped because its type field is empty.
        while (!text.empty()) {
            const size_t at = text.find('|', start);
            const std::string_view piece =
                std::string_view(text).substr(start, at == std::string::npos ? std::string::npos : at - start);
            if (RefPtr<RunFrame> f = RunFrame::createFrame(piece, runOffset))
                r.frames_->push_back(f);
            else
                ++skipped;
            if (at == std::string::npos) break;
            start = at + 1;
        }
        if (skipped)
            zlog::warn("ghost run \"{}\": {} frame piece(s) that are not frames skipped", r.runName_, skipped);
        // The list is capped so its length fits the int in runLength_.
        if (r.frames_->size() > static_cast<size_t>(INT_MAX)) r.frames_->resize(INT_MAX);
        if (parent) parent->storeFramesOfRun(r.runName_, r.frames_);
    }
    r.runLength_ = static_cast<int>(r.frames_->size());
    r.currentNdx_ = 0;
    return run;
}

SavedRun::~SavedRun() = default;

ZentRunArchive* SavedRun::archive() const { return archive_.get(); }

SimulationFrame* SavedRun::simulationFrame() const { return simulationFrame_.get(); }

void SavedRun::setSimulationFrame(RefPtr<SimulationFrame> frame) { simulationFrame_ = std::move(frame); }

const SavedRun::FrameList& SavedRun::frames() const {
    static const FrameList none;
    return frames_ ? *frames_ : none;
}

int SavedRun::drawDistanceInTicks() const {
    const float r = GameRunner::unsafeRandomWithMean(meanDistanceBetweenRunners_, distanceVarianceBetweenRunners_);
    // Seconds become ticks at 60 per second: a drawn 3.0 gives 180.
    const double ticks = std::trunc(static_cast<double>(r) * 60.0);
    if (!std::isfinite(ticks)) return 0;
    // A non-finite draw gives 0, and the result is held to half the int range on either side.
    return static_cast<int>(std::clamp(ticks, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
}

bool SavedRun::tick() {
    switch (queueStatus_) {
        case kRunning:
            // A run without frames goes on counting and never reaches its end.
            if (currentNdx_ < INT_MAX) ++currentNdx_;
            if (currentNdx_ == runLength_) {
                // The +1 keeps a draw of 0 from giving a wait of zero ticks.
                nWaitFrames_ = GameRunner::unsafeRandomNdx(nMaxWaitFrames_) + 1;
                queueStatus_ = kWaiting;
            }
            return false;
        case kWaiting: {
            // The decrement saturates at INT_MIN.
            if (nWaitFrames_ > INT_MIN) --nWaitFrames_;
            if (nWaitFrames_ > 0) return false;
            // While waiting, the index points back at frame 0, so currentFrame shows the first
            // frame.
            currentNdx_ = 0;
            ZentRunArchive* a = archive_.get();
            // The run stays waiting while a finish event has arrived, the start event has not, or
            // the archive reports wait time for this run.
            if (finishEventReceived_ || !startEventReceived_ || (a && a->waitTimeForPath(this) > 0)) return false;
            // The run registers its wait time with the archive before it is queued.
            if (a) a->addWaitTimeForPath(this);
            queueStatus_ = kQueued;
            return true;
        }
        case kQueued:
            // A finish event that arrives while queued sends the run back to waiting without
            // starting it.
            if (finishEventReceived_) queueStatus_ = kWaiting;
            return false;
        default:
            // Any other state, such as kSimulated, only advances the simulation frame.
            if (simulationFrame_) simulationFrame_->tick();
            return false;
    }
}

void SavedRun::start() {
    if (queueStatus_ == kQueued) queueStatus_ = kRunning;
}

RunFrame* SavedRun::currentFrame() const {
    // A simulation frame, when set, takes the place of the recorded frames.
    if (simulationFrame_) return simulationFrame_.get();
    if (currentNdx_ < 0 || currentNdx_ >= runLength_ || !frames_ ||
        static_cast<size_t>(currentNdx_) >= frames_->size())
        return ZentRunArchive::sharedEmptyFrame();
    return (*frames_)[static_cast<size_t>(currentNdx_)].get();
}

void SavedRun::onLevelReStarted() {
    // A simulated run goes back to waiting with a one-tick wait.
    if (queueStatus_ == kSimulated) {
        queueStatus_ = kWaiting;
        nWaitFrames_ = 1;
    }
    simulationFrame_.reset();
    finishEventReceived_ = false;
    if (startOnEvent_) {
        // An event-started run must receive its start event again after each restart.
        startEventReceived_ = false;
        queueStatus_ = kWaiting;
    }
    registerForEvents();
}

void SavedRun::registerForEvents() {
    if (startOnEvent_) EventSystem::listen(this, *startOnEvent_);
    if (finishOnEvent_) EventSystem::listen(this, *finishOnEvent_);
}

void SavedRun::notifyEvent(const std::string& eventName, Ref*, const EventPayload&) {
    // When both names are the same, one event sets both flags.
    if (startOnEvent_ && eventName == *startOnEvent_) startEventReceived_ = true;
    if (finishOnEvent_ && eventName == *finishOnEvent_) finishEventReceived_ = true;
}

// ---------------------------------------------------------------- recorder

void SavedRun::saveFrame() {
    GameRunner* world = GameRunner::instance();
    Zent2* zent = world ? world->theZent() : nullptr;
    // Nothing is recorded when there is no world, creature or body.
    if (!zent || !zent->body()) return;
    if (!frames_) frames_ = std::make_shared<FrameList>();
    const cpVect pos = cpBodyGetPosition(zent->body());
    const cpVect vel = cpBodyGetVelocity(zent->body());
    // A first rope tentacle makes a rope frame; otherwise any connected tentacle makes a walking
    // frame, which stores the mean surface normal in place of velocity; otherwise the frame is an
    // air frame.
    if (!zent->ropeTentacles().empty() && zent->ropeTentacles().front()) {
        Tentacle4* rope = zent->ropeTentacles().front().get();
        frames_->push_back(RopeFrame::initAt(pos, vel, rope->tipPosition(), rope->currentRopeLength()));
    } else if (!zent->connectedTentacles().empty()) {
        frames_->push_back(RunFrame::initAt(pos, zent->meanSurfaceNormal(), RunFrame::kWalking));
    } else {
        frames_->push_back(RunFrame::initAt(pos, vel, RunFrame::kAir));
    }
    // runLength_ follows the recording, so tick and currentFrame see each new frame.
    runLength_ = static_cast<int>(frames_->size());
}

void SavedRun::saveFinalFrameAt(cpVect pos, cpVect vel, cpVect deathPos, int deathCause) {
    if (!frames_) frames_ = std::make_shared<FrameList>();
    frames_->push_back(DeathFrame::initAt(pos, vel, deathPos, deathCause));
    runLength_ = static_cast<int>(frames_->size());
}

PlistValue SavedRun::writeData() const {
    PlistValue d = PlistValue::dict();
    d.set("targetLayer", ZentRunArchive::nameForEnum(targetLayer_).value_or(""));
    // Always "0", matching initWithData, which reads the key but starts every copy at frame 0.
    d.set("startFrameNdx", "0");
    d.set("id", runName_);
    d.set("createdAt", static_cast<long long>(createdAt_));
    d.set("nZents", fmt::format("{}", nZents_));
    d.set("maxWaitFrames", fmt::format("{}", nMaxWaitFrames_));
    d.set("scale", fmt::format("{:f}", scale_));
    d.set("scaleVar", fmt::format("{:f}", scaleVar_));
    d.set("meanDistance", fmt::format("{:f}", meanDistanceBetweenRunners_));
    d.set("distanceVar", fmt::format("{:f}", distanceVarianceBetweenRunners_));
    d.set("startFromBeginning", startFromBeginning_ ? "true" : "false");
    if (startOnEvent_) d.set("startOnEvent", *startOnEvent_);
    if (finishOnEvent_) d.set("finishOnEvent", *finishOnEvent_);
    d.set("evenDistribution", evenDistribution_ ? "true" : "false");
    std::string text;
    const FrameList& list = frames();
    for (size_t i = 0; i < list.size(); ++i) {
        // Frames are joined with '|' and no separator comes before the first.
        if (i > 0) text += frameSeparator();
        text += list[i]->writeData();
    }
    d.set("frameData", text);
    return d;
}
