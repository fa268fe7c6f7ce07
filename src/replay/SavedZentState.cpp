/*
 * Keeps the program's one visual replay, a list of frames with a cursor and a recording flag held
 * in a function-local static, and reads and writes each frame as a text line. While recording,
 * nextFrame appends a fresh frame and the save hooks fill a frame's fields and item lists. During
 * playback, nextFrame, setFrame and setTime move the cursor over the loaded frames. A frame line
 * has 19 "|"-fields; its list fields hold "+"-separated items whose own fields are "="-separated,
 * and the lines go into the "frames" array of a property-list file. The caps kMaxFrames,
 * kMaxItemsPerList and kMaxPointsPerList apply both when recording and when reading, so a recorded
 * file stays within what the reader accepts.
 */
#include "replay/SavedZentState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/GameRunner.h"
#include "creature/TentacleRepresentation.h"
#include "replay/ReplayLineText.h"
#include "replay/ZentReplayLayer.h"
#include "level/LoadTimer.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "ui/LoadingLayer.h"

using namespace ReplayLineText;

namespace {

// ---- the class side: one replay for the whole program ----
struct ReplayState {
    std::vector<RefPtr<SavedZentState>> frames;
    // -1 means there is no current frame: either before the first nextFrame of a recording or when
    // no frames are loaded.
    int index = -1;
    bool recording = false;
    // Limits the frame-cap warning to one per recording; startSavingReplay resets it.
    bool capWarned = false;
};

ReplayState& state() {
    // Built on first use and shared by every static member below.
    static ReplayState s;
    return s;
}

constexpr const char* kFramesKey = "frames";

bool readBool(std::string_view text, bool& out) {
    std::optional<int> v = readInt(text);
    if (!v) return false;
    // Any number other than 1 reads as false, so "2" gives false; only text that is not a number
    // fails.
    out = *v == 1;
    return true;
}

bool readShifted(std::string_view text, cpVect& out) {
    std::optional<cpVect> v = readVect(text);
    if (!v) return false;
    // Positions go through SavedZentState::offset as they are read; directions, velocities and
    // other plain vectors use readPlain and are not shifted.
    out = SavedZentState::offset(*v);
    return true;
}

bool readPlain(std::string_view text, cpVect& out) {
    std::optional<cpVect> v = readVect(text);
    if (!v) return false;
    out = *v;
    return true;
}

// A ";"-separated point list, each point shifted; an empty text is no points.
bool readPointList(std::string_view text, std::vector<cpVect>& out) {
    out.clear();
    if (text.empty()) return true;
    return forEachPiece(text, ';', [&](std::string_view piece) {
        // A point beyond kMaxPointsPerList, or any one unreadable point, fails the whole list.
        if (out.size() >= SavedZentState::kMaxPointsPerList) return false;
        cpVect p;
        if (!readShifted(piece, p)) return false;
        out.push_back(p);
        return true;
    });
}

void appendPointList(std::string& out, const std::vector<cpVect>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        // Points are joined by ";", and an empty list writes nothing, which readPointList reads
        // back as no points.
        if (i) out += ';';
        appendVect(out, points[i]);
    }
}

bool validTentacleNdx(int ndx) { return ndx >= 0 && ndx < SavedZentState::kNTentacles; }

// A list field: "-" is empty; otherwise every non-empty "+"-piece is one item.
template <class T>
bool readList(std::string_view field, std::vector<T>& out) {
    out.clear();
    // "-" marks an empty list, as appendList writes it; empty pieces are skipped, so "a++b" yields
    // two items.
    if (field == "-") return true;
    return forEachPiece(field, '+', [&](std::string_view piece) {
        if (piece.empty()) return true;
        // The cap is checked before each item is read, so at most kMaxItemsPerList items are
        // accepted, the same limit the save hooks keep.
        if (out.size() >= SavedZentState::kMaxItemsPerList) return false;
        std::optional<T> item = T::initFromString(piece);
        if (!item) return false;
        out.push_back(std::move(*item));
        return true;
    });
}

// Sound items of an unknown type and empty items are skipped (strict: they fail the list, with the
// reason in `why`); anything else unreadable fails the list.
bool readSoundList(std::string_view field, std::vector<RefPtr<SavedSoundState>>& out, bool strict = false,
                   std::string* why = nullptr) {
    // Records the reason when one is asked for and returns false, which fails the list.
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    out.clear();
    if (field == "-") return true;
    return forEachPiece(field, '+', [&](std::string_view piece) {
        // When not strict, "1++1" reads as two stop-all commands; when strict, the same text fails
        // with this reason.
        if (piece.empty()) return !strict || refuse("an empty sound command");
        if (out.size() >= SavedZentState::kMaxItemsPerList) return refuse("too many sound commands");
        bool unknown = false;
        RefPtr<SavedSoundState> s = SavedSoundState::createStateFromString(piece, &unknown);
        // A known type whose fields do not read still fails the list even when not strict; only
        // unknown types are skipped.
        if (unknown) return !strict || refuse("unknown sound command type");
        if (!s) return refuse("unreadable sound command");
        out.push_back(std::move(s));
        return true;
    });
}

template <class T>
void appendList(std::string& out, const std::vector<T>& items, bool last) {
    // An empty list is written as "-" together with its separator.
    if (items.empty()) {
        out += "-|";
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += '+';
        // Sound commands are held as RefPtr and written through "->"; the other items are values
        // and are written with a dot.
        if constexpr (requires { items[i]->convertToString(); })
            out += items[i]->convertToString();
        else
            out += items[i].convertToString();
    }
    if (!last) out += '|';
}

// Redraws the loading screen, when there is one.
void forceDrawLoading() {
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
}

// The "frames" array of a replay file as lines; empty (with a warning) when the file is missing or
// not a replay file.
std::optional<PlistValue> readFramesOf(const std::filesystem::path& path) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, returns nothing without a log; a
    // warning is logged only for a file that exists but is not a replay.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::optional<PlistValue> root = Plist::readFile(path);
    if (!root) {
        zlog::warn("visual replay {}: not a property list; no frames read", path.string());
        return std::nullopt;
    }
    const PlistValue* frames = root->find(kFramesKey);
    if (!frames || !frames->isArray()) {
        zlog::warn("visual replay {}: no \"frames\" array; no frames read", path.string());
        return std::nullopt;
    }
    return *frames;
}

std::vector<std::string_view> linesOf(const PlistValue& frames, size_t* notText) {
    std::vector<std::string_view> lines;
    lines.reserve(std::min(frames.size(), SavedZentState::kMaxFrames));
    for (const PlistValue& item : frames.items()) {
        // Items past the first kMaxFrames text lines are not read; the loop stops there, so the
        // warning is logged once.
        if (lines.size() >= SavedZentState::kMaxFrames) {
            zlog::warn("visual replay: only the first {} of {} frames are read", SavedZentState::kMaxFrames,
                       frames.size());
            break;
        }
        if (!item.isString()) {
            // Items that are not strings are counted in *notText, which must not be null, and they
            // do not count toward the cap.
            ++*notText;
            continue;
        }
        lines.push_back(item.stringValue());
    }
    return lines;
}

void appendLoaded(std::vector<RefPtr<SavedZentState>> frames) {
    std::vector<RefPtr<SavedZentState>>& list = state().frames;
    for (auto& f : frames) {
        // Loaded frames are added to any frames already in the list, up to kMaxFrames in all; the
        // rest are dropped without a log.
        if (list.size() >= SavedZentState::kMaxFrames) break;
        list.push_back(std::move(f));
    }
}

}  // namespace

// ---------------------------------------------------------------- items

SavedTentacleState SavedTentacleState::initWithPoints(const cpVect* points, int32_t nPoints, int32_t tentacleNdx,
                                                      int32_t tentacleState, bool connected, int32_t kneeNdx,
                                                      bool fromZent, TentacleRepresentation* representation) {
    SavedTentacleState s;
    // A null point array or a count of zero or below gives no points. A longer count is cut to
    // kMaxPointsPerList, and nPoints stores the kept count so that it matches the vector.
    const int32_t n = points && nPoints > 0 ? std::min<int32_t>(nPoints, int32_t(SavedZentState::kMaxPointsPerList)) : 0;
    s.tentaclePoints.assign(points, points + n);
    s.nPoints = n;
    s.ndx = tentacleNdx;
    s.tentacleState = tentacleState;
    s.connected = connected;
    s.kneeNdx = kneeNdx;
    s.fromZent = fromZent;
    // Without a representation, the knee, start, flipper and below-knee fields keep their
    // defaults.
    if (representation) {
        s.tentacleStart = representation->tentacleStartPosition();
        s.kneePos = representation->kneePosition();
        // Uses the knee position read just above, so these two reads must stay in this order.
        s.kneeDir = representation->directionBelowKnee(s.kneePos);
        s.maxBodyAngle = representation->flipperBodyAngle();
        s.flipperRoundness = representation->flipperTentacleRoundnessStrength();
        const cpVect* below = representation->pointsToKnee();
        const int32_t nBelow = below ? std::clamp<int32_t>(representation->nPointsToKnee(), 0, int32_t(SavedZentState::kMaxPointsPerList)) : 0;
        s.pointsBelowKnee.assign(below, below + nBelow);
        s.nPointsToKnee = nBelow;
    }
    return s;
}

std::optional<SavedTentacleState> SavedTentacleState::initFromString(std::string_view text) {
    std::string_view f[12];
    // Twelve fields in the order convertToString writes them: index, state, connected, knee index,
    // fromZent, points, start, knee position, knee direction, body angle, roundness and points
    // below the knee.
    if (split(text, '=', f, 12) != 12) return std::nullopt;
    SavedTentacleState s;
    std::optional<int> ndx = readInt(f[0]), state = readInt(f[1]), knee = readInt(f[3]);
    std::optional<float> angle = readFloat(f[9]), roundness = readFloat(f[10]);
    // Only the tentacle index is range-checked (0 to kNTentacles - 1); the state and knee index
    // are taken as read.
    if (!ndx || !validTentacleNdx(*ndx) || !state || !knee || !angle || !roundness) return std::nullopt;
    if (!readBool(f[2], s.connected) || !readBool(f[4], s.fromZent)) return std::nullopt;
    if (!readPointList(f[5], s.tentaclePoints) || !readPointList(f[11], s.pointsBelowKnee)) return std::nullopt;
    if (!readShifted(f[6], s.tentacleStart) || !readShifted(f[7], s.kneePos) || !readPlain(f[8], s.kneeDir))
        return std::nullopt;
    s.ndx = *ndx;
    s.tentacleState = *state;
    s.kneeNdx = *knee;
    s.maxBodyAngle = *angle;
    s.flipperRoundness = *roundness;
    // The counts come from the lists that were read, not from the text, so they always agree with
    // the vectors.
    s.nPoints = int32_t(s.tentaclePoints.size());
    s.nPointsToKnee = int32_t(s.pointsBelowKnee.size());
    return s;
}

std::string SavedTentacleState::convertToString() const {
    std::string out;
    // The comma operator appends each "=" right after its value.
    appendInt(out, ndx), out += '=';
    appendInt(out, tentacleState), out += '=';
    appendInt(out, connected ? 1 : 0), out += '=';
    appendInt(out, kneeNdx), out += '=';
    appendInt(out, fromZent ? 1 : 0), out += '=';
    appendPointList(out, tentaclePoints);
    out += '=';
    appendVect(out, tentacleStart), out += '=';
    appendVect(out, kneePos), out += '=';
    appendVect(out, kneeDir), out += '=';
    appendFloat(out, maxBodyAngle), out += '=';
    appendFloat(out, flipperRoundness), out += '=';
    appendPointList(out, pointsBelowKnee);
    return out;
}

std::optional<SavedTailState> SavedTailState::initFromString(std::string_view text) {
    std::string_view f[3];
    if (split(text, '=', f, 3) != 3) return std::nullopt;
    SavedTailState s;
    std::optional<float> alpha = readFloat(f[1]);
    std::optional<int> ndx = readInt(f[2]);
    // The fields are position (shifted), relative alpha and tentacle index, and the index must lie
    // in 0 to kNTentacles - 1.
    if (!readShifted(f[0], s.pos) || !alpha || !ndx || !validTentacleNdx(*ndx)) return std::nullopt;
    s.relAlpha = *alpha;
    s.tentacleNdx = *ndx;
    return s;
}

std::string SavedTailState::convertToString() const {
    std::string out;
    appendVect(out, pos), out += '=';
    appendFloat(out, relAlpha), out += '=';
    appendInt(out, tentacleNdx);
    return out;
}

std::optional<StepParticlesState> StepParticlesState::initFromString(std::string_view text) {
    std::string_view f[5];
    if (split(text, '=', f, 5) != 5) return std::nullopt;
    StepParticlesState s;
    std::optional<float> speed = readFloat(f[2]);
    std::optional<int> ndx = readInt(f[4]);
    // The step index is not range-checked, and only the position is shifted.
    if (!readShifted(f[0], s.pos) || !readPlain(f[1], s.normal) || !speed || !readBool(f[3], s.clockwise) || !ndx)
        return std::nullopt;
    s.speed = *speed;
    s.stepNdx = *ndx;
    return s;
}

std::string StepParticlesState::convertToString() const {
    std::string out;
    appendVect(out, pos), out += '=';
    appendVect(out, normal), out += '=';
    appendFloat(out, speed), out += '=';
    appendInt(out, clockwise ? 1 : 0), out += '=';
    appendInt(out, stepNdx);
    return out;
}

std::optional<GrabParticlesState> GrabParticlesState::initFromString(std::string_view text) {
    std::string_view f[3];
    if (split(text, '=', f, 3) != 3) return std::nullopt;
    GrabParticlesState s;
    // Both positions are shifted; the normal is read plain.
    if (!readShifted(f[0], s.grabPos) || !readShifted(f[1], s.zentPos) || !readPlain(f[2], s.normal))
        return std::nullopt;
    return s;
}

std::string GrabParticlesState::convertToString() const {
    std::string out;
    appendVect(out, grabPos), out += '=';
    appendVect(out, zentPos), out += '=';
    appendVect(out, normal);
    return out;
}

std::optional<CrashParticlesState> CrashParticlesState::initFromString(std::string_view text) {
    std::string_view f[4];
    if (split(text, '=', f, 4) != 4) return std::nullopt;
    CrashParticlesState s;
    // Only the position is shifted; the normal and both velocities are read plain.
    if (!readShifted(f[0], s.pos) || !readPlain(f[1], s.normal) || !readPlain(f[2], s.crashV) ||
        !readPlain(f[3], s.vBeforeCollision))
        return std::nullopt;
    return s;
}

std::string CrashParticlesState::convertToString() const {
    std::string out;
    appendVect(out, pos), out += '=';
    appendVect(out, normal), out += '=';
    appendVect(out, crashV), out += '=';
    appendVect(out, vBeforeCollision);
    return out;
}

// ---------------------------------------------------------------- the frame line

bool SavedZentState::initFromString(std::string_view line) {
    constexpr size_t kFields = 19;
    std::string_view f[kFields];
    // Fields: 0 position, 1 velocity, 2 relative velocity, 3 to 8 the six flags, 9 trajectory
    // time, 10 rope tentacle index, 11 rope length, 12 pull visibility, and 13 to 18 the step,
    // grab, crash, sound, tail and tentacle lists.
    if (split(line, '|', f, kFields) < kFields) return false;
    // Everything is read into a temporary first, so a line that fails at any point leaves this
    // frame unchanged.
    SavedZentState s;
    if (!readShifted(f[0], s.zentPos_) || !readPlain(f[1], s.v_) || !readPlain(f[2], s.relV_)) return false;
    if (!readBool(f[3], s.onGround_) || !readBool(f[4], s.ropeConnected_) || !readBool(f[5], s.deadlyTrajectory_) ||
        !readBool(f[6], s.zentStandingStill_) || !readBool(f[7], s.shortening_) || !readBool(f[8], s.blink_) ||
        !readBool(f[12], s.pullVisible_))
        return false;
    std::optional<float> trajTime = readFloat(f[9]), ropeLength = readFloat(f[11]);
    std::optional<int> ropeNdx = readInt(f[10]);
    if (!trajTime || !ropeLength || !ropeNdx) return false;
    s.trajTime_ = *trajTime;
    s.ropeLength_ = *ropeLength;
    s.ropeTentacleNdx_ = *ropeNdx;
    // Sounds are read leniently here: unknown types and empty pieces are skipped and do not fail
    // the line.
    if (!readList(f[13], s.stepParticles_) || !readList(f[14], s.grabParticles_) ||
        !readList(f[15], s.crashParticles_) || !readSoundList(f[16], s.soundStates_) ||
        !readList(f[17], s.tailStates_) || !readList(f[18], s.tentacles_))
        return false;
    tentacles_ = std::move(s.tentacles_);
    stepParticles_ = std::move(s.stepParticles_);
    grabParticles_ = std::move(s.grabParticles_);
    crashParticles_ = std::move(s.crashParticles_);
    soundStates_ = std::move(s.soundStates_);
    tailStates_ = std::move(s.tailStates_);
    zentPos_ = s.zentPos_, v_ = s.v_, relV_ = s.relV_;
    onGround_ = s.onGround_, ropeConnected_ = s.ropeConnected_, deadlyTrajectory_ = s.deadlyTrajectory_;
    zentStandingStill_ = s.zentStandingStill_, shortening_ = s.shortening_, blink_ = s.blink_;
    trajTime_ = s.trajTime_, ropeTentacleNdx_ = s.ropeTentacleNdx_, ropeLength_ = s.ropeLength_;
    pullVisible_ = s.pullVisible_;
    return true;
}

bool SavedZentState::initOnlySoundsFromString(std::string_view line) {
    std::vector<RefPtr<SavedSoundState>> sounds;
    // An empty line is a frame with no sounds; otherwise the text is the "+"-joined list that
    // convertToString(true) writes. The old sounds are replaced only on success.
    if (!line.empty() && !readSoundList(line, sounds)) return false;
    soundStates_ = std::move(sounds);
    return true;
}

bool SavedZentState::initOnlySoundsStrictlyFromString(std::string_view line, std::string* why) {
    std::vector<RefPtr<SavedSoundState>> sounds;
    // In strict mode, "1++1" fails here with "an empty sound command" in why, while the lenient
    // reader above takes it as two commands.
    if (!line.empty() && !readSoundList(line, sounds, true, why)) return false;
    soundStates_ = std::move(sounds);
    return true;
}

std::string SavedZentState::convertToString(bool soundOnly) const {
    std::string out;
    // Sound-only lines hold just the "+"-joined sound items, and an empty string when there are
    // none.
    if (soundOnly) {
        for (size_t i = 0; i < soundStates_.size(); ++i) {
            if (i) out += '+';
            out += soundStates_[i]->convertToString();
        }
        return out;
    }
    appendVect(out, zentPos_), out += '|';
    appendVect(out, v_), out += '|';
    appendVect(out, relV_), out += '|';
    // The six flags in reader order (fields 3 to 8); pull visibility is written separately after
    // the rope length, as field 12.
    for (bool b : {onGround_, ropeConnected_, deadlyTrajectory_, zentStandingStill_, shortening_, blink_})
        appendInt(out, b ? 1 : 0), out += '|';
    appendFloat(out, trajTime_), out += '|';
    appendInt(out, ropeTentacleNdx_), out += '|';
    appendFloat(out, ropeLength_), out += '|';
    appendInt(out, pullVisible_ ? 1 : 0), out += '|';
    appendList(out, stepParticles_, false);
    appendList(out, grabParticles_, false);
    appendList(out, crashParticles_, false);
    appendList(out, soundStates_, false);
    appendList(out, tailStates_, false);
    appendList(out, tentacles_, true);
    return out;
}

// ---------------------------------------------------------------- recording hooks

void SavedZentState::saveEyeDataAt(cpVect pos, cpVect v, cpVect relV, bool onGround, bool ropeConnected,
                                   bool deadlyTraj, bool standingZent, bool shortening, bool blink, float trajTime) {
    // Every save hook does nothing unless a recording is running. These fields are overwritten, so
    // the last call within a frame wins.
    if (!isSavingReplay()) return;
    zentPos_ = pos, v_ = v, relV_ = relV;
    onGround_ = onGround, ropeConnected_ = ropeConnected, deadlyTrajectory_ = deadlyTraj;
    zentStandingStill_ = standingZent, shortening_ = shortening, blink_ = blink, trajTime_ = trajTime;
}

void SavedZentState::savePullDataOfTentacleNdx(int ndx, float length, bool visible) {
    if (!isSavingReplay()) return;
    ropeTentacleNdx_ = ndx, ropeLength_ = length, pullVisible_ = visible;
}

void SavedZentState::saveTentacleShape(const cpVect* points, int32_t nPoints, int32_t tentacleNdx, cpVect zentPos,
                                       int32_t tentacleState, bool connected, int32_t kneeNdx, bool drawFromZent,
                                       TentacleRepresentation* representation) {
    (void)zentPos;
    // The list hooks stop adding once a list holds kMaxItemsPerList items, which is the count
    // readList still accepts; further calls are dropped without a log. zentPos is not stored.
    if (!isSavingReplay() || tentacles_.size() >= kMaxItemsPerList) return;
    tentacles_.push_back(SavedTentacleState::initWithPoints(points, nPoints, tentacleNdx, tentacleState, connected,
                                                            kneeNdx, drawFromZent, representation));
}

void SavedZentState::saveTail(int32_t tentacleNdx, cpVect at, float relAlpha) {
    if (!isSavingReplay() || tailStates_.size() >= kMaxItemsPerList) return;
    tailStates_.push_back(SavedTailState{at, tentacleNdx, relAlpha});
}

void SavedZentState::saveStepParticlesAt(cpVect pos, cpVect surfaceNormal, float zentSpeed, bool clockwise,
                                         int32_t stepNdx) {
    if (!isSavingReplay() || stepParticles_.size() >= kMaxItemsPerList) return;
    stepParticles_.push_back(StepParticlesState{pos, surfaceNormal, zentSpeed, clockwise, stepNdx});
}

void SavedZentState::saveGrabParticlesAt(cpVect pos, cpVect zentPos, cpVect normal) {
    if (!isSavingReplay() || grabParticles_.size() >= kMaxItemsPerList) return;
    grabParticles_.push_back(GrabParticlesState{pos, zentPos, normal});
}

void SavedZentState::saveCrashParticlesAt(cpVect pos, cpVect normal, cpVect crashV, cpVect vBeforeCollision) {
    if (!isSavingReplay() || crashParticles_.size() >= kMaxItemsPerList) return;
    // A landing with a number that is not finite could not be read back: the file would not load.
    for (cpVect v : {pos, normal, crashV, vBeforeCollision})
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
    crashParticles_.push_back(CrashParticlesState{pos, normal, crashV, vBeforeCollision});
}

void SavedZentState::saveStopAllSounds() {
    if (!isSavingReplay() || soundStates_.size() >= kMaxItemsPerList) return;
    soundStates_.push_back(StopAllSoundsState::init());
}

void SavedZentState::savePlayOnceFromGroup(const std::string& group) {
    if (!isSavingReplay() || soundStates_.size() >= kMaxItemsPerList) return;
    soundStates_.push_back(PlayOnceFromGroupState::initWithGroup(group));
}

void SavedZentState::saveStartPlayingFromGroup(const std::string& group) {
    if (!isSavingReplay() || soundStates_.size() >= kMaxItemsPerList) return;
    soundStates_.push_back(StartPlayingFromGroupState::initWithGroup(group));
}

void SavedZentState::saveStopGroup(const std::string& group) {
    if (!isSavingReplay() || soundStates_.size() >= kMaxItemsPerList) return;
    soundStates_.push_back(StopGroupState::initWithGroup(group));
}

void SavedZentState::saveSetRelGain(float gain, const std::string& group) {
    if (!isSavingReplay() || soundStates_.size() >= kMaxItemsPerList) return;
    soundStates_.push_back(SetRelativeGainState::initWithGroup(group, gain));
}

// ---------------------------------------------------------------- recorder and player

void SavedZentState::startSavingReplay() {
    // Replay drawing is turned off while recording, when a replay layer exists.
    if (ZentReplayLayer* layer = ZentReplayLayer::unsafeInstance()) layer->setReplayDrawingEnabled(false);
    ReplayState& s = state();
    s.frames.clear();
    s.recording = true;
    s.capWarned = false;
    // With the cursor at -1, nextFrame appends the first frame and moves to index 0, so a
    // recording has a current frame from the start.
    s.index = -1;
    nextFrame();
}

bool SavedZentState::isSavingReplay() { return state().recording; }

bool SavedZentState::nextFrame() {
    ReplayState& s = state();
    if (s.recording) {
        if (s.frames.size() >= kMaxFrames) {
            // A recording at its length limit keeps only its latest moment in the last frame.
            if (!s.capWarned) zlog::warn("visual replay: recording reached {} frames; later frames replace the last", kMaxFrames);
            s.capWarned = true;
            s.frames.back() = init();
            s.index = int(s.frames.size()) - 1;
            return true;
        }
        // Appends an empty frame and moves the cursor onto it; while recording this always returns
        // true.
        s.frames.push_back(init());
        ++s.index;
        return true;
    }
    // During playback with 3 frames, index 1 moves to 2 and returns true; from 2 it moves to 3, is
    // pulled back to 2 and returns false. An empty list leaves the index at -1 and returns false.
    const int n = int(s.frames.size());
    if (s.index < n) ++s.index;
    if (s.index < n) return true;
    s.index = n - 1;
    return false;
}

SavedZentState* SavedZentState::currentFrame() {
    const ReplayState& s = state();
    // Returns nothing at index -1, when there are no frames, or past the end.
    if (s.index < 0 || size_t(s.index) >= s.frames.size()) return nullptr;
    return s.frames[size_t(s.index)].get();
}

void SavedZentState::setTime(float seconds) {
    // Converts seconds to ticks: with a step of 1/60 s, 1.5 s gives 90 and so frame 90. The cast
    // drops the fraction, so 0.99 ticks is frame 0.
    const double ticks = double(seconds) / double(GameRunner::timeStep());
    // Times beyond any index (and no number at all) select the last frame, as past the end does.
    if (!(std::fabs(ticks) < double(std::numeric_limits<int>::max()))) {
        setFrame(-1);
        return;
    }
    setFrame(int(ticks));
}

// Any index outside the frames, such as 7 with 5 frames, goes to the last frame; with no frames
// the index becomes -1.
void SavedZentState::setFrame(int frame) {
    ReplayState& s = state();
    s.index = frame;
    // Compared as unsigned: a negative index counts as past the end too.
    if (unsigned(s.index) >= s.frames.size()) s.index = int(s.frames.size()) - 1;
}

bool SavedZentState::finished() {
    const ReplayState& s = state();
    // True on the last frame and past it: with 4 frames, index 3 gives 4 >= 4. An empty list
    // always counts as finished.
    return size_t(unsigned(s.index)) + 1 >= s.frames.size();
}

void SavedZentState::cancelRecording() {
    // loadFromFile and loadFrames call this to empty the list before filling it; any recording
    // ends without being saved.
    ReplayState& s = state();
    s.frames.clear();
    s.recording = false;
    s.index = -1;
}

const std::vector<RefPtr<SavedZentState>>& SavedZentState::frames() { return state().frames; }

int SavedZentState::currentFrameNdx() { return state().index; }

std::vector<RefPtr<SavedZentState>> SavedZentState::framesFromLines(const std::vector<std::string_view>& lines,
                                                                    bool onlySounds, size_t* skipped) {
    std::vector<RefPtr<SavedZentState>> out;
    size_t bad = 0;
    // Lines past kMaxFrames are not read. A line that fails is skipped, so frame i of the result
    // need not come from line i.
    const size_t n = std::min(lines.size(), kMaxFrames);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        RefPtr<SavedZentState> frame = init();
        const bool ok = onlySounds ? frame->initOnlySoundsFromString(lines[i]) : frame->initFromString(lines[i]);
        if (!ok) {
            // Only the first kMaxWarnings bad lines are logged one by one, numbered from 1; the
            // rest are summed up after the loop.
            if (int(bad) < kMaxWarnings) zlog::warn("visual replay: line {} is not a frame line; it is skipped", i + 1);
            ++bad;
            continue;
        }
        out.push_back(std::move(frame));
        if (!onlySounds) {
            // The loading screen moves at 30 % and 60 % of the lines, where those fall on a line.
            const double line = double(i + 1);
            if (line == double(lines.size()) * 0.3 || line == double(lines.size()) * 0.6) forceDrawLoading();
        }
    }
    if (int(bad) > kMaxWarnings) zlog::warn("visual replay: {} more lines were not frame lines", bad - kMaxWarnings);
    if (lines.size() > kMaxFrames)
        zlog::warn("visual replay: only the first {} of {} lines are read", kMaxFrames, lines.size());
    if (skipped) *skipped = bad;
    return out;
}

void SavedZentState::loadFromFile(const std::filesystem::path& path) {
    LoadTimer* timer = LoadTimer::instance();
    timer->startLoadingOf("ZRL read file");
    // The file is read before the recording is cancelled, but the cancel runs either way, so a
    // missing or unreadable file leaves the replay empty.
    std::optional<PlistValue> frames = readFramesOf(path);
    timer->startLoadingOf("ZRL fetch frames");
    size_t notText = 0;
    std::vector<std::string_view> lines = frames ? linesOf(*frames, &notText) : std::vector<std::string_view>{};
    if (notText) zlog::warn("visual replay {}: {} frames are not text; they are skipped", path.string(), notText);
    timer->startLoadingOf("ZRL cancel recording");
    cancelRecording();
    timer->startLoadingOf("ZRL create frame objs");
    appendLoaded(framesFromLines(lines, false));
    forceDrawLoading();
}

void SavedZentState::loadFrames(std::vector<RefPtr<SavedZentState>> frames) {
    // Replaces the current frames and keeps at most kMaxFrames of the given ones.
    cancelRecording();
    appendLoaded(std::move(frames));
}

void SavedZentState::loadOnlySoundsFromFile(const std::filesystem::path& path) {
    std::optional<PlistValue> frames = readFramesOf(path);
    // An unreadable file changes nothing here; otherwise the sound-only frames are appended after
    // the frames already loaded, within the kMaxFrames total.
    if (!frames) return;
    size_t notText = 0;
    std::vector<std::string_view> lines = linesOf(*frames, &notText);
    if (notText) zlog::warn("visual replay {}: {} frames are not text; they are skipped", path.string(), notText);
    appendLoaded(framesFromLines(lines, true));
}

// Writes the full frame lines, not the sound-only form.
bool SavedZentState::saveReplayToFile(const std::filesystem::path& path) { return saveReplayToFile(path, false); }

bool SavedZentState::saveReplayToFile(const std::filesystem::path& path, bool soundOnly) {
    ReplayState& s = state();
    PlistValue lines = PlistValue::array();
    for (const auto& frame : s.frames) lines.push(frame->convertToString(soundOnly));
    PlistValue root = PlistValue::dict();
    root.set(kFramesKey, std::move(lines));
    // Recording stops before the write, so it stays stopped even when the write fails; the frames
    // are kept.
    s.recording = false;
    // Written whole or not at all, and only as the reader (Plist::readFile's limit) takes it back.
    std::string why;
    if (!Plist::writeFile(path, root, Plist::Format::Xml, Plist::kMaxFileBytes, &why)) {
        zlog::error("visual replay: cannot write {}", why);
        return false;
    }
    return true;
}
