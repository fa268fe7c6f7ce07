/*
 * Keeps one wrapper in a file-level reference. Each initInstanceAuthenticating call replaces it,
 * releasing the wrapper held before.
 */
#include "ui/GameCenterWrapper.h"

#include "app/MyNavigationController.h"

namespace {
RefPtr<GameCenterWrapper> g_instance;
}

GameCenterWrapper* GameCenterWrapper::initInstanceAuthenticating(AuthenticationCallback* callback,
                                                                 MyNavigationController* rootNavController) {
    g_instance = RefPtr<GameCenterWrapper>(new GameCenterWrapper());
    g_instance->rootNavController_ = rootNavController;
    // The callback runs synchronously after the new instance is stored, so instance() already
    // returns the new wrapper inside it. A null callback is skipped.
    if (callback) callback->onAuthenticationCompleted();
    return g_instance.get();
}

GameCenterWrapper* GameCenterWrapper::instance() { return g_instance.get(); }

MyNavigationController* GameCenterWrapper::rootNavController() const { return rootNavController_.get(); }

void GameCenterWrapper::initializeLevel(const std::string& levelName) { levelName_ = levelName; }

void GameCenterWrapper::teardownLevel() {}
