/*
 * Renders into a texture. initWithWidthAndHeight makes an empty texture, a framebuffer with that
 * texture as its colour attachment and, optionally, a depth and/or stencil renderbuffer. It then
 * clears the framebuffer to transparent and shows the texture through a vertically flipped child
 * sprite. Drawing goes between begin and end. begin saves the projection and modelview matrices,
 * the viewport and the framebuffer binding, then redirects output to the texture with a pixel
 * projection; end restores them, and drawing_ stops either call from running twice in a row. The
 * clear methods work inside or outside that pair, and newCCImage reads the pixels back into an
 * image ordered top row first.
 */
#include "framework/CCRenderTexture.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <vector>

#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

// Destroyed mid-draw, the caller's framebuffer, viewport and matrices are restored first; the
// texture is held by texture_ and the sprite and is not deleted here.
CCRenderTexture::~CCRenderTexture() {
    if (drawing_) end();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depthRenderBuffer_) glDeleteRenderbuffers(1, &depthRenderBuffer_);
}

// Defaults: RGBA8888 and no depth or stencil buffer.
RefPtr<CCRenderTexture> CCRenderTexture::renderTextureWithWidthAndHeight(int w, int h) {
    return renderTextureWithWidthAndHeight(w, h, kCCTexture2DPixelFormat_RGBA8888, 0);
}

RefPtr<CCRenderTexture> CCRenderTexture::renderTextureWithWidthAndHeight(int w, int h, int pixelFormat) {
    return renderTextureWithWidthAndHeight(w, h, pixelFormat, 0);
}

RefPtr<CCRenderTexture> CCRenderTexture::renderTextureWithWidthAndHeight(int w, int h, int pixelFormat,
                                                                         GLuint depthStencilFormat) {
    auto rt = makeRef<CCRenderTexture>();
    // Null rather than an empty object when creation fails.
    if (!rt->initWithWidthAndHeight(w, h, pixelFormat, depthStencilFormat)) return nullptr;
    return rt;
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, int pixelFormat, GLuint depthStencilFormat) {
    // Zero or negative sizes are refused before any GL object is made.
    if (w <= 0 || h <= 0) {
        zlog::error("CCRenderTexture: empty size {}x{}", w, h);
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A query that leaves maxSize at 0 skips the check instead of refusing every size.
    if (maxSize > 0 && (w > maxSize || h > maxSize)) {
        zlog::error("CCRenderTexture: {}x{} is larger than the largest texture ({})", w, h, maxSize);
        return false;
    }
    // Only these three formats, or 0 for none, are accepted; the format decides which attachments
    // are made below.
    if (depthStencilFormat != 0 && depthStencilFormat != GL_DEPTH24_STENCIL8_OES &&
        depthStencilFormat != GL_DEPTH_COMPONENT16 && depthStencilFormat != GL_STENCIL_INDEX8) {
        zlog::error("CCRenderTexture: unknown depth/stencil format {:#x}", depthStencilFormat);
        return false;
    }
    auto tex = makeRef<CCTexture2D>();
    if (!tex->initWithData(nullptr, pixelFormat, w, h, CCSize(w, h))) return false;
    // What is drawn with the premultiplied blend is premultiplied.
    tex->setHasPremultipliedAlpha(true);

    // Saves the current framebuffer and renderbuffer bindings so that building this framebuffer
    // leaves the caller's bindings as they were.
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    GLint oldRB = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRB);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->name(), 0);
    if (depthStencilFormat) {
        glGenRenderbuffers(1, &depthRenderBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, w, h);
        // A combined depth-stencil format goes to both attachment points, DEPTH_COMPONENT16 only
        // to depth, and STENCIL_INDEX8 only to stencil.
        if (depthStencilFormat != GL_STENCIL_INDEX8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderBuffer_);
        if (depthStencilFormat != GL_DEPTH_COMPONENT16)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRenderBuffer_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Only a complete framebuffer is cleared; the global clear colour is saved and put back around
    // the clear.
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // Start transparent.
        GLfloat oldClear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldClear);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(oldClear[0], oldClear[1], oldClear[2], oldClear[3]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRB));
    // The bindings are restored before the cleanup, so a failure also leaves the caller's state
    // unchanged.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        zlog::error("CCRenderTexture: framebuffer of {}x{} in format {} is incomplete ({:#x})", w, h,
                    ccPixelFormatName(pixelFormat), status);
        glDeleteFramebuffers(1, &fbo_);
        fbo_ = 0;
        if (depthRenderBuffer_) glDeleteRenderbuffers(1, &depthRenderBuffer_);
        depthRenderBuffer_ = 0;
        return false;
    }
    texture_ = tex;
    setContentSize(CCSize(w, h));

    // The sprite shows the texture as this node's child.
    auto sprite = CCSprite::spriteWithTexture(tex);
    if (!sprite) return false;
    // Framebuffer rows run bottom up.
    sprite->setFlipY(true);
    setSprite(sprite);
    return true;
}

void CCRenderTexture::setSprite(CCSprite* s) {
    // The previous sprite is removed with cleanup before the new one takes its place.
    if (sprite_) removeChild(sprite_, true);
    sprite_ = s;
    if (s) {
        // The premultiplied blend matches the texture that was marked premultiplied.
        s->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        addChild(s);
    }
}

void CCRenderTexture::begin() {
    // A second begin would push the matrices again with only one end to pop them, so it is
    // refused.
    if (drawing_) {
        zlog::warn("CCRenderTexture: begin() while already drawing into it");
        return;
    }
    // Without a framebuffer, nothing is redirected and drawing_ stays false, which the
    // beginWithClear variants and clearWhileDrawing check.
    if (!fbo_ || !texture_) return;
    drawing_ = true;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    // One unit per texture pixel with the origin at bottom left: a 256x128 texture maps x 0..256
    // and y 0..128 onto the whole framebuffer.
    kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(texture_->pixelsWide()), 0, float(texture_->pixelsHigh()),
                                                -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    // The viewport and binding are saved here so that end can restore them together with the
    // matrices.
    glGetIntegerv(GL_VIEWPORT, oldViewport_.data());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, texture_->pixelsWide(), texture_->pixelsHigh());
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    // Clears only when begin succeeded.
    if (drawing_) clear(r, g, b, a);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a);
    if (drawing_) clearDepth(depthValue);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue);
    if (drawing_) clearStencil(stencilValue);
}

void CCRenderTexture::end() {
    // Without a matching begin, end does nothing, so the matrix stacks are never popped past what
    // begin pushed.
    if (!drawing_) return;
    drawing_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
    glViewport(oldViewport_[0], oldViewport_[1], oldViewport_[2], oldViewport_[3]);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

namespace {

// Runs `clearTarget` with the texture's framebuffer bound: inside the caller's begin/end, or
// between a begin and an end of its own.
template <class Fn>
void clearWhileDrawing(CCRenderTexture& rt, Fn&& clearTarget) {
    // If the caller is not drawing, the clear gets its own begin and end; if that begin fails, the
    // clear is skipped.
    const bool wasDrawing = rt.isDrawing();
    if (!wasDrawing) rt.begin();
    if (!rt.isDrawing()) return;
    clearTarget();
    if (!wasDrawing) rt.end();
}

}  // namespace

void CCRenderTexture::clear(float r, float g, float b, float a) {
    clearWhileDrawing(*this, [&] {
        GLfloat old[4];
        // The clear colour is global GL state, so it is restored after the clear.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, old);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(old[0], old[1], old[2], old[3]);
    });
}

void CCRenderTexture::clearDepth(float depthValue) {
    clearWhileDrawing(*this, [&] {
        GLfloat old = 0;
        // The depth clear value is saved and restored the same way.
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &old);
        glClearDepthf(depthValue);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepthf(old);
    });
}

void CCRenderTexture::clearStencil(int stencilValue) {
    clearWhileDrawing(*this, [&] {
        GLint old = 0;
        // The stencil clear value is saved and restored the same way.
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &old);
        glClearStencil(stencilValue);
        glClear(GL_STENCIL_BUFFER_BIT);
        glClearStencil(old);
    });
}

std::optional<CCImage> CCRenderTexture::newCCImage() {
    // Nothing to read without a framebuffer and texture.
    if (!fbo_ || !texture_) return std::nullopt;
    const int w = texture_->pixelsWide();
    const int h = texture_->pixelsHigh();
    // Four bytes per pixel: a 256x128 texture needs 131072 bytes.
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    while (glGetError() != GL_NO_ERROR) {
        // Errors of earlier calls are not this read's.
    }
    // Packing of 1 leaves no padding between rows, matching the stride of w * 4 used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const GLenum err = glGetError();
    // The binding is restored before the error check, so both outcomes leave it as it was.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old));
    if (err != GL_NO_ERROR) {
        zlog::error("CCRenderTexture: reading the picture failed ({:#x})", err);
        return std::nullopt;
    }
    CCImage img;
    img.width = w;
    img.height = h;
    img.hasAlpha = true;
    img.data.resize(rows.size());
    const size_t stride = size_t(w) * 4;
    // GL returns the bottom row first, so image row y takes read row h-1-y; with h 4, image row 0
    // is read row 3.
    for (int y = 0; y < h; ++y)
        std::memcpy(img.data.data() + size_t(y) * stride, rows.data() + size_t(h - 1 - y) * stride, stride);
    return img;
}
