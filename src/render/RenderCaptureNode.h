#pragma once
// What the render-to-texture nodes share: between startHijacking and stopHijacking every draw
// lands in the node's square colour target (with its stencil buffer, when it has one); the node
// then paints the captured image back over four screen corners. Which target it captures into,
// the view port it goes back to and how it paints back are the subclass's.
#include <GLES2/gl2.h>

#include "framework/CCNode.h"

class RenderCaptureNode : public CCNode {
public:
    static constexpr int kTargetSize = 1024;

    // Binds the target, keeping the framebuffer it replaces, and clears it when forced, or when
    // it was drawn back since the last clear and autoClear is on. Nothing happens outside
    // capture mode or while a capture runs; a node without a target logs and stays inactive.
    void startHijacking(bool forceClear);
    void startHijacking() { startHijacking(false); }
    void stopHijacking();
    // Clears the target.
    void clean();

    void draw() override;
    // Over the whole screen.
    void draw(bool swapBuffers, bool useExternalShader);
    // corners: four x, y pairs in triangle-strip order (8 floats).
    virtual void draw(const float* corners, bool swapBuffers, bool useExternalShader) = 0;

    void onCameraMoved(CCPoint cameraPos, CCPoint clampedPos);

    GLuint hijackTexture() const { return hijackTexture_; }
    GLuint hijackTextureBuffer() const { return hijackTextureBuffer_; }
    GLuint stencilBuffer() const { return stencilBuffer_; }
    GLuint previousBuffer() const { return previousBuffer_; }
    bool isActive() const { return isActive_; }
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

protected:
    // name: the class in log lines; missingTarget: what a capture without a target logs.
    RenderCaptureNode(const char* name, const char* missingTarget) : name_(name), missingTarget_(missingTarget) {}
    // Selects the view port drawing goes back to when a capture stops (with resetViewPort).
    virtual void viewPortAfterCapture() = 0;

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

private:
    const char* name_;
    const char* missingTarget_;
};
