#pragma once
// A texture that can be drawn into: a framebuffer with the texture as its colour target (and,
// when asked, a depth/stencil renderbuffer), and a sprite that shows the texture. Drawing
// between begin() and end() lands in the texture; the node then draws the picture through its
// sprite like any other node.
//
// Between begin() and end() the projection covers the texture's pixels, (0, 0) at its lower
// left corner, and the model-view matrix starts from the identity, so nodes visited there are
// placed in texture pixels by their own positions.
#include <GLES2/gl2.h>

#include <array>
#include <optional>

#include "framework/CCImage.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCNode.h"
#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"

class CCRenderTexture : public CCNode {
public:
    CCRenderTexture() = default;
    ~CCRenderTexture() override;

    // Null (with the reason logged) when the size is empty or the framebuffer cannot be made.
    // The pixel format is one of the texture formats (RGBA8888 by default); depthStencilFormat
    // is 0 for none or GL_DEPTH24_STENCIL8_OES for a depth and stencil buffer.
    static RefPtr<CCRenderTexture> renderTextureWithWidthAndHeight(int w, int h);
    static RefPtr<CCRenderTexture> renderTextureWithWidthAndHeight(int w, int h, int pixelFormat);
    static RefPtr<CCRenderTexture> renderTextureWithWidthAndHeight(int w, int h, int pixelFormat,
                                                                   GLuint depthStencilFormat);
    bool initWithWidthAndHeight(int w, int h, int pixelFormat, GLuint depthStencilFormat = 0);

    // Starts drawing into the texture (keeping what it holds) / after clearing it.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Back to the framebuffer, viewport and matrices in use before begin().
    void end();
    bool isDrawing() const { return drawing_; }

    // Clears the texture outside a begin()/end() pair.
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    void clearStencil(int stencilValue);

    // The sprite that shows the texture (a child of this node, turned upright).
    CCSprite* sprite() const { return sprite_.get(); }
    void setSprite(CCSprite* s);
    CCTexture2D* texture() const { return texture_.get(); }
    GLuint framebuffer() const { return fbo_; }

    // The texture's picture as 8-bit RGBA, rows top first; nothing when it cannot be read.
    std::optional<CCImage> newCCImage();

private:
    GLuint fbo_ = 0;
    GLuint depthRenderBuffer_ = 0;
    GLint oldFBO_ = 0;
    std::array<GLint, 4> oldViewport_{};
    bool drawing_ = false;
    RefPtr<CCTexture2D> texture_;
    RefPtr<CCSprite> sprite_;
};
