#pragma once
// The analytics hooks the game calls at moments worth measuring. No analytics service is
// connected: the installed service is NullAnalytics, whose hooks do nothing. Another service can
// be installed with setInstance and receives the same calls.
#include <memory>
#include <string>

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;

    virtual void initialize() {}
    virtual void startSession() {}
    virtual void stopSession() {}
    // level: 3 for warnings such as low memory, 4 for crashes.
    virtual void onException(const std::string& /*message*/, int /*errorLevel*/) {}
    virtual void markLockOpened(const std::string& /*area*/, int /*currentStarCount*/) {}
    // colour: 0 bronze, 1 silver, 2 gold.
    virtual void markStarGot(int /*colour*/, const std::string& /*level*/) {}
    virtual void markSkullGot(int /*colour*/, const std::string& /*level*/) {}
    virtual void markCrownGot(const std::string& /*level*/) {}
    virtual void markSecretFound(const std::string& /*level*/) {}
    virtual void markDeathAtLevel(const std::string& /*level*/, float /*x*/, float /*y*/) {}
    virtual void markUnfinishedLevelFailed(const std::string& /*level*/, float /*x*/, float /*y*/) {}
    virtual void markUnfinishedLevelStarted(const std::string& /*level*/) {}
    // Times in seconds.
    virtual void markSuccessAtFinishedLevel(const std::string& /*level*/, float /*time*/, float /*goldTime*/) {}
    virtual void markUnfinishedLevelPassed(const std::string& /*level*/, float /*time*/, float /*goldTime*/) {}

    // The service in use; a NullAnalytics on first use.
    static AnalyticsService* instance();
    static void setInstance(std::unique_ptr<AnalyticsService> service);
};

class NullAnalytics final : public AnalyticsService {};
