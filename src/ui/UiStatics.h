#pragma once
// The saved sound settings and the store's review prompt.
#include "progress/SettingsData.h"

class ReviewRequester {
public:
    // Asks the store's review prompt, at most once per launch and once per installation: the
    // progress store remembers that it was asked. The screen rotation stays locked until the next
    // level set-up calls resetRotations.
    static void requestReview();
    // Unlocks the navigation controller's rotation lock.
    static void resetRotations();
    // Whether requestReview already ran in this launch.
    static bool askedThisLaunch();
    // A new launch (tests).
    static void resetLaunchFlag();
};
