#pragma once
// What three or more fingers do. During play the creature gives up (a recorded command); on the
// failure overlay the end menu opens, on the finish overlay the level restarts, and during a replay
// three fingers in the upper middle hand the run back to the player as the creature gives up. In
// trailer mode the same touches step through the trailer levels (their slot-0 replays), start the
// timed trailer or pause the game. The state is class-wide and lives for the whole process, except
// the one-shot flag, cleared at every level start.
#include <functional>
#include <string>
#include <vector>

#include "input/TouchData.h"

class GestureControllerBase;

class ThreeFingerActions {
public:
    static constexpr int kTrailerLevelCount = 10;

    // The centre of the fingers (mean of their latest positions) and its screen region:
    // 0 left of 0.3 W, 2 right of 0.7 W, else 1 in the upper half, 3 in the lower half.
    static RefPtr<ThreeFingerLocationWrapper> calcTFL(const std::vector<RefPtr<TouchData>>& fingers);
    // The region code of a screen point (strict comparisons).
    static int regionOf(CCPoint centre);
    // A single point (the desktop's three-finger command) as the fingers' centre, with its region.
    static RefPtr<ThreeFingerLocationWrapper> locationAt(CCPoint centre);

    // The action for fingers seen by `controller` (the current controller when null): its
    // three-finger lock applies and, during play, it records the command.
    static void onThreeFingers(ThreeFingerLocationWrapper* w, GestureControllerBase* controller = nullptr);
    // Steps the trailer index (1 or 2 forward, 0 or 3 back, wrapping) and answers the level there;
    // empty for any other code, leaving the index alone.
    static std::string nextTrailerLevel(const ThreeFingerLocationWrapper* w);
    static void openTrailer(const std::string& level);
    static void openTrailerWithAutoChange(const std::string& level);

    // Builds the trailer list and resets the trailer state.
    static void initializeStatics();
    // Clears the one-shot flag.
    static void onLevelStarted();

    static const std::vector<std::string>& trailerLevels();
    static int trailerIndex();
    static void setTrailerIndex(int i);
    static bool trailerChangePending();
    static bool trailerPaused();
    static bool oneShotTaken();

    // How a trailer level is opened with its slot-0 replay (level name, slot). The default replays
    // the level's saved run from its slot file, or starts the level itself without one.
    using LevelOpener = std::function<void(const std::string&, int)>;
    static void setLevelOpener(LevelOpener opener);
};
