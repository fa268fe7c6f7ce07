#pragma once
// Saved settings and the review prompt's rotation lock. The least the start-up and the per-level
// set-up need until the menus are built.
#include "app/MyNavigationController.h"

class SettingsData {
public:
    static SettingsData* instance() {
        static SettingsData settings;
        return &settings;
    }
};

class ReviewRequester {
public:
    // Unlocks the navigation controller's rotation lock.
    static void resetRotations() {
        if (MyNavigationController* controller = MyNavigationController::instance()) controller->setRotationLocked(false);
    }
};
