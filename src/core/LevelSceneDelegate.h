#pragma once
// What the world asks of the level scene that runs it: the level's name, the end menu, restarts and
// the loading screen while the level is built. The level scene implements it and installs itself as
// the current one.
#include <string>

class LevelSceneDelegate {
public:
    virtual ~LevelSceneDelegate() = default;

    static LevelSceneDelegate* current() { return currentRef(); }
    static void setCurrent(LevelSceneDelegate* scene) { currentRef() = scene; }

    virtual std::string currentLevel() = 0;
    virtual bool runningWithRecordedGestures() = 0;
    virtual void showLevelEndMenu(bool succeeded) = 0;
    // Rebuilds the level scene (a class operation of the scene; the current scene stands for it here).
    virtual void restartLevelShowingStartMenu(bool showStartMenu, bool reloadingLevel) = 0;
    // Draws the loading screen at once, between loading stages.
    virtual void redrawLoadingScreen() {}

private:
    static LevelSceneDelegate*& currentRef() {
        static LevelSceneDelegate* c = nullptr;
        return c;
    }
};
