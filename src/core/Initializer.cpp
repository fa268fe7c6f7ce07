#include "core/Initializer.h"

#include "platform/Log.h"
#include "ui/LoadingLayer.h"

std::optional<std::set<int>> Initializer::keyboardState_;

void Initializer::initializeGameStatics() {
    zlog::info("Initializer: game statics");
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
}

void Initializer::teardownLevel() { zlog::info("Initializer: level teardown"); }

void Initializer::initLevel(const std::string& levelName, const std::set<int>* keyboardState) {
    zlog::info("Initializer: level \"{}\"", levelName);
    if (keyboardState) keyboardState_ = *keyboardState;
    else keyboardState_.reset();
}

const std::set<int>* Initializer::previousKeyboardState() { return keyboardState_ ? &*keyboardState_ : nullptr; }
