#pragma once
// Black side bands over the intro with soft inner edges (solid for 100 pixels, fading out over the
// next 100), drawn only on screens with a notch and only while the screen is not black.
#include "framework/CCLayer.h"
#include "render/SimpleRenderData.h"

class IntroFadeLayer : public CCLayer {
public:
    static RefPtr<IntroFadeLayer> node();
    using CCLayer::init;
    // The band at the left (fromLeft) or right edge of the screen: six points of a triangle strip.
    static RefPtr<SimpleRenderData> createFadeFromLeft(bool fromLeft);
    void draw() override;

    SimpleRenderData* overlay1() const { return overlay1_.get(); }
    SimpleRenderData* overlay2() const { return overlay2_.get(); }

private:
    RefPtr<SimpleRenderData> overlay1_, overlay2_;
};
