#include "input/EveryplayIntegration.h"

namespace {
EveryplayDelegate* g_delegate = nullptr;
}

void EveryplayIntegration::initEveryplay(EveryplayDelegate* delegate) { g_delegate = delegate; }
EveryplayDelegate* EveryplayIntegration::delegate() { return g_delegate; }
void EveryplayIntegration::onRecordingStarted() {}
void EveryplayIntegration::onReadyForRecording(int) {}
void EveryplayIntegration::onStop() {}
void EveryplayIntegration::faceCamStarted() {}
void EveryplayIntegration::uploadStarted() {}
void EveryplayIntegration::toBackground() {}
void EveryplayIntegration::fromBackground() {}
bool EveryplayIntegration::isRunning() { return false; }
void EveryplayIntegration::stopRecording() {}
