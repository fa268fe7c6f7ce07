#pragma once
// Marks the steps and groups of loading with wall-clock times. It keeps only the latest marks and
// reports nothing: the game behaves the same with or without it.
#include <map>
#include <string>

class LoadTimer {
public:
    // The single timer, kept for the program's life.
    static LoadTimer* instance();

    // Stores the current time under the group's name (replacing an earlier start).
    void startGroup(const std::string& name);
    // Forgets the group (an absent name changes nothing).
    void stopGroup(const std::string& name);
    // Marks the start of a step.
    void startLoadingOf(const std::string& stage);
    // Called once at program start.
    void onGameStarted();

    // Start times of the open groups, in seconds since 2001-01-01.
    const std::map<std::string, double>& groupTimers() const { return groupTimers_; }
    void setGroupTimers(std::map<std::string, double> timers) { groupTimers_ = std::move(timers); }
    const std::string& previouslyLoaded() const { return previouslyLoaded_; }
    void setPreviouslyLoaded(std::string name) { previouslyLoaded_ = std::move(name); }
    double previousTime() const { return previousTime_; }

    static double now();

private:
    std::map<std::string, double> groupTimers_;
    std::string previouslyLoaded_;
    double previousTime_ = 0;
};
