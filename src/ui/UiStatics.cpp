#include "ui/UiStatics.h"

#include "app/MyNavigationController.h"
#include "platform/Log.h"
#include "services/ReviewPromptService.h"
#include "progress/SavedStats.h"

namespace {
bool g_askedThisLaunch = false;
}  // namespace

void ReviewRequester::requestReview() {
    // Whatever is decided below, it is decided once per launch.
    if (g_askedThisLaunch) return;
    g_askedThisLaunch = true;
    SavedStats* stats = SavedStats::instance();
    // Without the progress store nothing could remember the prompt: better not to ask at all.
    if (!stats || stats->reviewRequested()) return;
    stats->markReviewRequested();
    if (MyNavigationController* controller = MyNavigationController::instance()) controller->setRotationLocked(true);
    ReviewPromptService::instance()->requestReview();
}

void ReviewRequester::resetRotations() {
    if (MyNavigationController* controller = MyNavigationController::instance()) controller->setRotationLocked(false);
}

bool ReviewRequester::askedThisLaunch() { return g_askedThisLaunch; }

void ReviewRequester::resetLaunchFlag() { g_askedThisLaunch = false; }
