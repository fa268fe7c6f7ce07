/*
 * Keeps two pieces of process-wide state for the video bridge: the delegate given at set-up and
 * whether the current video is marked gold. Every other call returns with no effect, and isRunning
 * answers false.
 */
#include "input/EveryplayIntegration.h"

namespace {
// Not owned. Each initEveryplay call replaces it, and it stays null until the first one.
EveryplayDelegate* g_delegate = nullptr;
bool g_videoIsGold = false;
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
void EveryplayIntegration::markCurrentVideoAsGold(bool gold) { g_videoIsGold = gold; }
bool EveryplayIntegration::currentVideoIsGold() { return g_videoIsGold; }
