#pragma once
// The level clock of trailer mode. It shows no time and no goal stars; from a wall clock started
// with the trailer it sends three fingers in the upper middle (region 1) to the controls at fixed
// times, which opens the first trailer level again. The clock, the trigger list and the index are
// class-wide and outlive the level scenes.
#include <functional>
#include <string>
#include <vector>

#include "ui/LevelTimer.h"

class TrailerTimer : public LevelTimer {
public:
    static RefPtr<TrailerTimer> node();

    // Starts (or restarts) the clock from now with a fresh trigger list, and plays the trailer song.
    static void resetTrailerStartTime();
    static bool running();
    static void stopRunning();
    // Seconds since the start; 0 before the first start.
    static float currentTime();
    // Seconds after the start at which the triggers fire.
    static const std::vector<float>& triggerTimes();
    static int nextTriggerIndex();
    // Forgets the clock (no start time, not running).
    static void reset();
    // The wall clock in seconds; replaceable so the triggers can be checked without waiting.
    static void setClock(std::function<double()> clock);

    // One level step: at most one trigger per step, on the first step later than its time.
    void tick(float dt) override;
    // The time as shown in the (hidden) label.
    const std::string& text() const { return text_; }
    bool timeVisible() const { return false; }
    bool starsVisible() const { return false; }

private:
    std::string text_;
};
