#pragma once
// The leaderboard service wrapper. There is no online leaderboard service: authentication is
// reported complete at once and the per-level operations keep only local state.
#include <string>

#include "platform/Ref.h"

class MyNavigationController;

// Told when the wrapper has set up authentication.
class AuthenticationCallback {
public:
    virtual ~AuthenticationCallback() = default;
    virtual void onAuthenticationCompleted() = 0;
};

class GameCenterWrapper : public Ref {
public:
    // Makes the wrapper instance, which sends onAuthenticationCompleted to the callback at once.
    static GameCenterWrapper* initInstanceAuthenticating(AuthenticationCallback* callback,
                                                         MyNavigationController* rootNavController);
    // The instance, or null before initInstanceAuthenticating.
    static GameCenterWrapper* instance();

    // Keeps the level name.
    void initializeLevel(const std::string& levelName);
    // Drops the per-level state.
    void teardownLevel();

    const std::string& levelName() const { return levelName_; }
    // The root controller given at start-up; null once it is gone.
    MyNavigationController* rootNavController() const;

private:
    GameCenterWrapper() = default;
    std::string levelName_;
    WeakRef<MyNavigationController> rootNavController_;
};
