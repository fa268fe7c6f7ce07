#pragma once
// Render-to-texture: between startHijacking and stopHijacking every draw lands in one of two
// square 1024x1024 colour targets made once at start-up; the layer's drawer then paints the
// captured image back as a full-screen quad (with the layer's own textured program, or with the
// program the caller has selected). HijackStarterLayer starts the capture at its place in the
// scene's drawing order. There is one current layer at a time.
#include <GLES2/gl2.h>

#include <functional>

#include "platform/Ref.h"
#include "render/RenderCaptureNode.h"

class RenderHijackLayer;

// Paints a layer's captured texture back.
class RHLDrawImpl : public Ref {
public:
    // corners: four x, y pairs in triangle-strip order (8 floats).
    virtual void draw(const float* corners, bool swapBuffers, bool useExternalShader, RenderHijackLayer* parentRHL) = 0;
};

// The plain drawer: the texture as a quad over the corners, the camera offset undone.
class DefaultDrawer : public RHLDrawImpl {
public:
    void draw(const float* corners, bool swapBuffers, bool useExternalShader, RenderHijackLayer* parentRHL) override;
};

class RenderHijackLayer : public RenderCaptureNode {
public:
    // Makes the two targets (target 0 linear, target 1 nearest); later calls do nothing while
    // the GL context they were made in is current.
    static void initializeStatics();
    // The framebuffer and texture of a target (0 for an index other than 0 or 1, or before
    // initializeStatics).
    static GLuint targetFrameBuffer(int ndx);
    static GLuint targetTexture(int ndx);

    // A layer with reset view port, the capture flag and target 0, made the current layer.
    static RefPtr<RenderHijackLayer> initInstance(bool hijackModeEnabled);
    static RefPtr<RenderHijackLayer> initWithResettingViewPort(bool resetViewPort, bool hijackModeEnabled,
                                                               int hijackLayerNdx);
    static RefPtr<RenderHijackLayer> init(bool resetViewPort, int hijackLayerNdx);
    using CCNode::init;
    static RefPtr<RenderHijackLayer> initWithLayerNdx(int hijackLayerNdx);
    static RenderHijackLayer* instance();
    static void teardownLevel();

    RenderHijackLayer();
    ~RenderHijackLayer() override;

    using RenderCaptureNode::draw;
    // Through the layer's drawer.
    void draw(const float* corners, bool swapBuffers, bool useExternalShader) override;

    // Draws the captured picture back the way every drawer does: capture stopped when asked, the
    // hijack view port, the layer's own program moved by its offset (unless an outside program is
    // in use), then `drawPicture` draws the geometry with the captured texture, and the view port
    // and blending are restored. Nothing is drawn outside capture mode.
    void drawCaptured(bool swapBuffers, bool useExternalShader, const std::function<void()>& drawPicture);

    int layerNdx() const { return layerNdx_; }
    RHLDrawImpl* drawer() const { return drawer_.get(); }
    void setDrawer(RHLDrawImpl* d) { drawer_ = d; }
    void setDirty(bool d) { dirty_ = d; }

protected:
    void viewPortAfterCapture() override;

private:
    void setUp(bool resetViewPort, bool hijackModeEnabled, int hijackLayerNdx);

    int layerNdx_ = 0;
    RefPtr<RHLDrawImpl> drawer_;
};

// Starts the current layer's capture when drawn.
class HijackStarterLayer : public CCNode {
public:
    static RefPtr<HijackStarterLayer> node();
    void draw() override;
};
