#pragma once
// The loading screen layer. The newest one is LoadingLayer::instance; forceDraw draws it at once,
// outside the director's loop, until forced draws are stopped for good.
#include "framework/CCLayer.h"
#include "platform/Ref.h"

class LoadingLayer : public CCLayer {
public:
    static RefPtr<LoadingLayer> node();
    static LoadingLayer* instance();

    bool init() override;
    ~LoadingLayer() override;

    void forceDraw();
    void stopForcedDraws();
    int forcedDraws() const { return forcedDraws_; }

private:
    bool stopped_ = false;
    int forcedDraws_ = 0;
};
