#pragma once
// The saved sound settings and the store's review prompt.
#include "app/MyNavigationController.h"
#include "ui/SettingsData.h"

class ReviewRequester {
public:
    // Unlocks the navigation controller's rotation lock.
    static void resetRotations() {
        if (MyNavigationController* controller = MyNavigationController::instance()) controller->setRotationLocked(false);
    }
};
