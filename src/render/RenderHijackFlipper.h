#pragma once
// A render-to-texture layer with its own 1024x1024 target and stencil buffer that paints the
// captured image back mirrored top to bottom. FlipHijackStarterLayer starts its capture at its
// place in the drawing order. There is one current flipper.
#include "render/RenderCaptureNode.h"

class RenderHijackFlipper : public RenderCaptureNode {
public:
    // Makes the flipper's target (linear, with a depth-stencil buffer), cleans it and makes the
    // flipper the current one.
    static RefPtr<RenderHijackFlipper> initWithResettingViewPort(bool resetViewPort, bool hijackModeEnabled);
    static RenderHijackFlipper* instance();

    RenderHijackFlipper() : RenderCaptureNode("RenderHijackFlipper", "no capture target") {}
    ~RenderHijackFlipper() override;

    using RenderCaptureNode::draw;
    void draw(const float* corners, bool swapBuffers, bool useExternalShader) override;

    void setIsActive(bool on) { isActive_ = on; }

protected:
    void viewPortAfterCapture() override;
};

class FlipHijackStarterLayer : public CCNode {
public:
    static RefPtr<FlipHijackStarterLayer> initWith(RenderHijackFlipper* flipper);
    void draw() override;
    RenderHijackFlipper* hijacker() const { return hijacker_.get(); }
    void setHijacker(RenderHijackFlipper* f) { hijacker_ = f; }

private:
    WeakRef<RenderHijackFlipper> hijacker_;  // not kept: reads null once the flipper is gone
};
