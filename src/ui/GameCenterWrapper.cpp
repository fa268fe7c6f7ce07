#include "ui/GameCenterWrapper.h"

namespace {
RefPtr<GameCenterWrapper> g_instance;
}

GameCenterWrapper* GameCenterWrapper::initInstanceAuthenticating(AuthenticationCallback* callback,
                                                                 MyNavigationController* rootNavController) {
    g_instance = RefPtr<GameCenterWrapper>(new GameCenterWrapper());
    g_instance->rootNavController_ = rootNavController;
    if (callback) callback->onAuthenticationCompleted();
    return g_instance.get();
}

GameCenterWrapper* GameCenterWrapper::instance() { return g_instance.get(); }

void GameCenterWrapper::initializeLevel(const std::string& levelName) { levelName_ = levelName; }

void GameCenterWrapper::teardownLevel() {}
