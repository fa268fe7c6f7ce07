#include "ui/LoadingLayer.h"

namespace {
LoadingLayer* g_instance = nullptr;
}

RefPtr<LoadingLayer> LoadingLayer::node() {
    RefPtr<LoadingLayer> layer(new LoadingLayer());
    layer->init();
    return layer;
}

bool LoadingLayer::init() {
    if (!CCLayer::init()) return false;
    g_instance = this;
    return true;
}

LoadingLayer::~LoadingLayer() {
    if (g_instance == this) g_instance = nullptr;
}

LoadingLayer* LoadingLayer::instance() { return g_instance; }

void LoadingLayer::forceDraw() {
    if (stopped_) return;
    // The loading screen has no artwork yet: nothing to draw, only the count is kept.
    ++forcedDraws_;
}

void LoadingLayer::stopForcedDraws() { stopped_ = true; }
