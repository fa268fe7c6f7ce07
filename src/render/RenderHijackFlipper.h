#pragma once
// A render-to-texture layer with its own 1024x1024 target and stencil buffer that paints the
// captured image back mirrored top to bottom. FlipHijackStarterLayer starts its capture at its
// place in the drawing order. There is one current flipper.
#include <GLES2/gl2.h>

#include "framework/CCNode.h"

class RenderHijackFlipper : public CCNode {
public:
    static constexpr int kTargetSize = 1024;

    // Makes the flipper's target (linear, with a depth-stencil buffer), cleans it and makes the
    // flipper the current one.
    static RefPtr<RenderHijackFlipper> initWithResettingViewPort(bool resetViewPort, bool hijackModeEnabled);
    static RenderHijackFlipper* instance();

    RenderHijackFlipper() = default;
    ~RenderHijackFlipper() override;

    void startHijacking(bool forceClear);
    void startHijacking() { startHijacking(false); }
    void stopHijacking();
    void clean();

    void draw() override;
    void draw(bool swapBuffers, bool useExternalShader);
    void draw(const float* corners, bool swapBuffers, bool useExternalShader);

    void onCameraMoved(CCPoint cameraPos, CCPoint clampedPos);

    GLuint hijackTexture() const { return hijackTexture_; }
    GLuint hijackTextureBuffer() const { return hijackTextureBuffer_; }
    GLuint stencilBuffer() const { return stencilBuffer_; }
    GLuint previousBuffer() const { return previousBuffer_; }
    bool isActive() const { return isActive_; }
    void setIsActive(bool on) { isActive_ = on; }
    bool dirty() const { return dirty_; }
    CCPoint offsetV() const { return offsetV_; }
    void setOffsetV(CCPoint p) { offsetV_ = p; }
    bool autoClear() const { return autoClear_; }
    void setAutoClear(bool on) { autoClear_ = on; }
    bool useBlend() const { return useBlend_; }
    void setUseBlend(bool on) { useBlend_ = on; }
    bool resetViewPort() const { return resetViewPort_; }
    void setResetViewPort(bool on) { resetViewPort_ = on; }
    bool hijackMode() const { return hijackMode_; }
    void setHijackMode(bool on) { hijackMode_ = on; }

private:
    GLuint previousBuffer_ = 0;
    GLuint stencilBuffer_ = 0;
    bool isActive_ = false;
    bool dirty_ = false;
    CCPoint offsetV_;
    GLuint hijackTexture_ = 0;
    GLuint hijackTextureBuffer_ = 0;
    bool autoClear_ = true;
    bool useBlend_ = false;
    bool resetViewPort_ = true;
    bool hijackMode_ = false;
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
