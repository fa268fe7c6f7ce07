/*
 * Keeps one timer for the whole process. Starting a group or a stage stores now(); stopping a
 * group erases its entry, and these methods do not read the stored times back.
 */
#include "level/LoadTimer.h"

#include <chrono>

LoadTimer* LoadTimer::instance() {
    // A function-local static is built on its first call, and that initialization is thread-safe
    // in C++11.
    static LoadTimer timer;
    return &timer;
}

double LoadTimer::now() {
    // Seconds since the platform's reference date, 2001-01-01 00:00:00 UTC.
    constexpr double kReferenceDate = 978307200.0;
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since1970).count() - kReferenceDate;
}

void LoadTimer::startGroup(const std::string& name) { groupTimers_[name] = now(); }
void LoadTimer::stopGroup(const std::string& name) { groupTimers_.erase(name); }

void LoadTimer::startLoadingOf(const std::string& stage) {
    previouslyLoaded_ = stage;
    previousTime_ = now();
}

void LoadTimer::onGameStarted() { previousTime_ = now(); }
