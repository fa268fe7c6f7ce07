#pragma once
// The world map's opening animation: the phase machine that orders what the map shows after a level
// was played or a lock was opened. It sorts the map's brush strokes into sixteen phases by what they
// paint and releases each group when its phase begins; between the groups it closes the played
// level's button, flies the camera along the area's path and back, erases and opens a pressed lock
// (the map layer rebuilds itself for the new area and a new organizer takes over), pans to the next
// lock, plays the dark-world opening once, and gives the player the controls back.
//
//   0 camera flies to the pressed lock's path   8 wait for strokes
//   1 hold 0.5 s while the lock animates away   9 branch lines (colour 1)
//   2 lock erasers, then the map rebuilds      10, 11 wait for strokes
//   3 wait for the button's new stars          12 gold lines (colour 2)
//   4 hold 0.4 s while the button closes       13 detail drawings, then the pan to a lock
//   5 general area painting with the flight    14 the pan ends
//   6 the camera returns                       15 lock drawings
//   7 level nodes and colour-0 lines           16 finished
//
// Its phase machine runs on the map's frame time (1/60 s per frame). It owns no graphics.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ref.h"

class BrushFill;
class BrushLayer;
class DWOpeningLayer;
class DrawnMapControls;
class LevelData;
class LockButton;
class MapDrawingLayer;

// Told when the dark-world opening has played to its end.
class OpeningFinishedCallback {
public:
    virtual ~OpeningFinishedCallback() = default;
    virtual void onOpeningFinished() = 0;
};

class MapAnimationOrganizer : public Ref, public OpeningFinishedCallback {
public:
    static constexpr int kPhases = 16;
    static constexpr int kFinishedPhase = 16;
    static constexpr float kLockAwayTime = 0.5f;
    static constexpr float kButtonCloseTime = 0.4f;

    // With a node the animation starts at phase 3 after `buttonOpenTime`; without one it waits at
    // phase 0 until the strokes are handed over. Insta mode ends it on the first tick.
    static RefPtr<MapAnimationOrganizer> initWithNode(LevelData* node, MapDrawingLayer* parent, DrawnMapControls* controls,
                                                      float buttonOpenTime, bool instaMode);
    ~MapAnimationOrganizer() override;

    // The phase of a stroke by what it paints; none for a stroke that never paints in the animation.
    static std::optional<int> stateForBrush(const BrushFill* brush);

    // Takes every stroke of the layers, holds them waiting and releases the ones of phase 3.
    void activateBrushesOf(const std::vector<BrushLayer*>& layers, const std::optional<std::string>& currentUnlock);
    void activateBrushesToCurrentState();
    // Places the camera on the played node's bronze camera path.
    void initCamera();
    void tick(float dt);
    // A pressed openable lock: the camera flies to it and the lock's course starts at phase 0.
    void onLockPressed(const std::string& area, LockButton* lock);
    // The player tapped during the animation: it ends at once.
    void finishAnimations();
    // While a pressed lock is flown to or erased: the erasure ends and the map is rebuilt for the
    // opened area (which makes a new organizer); otherwise nothing.
    void finishLockOpening();
    void endAnim();
    void startDWOpening();
    void onOpeningFinished() override;

    // The lock the played level leads to, when its bronze was won in the last run.
    LockButton* nextLock() const;
    // The shown, openable lock that needs the fewest stars.
    LockButton* openableLock() const;

    bool isAnimating() const { return currentPhase_ != kFinishedPhase; }
    int currentPhase() const { return currentPhase_; }
    float currentPhaseTimer() const { return currentPhaseTimer_; }
    bool instaMode() const { return instaMode_; }
    bool shouldShowDWOpening() const { return shouldShowDWOpening_; }
    bool dwOpening() const { return dwOpening_; }
    DWOpeningLayer* dwOpeningLayer() const { return dwOpeningLayer_.get(); }
    const std::vector<RefPtr<BrushFill>>& allBrushesOfState() const { return allBrushesOfState_; }
    const std::vector<RefPtr<BrushFill>>& brushesOfPhase(int phase) const { return brushesByPhase_.at(size_t(phase)); }
    const std::string& currentLockArea() const { return currentLockArea_; }
    LockButton* openingLock() const { return openingLock_.get(); }

private:
    bool phaseEnded() const;
    void nextPhase();

    int currentPhase_ = 0;
    float currentPhaseTimer_ = 0;
    MapDrawingLayer* parentMDL_ = nullptr;
    DrawnMapControls* controls_ = nullptr;
    LevelData* currentNode_ = nullptr;
    std::vector<RefPtr<BrushFill>> allBrushesOfState_;
    std::array<std::vector<RefPtr<BrushFill>>, kPhases> brushesByPhase_;
    std::string currentLockArea_;
    RefPtr<LockButton> openingLock_;
    bool shouldShowDWOpening_ = false;
    bool dwOpening_ = false;
    RefPtr<DWOpeningLayer> dwOpeningLayer_;
    bool instaMode_ = false;
};
