#pragma once
// One frame of a visual replay of the creature: what it looked and sounded like in one drawn frame
// (its eye data, the shape of every drawn tentacle, the tail points, step, grab and landing bursts,
// the rope pull and its sound commands), enough to draw it again without any physics.
//
// The class side is the program's single recorder and player: it owns the list of frames, the index
// of the current frame and the recording flag. After startSavingReplay the recording hooks that the
// creature's classes call write into currentFrame, and every nextFrame (one per drawn frame, sent by
// the replay layer) appends a new frame. After loadFromFile the owner of the playback moves the index
// and the replay layer draws the current frame.
//
// Frames are stored as text lines, one per frame, in the property-list file's array "frames". A
// line has 19 fields separated by "|": 13 scalars, then the step, grab, landing, sound and tail
// lists, then the tentacles; list items are joined by "+" (an empty list is "-"), sub-fields by "=",
// point lists by ";". Reading shifts every position by kOffsetX to the right.
//
// Files are outside input: a line that is not a frame line is skipped with a warning (the first
// kMaxWarnings of a file are logged, then one count of the rest), and every count is bounded
// (frames per file, items per list, points per tentacle), so no file can make the reader allocate
// without bound.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/SavedSoundState.h"
#include "platform/Ref.h"

class TentacleRepresentation;

// The drawn shape of one tentacle in a frame.
struct SavedTentacleState {
    std::vector<cpVect> tentaclePoints;
    int32_t nPoints = 0;
    int32_t ndx = 0;
    int32_t tentacleState = 0;
    bool connected = false;
    int32_t kneeNdx = 0;
    bool fromZent = false;
    std::vector<cpVect> pointsBelowKnee;
    cpVect tentacleStart = cpvzero;
    cpVect kneePos = cpvzero;
    cpVect kneeDir = cpvzero;
    float maxBodyAngle = 0;
    int32_t nPointsToKnee = 0;
    float flipperRoundness = 0;

    // Copies the points; the knee and web data come from the representation (none leaves them zero).
    static SavedTentacleState initWithPoints(const cpVect* points, int32_t nPoints, int32_t tentacleNdx,
                                             int32_t tentacleState, bool connected, int32_t kneeNdx, bool fromZent,
                                             TentacleRepresentation* representation);
    static std::optional<SavedTentacleState> initFromString(std::string_view text);
    std::string convertToString() const;
    bool operator==(const SavedTentacleState&) const = default;
};

struct SavedTailState {
    cpVect pos = cpvzero;
    int32_t tentacleNdx = 0;
    float relAlpha = 0;

    static std::optional<SavedTailState> initFromString(std::string_view text);
    std::string convertToString() const;
    bool operator==(const SavedTailState&) const = default;
};

struct StepParticlesState {
    cpVect pos = cpvzero;
    cpVect normal = cpvzero;
    float speed = 0;
    bool clockwise = false;
    int32_t stepNdx = 0;

    static std::optional<StepParticlesState> initFromString(std::string_view text);
    std::string convertToString() const;
    bool operator==(const StepParticlesState&) const = default;
};

struct GrabParticlesState {
    cpVect grabPos = cpvzero;
    cpVect zentPos = cpvzero;
    cpVect normal = cpvzero;

    static std::optional<GrabParticlesState> initFromString(std::string_view text);
    std::string convertToString() const;
    bool operator==(const GrabParticlesState&) const = default;
};

struct CrashParticlesState {
    cpVect pos = cpvzero;
    cpVect normal = cpvzero;
    cpVect crashV = cpvzero;
    cpVect vBeforeCollision = cpvzero;

    static std::optional<CrashParticlesState> initFromString(std::string_view text);
    std::string convertToString() const;
    bool operator==(const CrashParticlesState&) const = default;
};

class SavedZentState : public Ref {
public:
    // Added to the x of every position read from a file.
    static constexpr double kOffsetX = 169.6000213623047;
    // The tentacles of a creature, numbered 0 to kNTentacles - 1.
    static constexpr int32_t kNTentacles = 9;
    // Bounds of what one file may hold (a recording stops growing at kMaxFrames too). A frame of the
    // live creature has a few items per tentacle in each list and 15 points per tentacle; a
    // recording is ten minutes long at most. Within these bounds memory grows only with the
    // file's own length: the format has no count fields.
    static constexpr size_t kMaxFrames = 10 * 60 * 60;
    static constexpr size_t kMaxItemsPerList = 64;
    static constexpr size_t kMaxPointsPerList = 64;
    static constexpr int kMaxWarnings = 10;

    static RefPtr<SavedZentState> init() { return makeRef<SavedZentState>(); }

    // ---- the recorder and player (class side) ----
    static void startSavingReplay();
    static bool isSavingReplay();
    static bool nextFrame();
    static SavedZentState* currentFrame();
    static void setTime(float seconds);
    static void setFrame(int frame);
    static bool finished();
    static void cancelRecording();
    static void loadFromFile(const std::filesystem::path& path);
    static void loadOnlySoundsFromFile(const std::filesystem::path& path);
    // Empties the player and gives it these frames, read elsewhere (at most kMaxFrames are kept).
    static void loadFrames(std::vector<RefPtr<SavedZentState>> frames);
    // Both write the property list in place (not atomically) and end the recording, keeping the
    // frames; false when the file cannot be written.
    static bool saveReplayToFile(const std::filesystem::path& path);
    static bool saveReplayToFile(const std::filesystem::path& path, bool soundOnly);
    static cpVect offset(cpVect p) { return cpv(p.x + kOffsetX, p.y); }

    static const std::vector<RefPtr<SavedZentState>>& frames();
    static int currentFrameNdx();
    // The frames of the lines of a replay file, read as loadFromFile reads them (the class side is
    // not touched); malformed lines are skipped and counted in `skipped` when given.
    static std::vector<RefPtr<SavedZentState>> framesFromLines(const std::vector<std::string_view>& lines,
                                                               bool onlySounds, size_t* skipped = nullptr);

    // ---- recording hooks: each does nothing unless a replay is being recorded ----
    void saveEyeDataAt(cpVect pos, cpVect v, cpVect relV, bool onGround, bool ropeConnected, bool deadlyTraj,
                       bool standingZent, bool shortening, bool blink, float trajTime);
    void savePullDataOfTentacleNdx(int ndx, float length, bool visible);
    void saveTentacleShape(const cpVect* points, int32_t nPoints, int32_t tentacleNdx, cpVect zentPos,
                           int32_t tentacleState, bool connected, int32_t kneeNdx, bool drawFromZent,
                           TentacleRepresentation* representation);
    void saveTail(int32_t tentacleNdx, cpVect at, float relAlpha);
    void saveStepParticlesAt(cpVect pos, cpVect surfaceNormal, float zentSpeed, bool clockwise, int32_t stepNdx);
    void saveGrabParticlesAt(cpVect pos, cpVect zentPos, cpVect normal);
    void saveCrashParticlesAt(cpVect pos, cpVect normal, cpVect crashV, cpVect vBeforeCollision);
    void saveStopAllSounds();
    void savePlayOnceFromGroup(const std::string& group);
    void saveStartPlayingFromGroup(const std::string& group);
    void saveStopGroup(const std::string& group);
    void saveSetRelGain(float gain, const std::string& group);

    // ---- text ----
    // Reads a frame line into this frame; false (and the frame left as it was) when the line is not
    // one.
    bool initFromString(std::string_view line);
    bool initOnlySoundsFromString(std::string_view line);
    // As initOnlySoundsFromString, but an empty command or one of an unknown type makes the line
    // unreadable instead of being skipped; the reason goes to `why`.
    bool initOnlySoundsStrictlyFromString(std::string_view line, std::string* why);
    std::string convertToString(bool soundOnly) const;

    // ---- fields ----
    const std::vector<SavedTentacleState>& tentales() const { return tentacles_; }
    void setTentales(std::vector<SavedTentacleState> t) { tentacles_ = std::move(t); }
    const std::vector<StepParticlesState>& stepParticles() const { return stepParticles_; }
    const std::vector<GrabParticlesState>& grabParticles() const { return grabParticles_; }
    const std::vector<CrashParticlesState>& crashParticles() const { return crashParticles_; }
    const std::vector<RefPtr<SavedSoundState>>& soundStates() const { return soundStates_; }
    const std::vector<SavedTailState>& tailStates() const { return tailStates_; }
    cpVect zentPos() const { return zentPos_; }
    cpVect v() const { return v_; }
    cpVect relV() const { return relV_; }
    bool onGround() const { return onGround_; }
    bool ropeConnected() const { return ropeConnected_; }
    bool deadlyTrajectory() const { return deadlyTrajectory_; }
    bool zentStandingStill() const { return zentStandingStill_; }
    bool shortening() const { return shortening_; }
    float trajTime() const { return trajTime_; }
    bool blink() const { return blink_; }
    int32_t ropeTentacleNdx() const { return ropeTentacleNdx_; }
    float ropeLength() const { return ropeLength_; }
    bool pullVisible() const { return pullVisible_; }

private:
    std::vector<SavedTentacleState> tentacles_;
    std::vector<StepParticlesState> stepParticles_;
    std::vector<GrabParticlesState> grabParticles_;
    std::vector<CrashParticlesState> crashParticles_;
    std::vector<RefPtr<SavedSoundState>> soundStates_;
    std::vector<SavedTailState> tailStates_;
    cpVect zentPos_ = cpvzero;
    cpVect v_ = cpvzero;
    cpVect relV_ = cpvzero;
    bool onGround_ = false;
    bool ropeConnected_ = false;
    bool deadlyTrajectory_ = false;
    bool zentStandingStill_ = false;
    bool shortening_ = false;
    float trajTime_ = 0;
    bool blink_ = false;
    int32_t ropeTentacleNdx_ = 0;
    float ropeLength_ = 0;
    bool pullVisible_ = false;
};
