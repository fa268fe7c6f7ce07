#include "core/Initializer.h"

#include "app/Defaults.h"
#include "core/DebugLogger.h"
#include "core/EventMemory.h"
#include "core/SimulationTimer.h"
#include "core/VectorWrapper.h"
#include "level/LoadTimer.h"
#include "level/TextureStore.h"
#include "platform/Log.h"
#include "render/CustomShaders.h"
#include "render/RenderHijackLayer.h"
#include "ui/LoadingLayer.h"

std::optional<std::set<int>> Initializer::keyboardState_;

// The one-time set-up of the class-wide state, in the order later steps rely on. Steps of
// subsystems that do not exist yet (saved settings, the creature's and the controls' statics, the
// level loader's statics) join as they arrive.
void Initializer::initializeGameStatics() {
    LoadTimer* timer = LoadTimer::instance();
    timer->onGameStarted();
    timer->startGroup("statics");
    timer->startLoadingOf("statics");
    SimulationTimer::initializeStatics();
    RenderHijackLayer::initializeStatics();
    EventMemory::initializeStatics();
    VectorWrapper::preInitMemory();
    DebugLogger::initializeStatics();
    int programs = CustomShaders::loadCustomShaders();
    zlog::debug("Initializer: {} shader programs", programs);
    Defaults::init();
    TextureStore::initializeTextureStore();
    if (LoadingLayer* loading = LoadingLayer::instance()) loading->forceDraw();
    timer->startLoadingOf("pre static");
    timer->stopGroup("statics");
}

void Initializer::teardownLevel() { zlog::info("Initializer: level teardown"); }

void Initializer::initLevel(const std::string& levelName, const std::set<int>* keyboardState) {
    zlog::info("Initializer: level \"{}\"", levelName);
    if (keyboardState) keyboardState_ = *keyboardState;
    else keyboardState_.reset();
}

const std::set<int>* Initializer::previousKeyboardState() { return keyboardState_ ? &*keyboardState_ : nullptr; }
