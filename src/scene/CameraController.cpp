/*
 * Keeps the one controller in a strong reference made on demand, with a raw pointer beside it that
 * the destructor clears; existingInstance() reads only that pointer and never makes a controller.
 */
#include "scene/CameraController.h"

namespace {
RefPtr<CameraController> gController;
CameraController* gCurrent = nullptr;
}  // namespace

CameraController* CameraController::instance() {
    if (!gController) {
        gController = makeRef<CameraController>();
        gCurrent = gController.get();
    }
    return gController.get();
}

CameraController* CameraController::existingInstance() { return gCurrent; }

void CameraController::initializeLevel() {
    if (gCurrent) gCurrent->setWillAdjustCamera(false);
}

void CameraController::destroyInstance() { gController.reset(); }

CameraController::~CameraController() {
    if (gCurrent == this) gCurrent = nullptr;
}
