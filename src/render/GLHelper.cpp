/*
 * Gathers the GL helpers used by drawing code: zoom-dependent viewports, framebuffers with texture
 * targets, overlay and immediate drawing, PNG loading into textures, and Bezier sampling.
 * gameMode, mapMode and editorMode set a file-level flag that deviceZoom and the viewport helpers
 * read; the first of these calls also installs deviceZoom as the zoom source of Defaults.
 * Immediate drawing streams vertices into a buffer object. Plain variants pick a stock program
 * from the shader cache, and the WithExternalShader variants draw with whatever program the caller
 * made current. Texture loading runs readImageData, then pixel conversion, then makeTexture and
 * createTexImage2D, reporting failure as false, 0 or null.
 */
#include "render/GLHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "app/Defaults.h"
#include "core/VectorWrapper.h"
#include "framework/CCDirector.h"
#include "framework/CCGLProgram.h"
#include "framework/CCImage.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"
#include "physics/ChipmunkPrivate.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// 1 in game mode, 0 in map and editor mode.
uint8_t gZoomFlag = 0;

// Texture corners as (u, v) pairs in triangle-strip order; the corner positions given to the
// overlay draws must follow the same order.
const float kOverlayTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

void installZoomSource() {
    // The static flag makes the install happen once, on the first mode call, so later mode
    // switches only change the flag.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Positions converted from the reference layouts follow the render zoom.
    Defaults::setDeviceZoomSource([] { return GLHelper::deviceZoom(); });
}

float screenW() { return float(Defaults::effectiveScreenW()); }
float screenH() { return float(Defaults::effectiveScreenH()); }

// Gives 1 outside game mode, so map and editor viewports are unzoomed.
float zoomIfEnabled() { return GLHelper::zoomEnabled() ? GLHelper::deviceZoom() : 1.0f; }

// Returns null when the key is not cached, and every caller then draws nothing.
CCGLProgram* useStockProgram(const char* key) {
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(key);
    if (!p) return nullptr;
    p->use();
    p->setUniformsForBuiltins();
    return p;
}

// One-off geometry is streamed into a buffer object (never drawn from client memory): positions
// first, then the second attribute's values. Vertex-array object 0 is bound, the attributes point
// into the buffer, and the buffer stays bound for the draw.
void streamAttributes(const void* first, size_t firstBytes, GLuint firstAttrib, GLint firstSize, const void* second,
                      size_t secondBytes, GLuint secondAttrib, GLint secondSize) {
    ccGLBindVAO(0);
    // Both attributes share one contiguous block. The second attribute's pointer is the byte
    // offset firstBytes into the bound buffer, not a client address.
    std::vector<uint8_t> data(firstBytes + secondBytes);
    std::memcpy(data.data(), first, firstBytes);
    if (secondBytes) std::memcpy(data.data() + firstBytes, second, secondBytes);
    ccStreamVertexData(data.data(), data.size());
    glVertexAttribPointer(firstAttrib, firstSize, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (secondBytes)
        glVertexAttribPointer(secondAttrib, secondSize, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(firstBytes));
}

// The colour array must have one entry per position; the draw count comes from the positions only.
void streamPositionsAndColors(const std::vector<ccVertex2F>& pos, const std::vector<ccColor4F>& col) {
    streamAttributes(pos.data(), pos.size() * sizeof(ccVertex2F), kCCVertexAttrib_Position, 2, col.data(),
                     col.size() * sizeof(ccColor4F), kCCVertexAttrib_Color, 4);
}

// Leaves no buffer bound for code that follows.
void endStreamedDraw() { glBindBuffer(GL_ARRAY_BUFFER, 0); }

// Coloured vertices with the stock position-colour program.
void drawColoredVertices(const std::vector<RefPtr<VertexWrapperWithColor>>& vertices, GLenum mode) {
    if (!useStockProgram(kCCShader_PositionColor)) return;
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    std::vector<ccVertex2F> pos;
    std::vector<ccColor4F> col;
    // Null entries are skipped for both arrays together, so positions and colours stay paired.
    for (const auto& v : vertices) {
        if (!v) continue;
        pos.push_back(v->vert());
        col.push_back(v->color());
    }
    if (pos.empty()) return;
    streamPositionsAndColors(pos, col);
    glDrawArrays(mode, 0, GLsizei(pos.size()));
    endStreamedDraw();
}

// u(a): the unit vector at angle a, normalised again as the circle helpers do.
ccVertex2F circlePoint(CCPoint c, float r, double a) {
    // The result is c + r·(cos a, sin a); dividing by the length keeps the point on the radius
    // even with rounding in cos and sin.
    double x = std::cos(a), y = std::sin(a);
    const double len = std::sqrt(x * x + y * y);
    x /= len;
    y /= len;
    return {float(c.x + r * x), float(c.y + r * y)};
}

struct UploadFormat {
    GLenum format;
    GLenum type;
    unsigned bytesPerPixel;
};

// Maps a format code to the GL format, type and bytes per texel used both for upload and for the
// size check. Codes not listed, such as 4, are refused.
bool uploadFormatFor(int code, UploadFormat* out) {
    switch (code) {
        case 0: *out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
        case 1: *out = {GL_RGB, GL_UNSIGNED_BYTE, 3}; return true;
        case 2: *out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
        case 3: *out = {GL_ALPHA, GL_UNSIGNED_BYTE, 1}; return true;
        case 5: *out = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}; return true;
        case 6: *out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}; return true;
        case 7: *out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2}; return true;
        default: return false;
    }
}

// Codes an image file can be converted to. Code 5 can be uploaded by createTexImage2D but is
// refused here.
bool readableFormat(int code) { return code == 0 || code == 1 || code == 2 || code == 3 || code == 6 || code == 7; }

void setTextureParameters(bool linear, bool repeat) {
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Generates a texture, binds it on unit 0 and uploads the pixels; 0 when the upload is refused.
GLuint makeTexture(bool repeat, int code, int w, int h, const std::vector<uint8_t>& data) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    ccGLBindTexture2D(tex);
    setTextureParameters(true, repeat);
    if (!GLHelper::createTexImage2D(code, w, h, data.data(), data.size())) {
        ccGLDeleteTexture(tex);
        return 0;
    }
    return tex;
}

// Binomial rows for 1 to 15 control points.
const float kBinomialRows[15][15] = {
    {1},
    {1, 1},
    {1, 2, 1},
    {1, 3, 3, 1},
    {1, 4, 6, 4, 1},
    {1, 5, 10, 10, 5, 1},
    {1, 6, 15, 20, 15, 6, 1},
    {1, 7, 21, 35, 35, 21, 7, 1},
    {1, 8, 28, 56, 70, 56, 28, 8, 1},
    {1, 9, 36, 84, 126, 126, 84, 36, 9, 1},
    {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1},
    {1, 11, 55, 165, 330, 462, 462, 330, 165, 55, 11, 1},
    {1, 12, 66, 220, 495, 792, 924, 792, 495, 220, 66, 12, 1},
    {1, 13, 78, 286, 715, 1287, 1716, 1716, 1287, 715, 286, 78, 13, 1},
    {1, 14, 91, 364, 1001, 2002, 3003, 3432, 3003, 2002, 1001, 364, 91, 14, 1},
};

// C(n, k) in double precision, for rows beyond exact 64-bit factorials.
double binomialDouble(int64_t n, int64_t k) {
    // Uses the product form n(n-1)…(n-k+1)/k!, with k swapped for n - k to shorten the loop, and
    // rounds to remove floating-point drift. For example, C(22, 2) = 22·21/2 = 231.
    if (k < 0 || k > n) return 0;
    k = std::min(k, n - k);
    double r = 1;
    for (int64_t i = 0; i < k; ++i) r = r * double(n - i) / double(i + 1);
    return std::round(r);
}

// Any exponent ≤ 0 yields 1, so 0 to the power 0 is 1 and the curve's end points get full weight
// at t = 0 and t = 1.
float powf_repeated(float base, int e) {
    float r = 1.0f;
    for (int i = 0; i < e; ++i) r *= base;
    return r;
}

}  // namespace

// ---- zoom mode ----------------------------------------------------------------------------------

void GLHelper::gameMode() {
    installZoomSource();
    gZoomFlag = 1;
}

void GLHelper::mapMode() {
    installZoomSource();
    gZoomFlag = 0;
}

void GLHelper::editorMode() {
    installZoomSource();
    gZoomFlag = 0;
}

bool GLHelper::zoomEnabled() { return gZoomFlag != 0; }

// Only game mode zooms. For example, a 384-pixel-high screen gives 768 / 384 = 2, so twice as much
// of the world fits. A non-positive height falls back to 1.
float GLHelper::deviceZoom() {
    if (gZoomFlag != 1) return 1.0f;
    const int h = Defaults::screenHeight();
    return h > 0 ? 768.0f / float(h) : 1.0f;
}

// ---- projection and viewport ----------------------------------------------------------------------

void GLHelper::zoomedViewPort(float zoom, float width, float height, float texWidth, float texHeight) {
    // The orthographic projection spans zoom·width by zoom·height world units and is mapped onto a
    // viewport of texWidth by texHeight pixels. With zoom 2 and width 1024 the projection covers 0
    // to 2048, so content draws at half size.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMultMatrix(kmMat4OrthographicProjection(0, zoom * width, 0, zoom * height, -1024, 1024));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    glViewport(0, 0, GLsizei(texWidth), GLsizei(texHeight));
}

void GLHelper::zoomedViewPort(float zoom, float width, float height) { zoomedViewPort(zoom, width, height, width, height); }

void GLHelper::zoomedViewPort(float zoom, float width, float height, float texSize) {
    zoomedViewPort(zoom, width, height, texSize, texSize);
}

// Renders the zoomed screen area into a 256-by-256 texture.
void GLHelper::slimeViewPort() { zoomedViewPort(deviceZoom(), screenW(), screenH(), 256, 256); }
void GLHelper::fromSlimeViewPort() { zoomedViewPort(deviceZoom(), screenW(), screenH()); }
void GLHelper::prePassSlimeViewPort() { zoomedViewPort(deviceZoom(), screenW(), screenH()); }
void GLHelper::slimeAreaStencilViewPort() { zoomedViewPort(deviceZoom(), screenW(), screenH()); }
void GLHelper::slimeLayerDrawViewPort() { zoomedViewPort(1, screenW(), screenH()); }
void GLHelper::afterSlimeLayerViewPort() { zoomedViewPort(deviceZoom(), screenW(), screenH()); }
// The 1024-pixel square viewport used while drawing into the hijack texture.
void GLHelper::hijackViewPort() { zoomedViewPort(zoomIfEnabled(), screenW(), screenH(), 1024); }
void GLHelper::normalViewPort() { zoomedViewPort(zoomIfEnabled(), screenW(), screenH()); }

void GLHelper::hijackDrawViewPort() {
    // Acts only in game mode, resetting to an unzoomed projection; in map and editor mode the
    // current viewport is left as it is.
    if (gZoomFlag == 1) zoomedViewPort(1, screenW(), screenH());
}

void GLHelper::afterHijackDrawViewPort() {
    if (gZoomFlag == 1) zoomedViewPort(1, screenW(), screenH());
}

void GLHelper::flippedViewPort() {
    const int h = Defaults::screenHeight();
    // Computes the same zoom as deviceZoom but without checking the mode, so it zooms in every
    // mode.
    const float zf = h > 0 ? 768.0f / float(h) : 1.0f;
    zoomedViewPort(zf, screenW(), screenH());
}

void GLHelper::defaultViewPort() {
    const CCSize s = CCDirector::sharedDirector()->winSizeInPixels();
    glViewport(0, 0, GLsizei(s.width), GLsizei(s.height));
}

void GLHelper::textureViewPort() { glViewport(0, 0, 256, 256); }

// ---- framebuffers --------------------------------------------------------------------------------

bool GLHelper::createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                   GLenum pixelFormat, bool useLinear, int /*textureFormat*/) {
    // Outputs are zeroed first so callers see 0 names after a refusal.
    if (frameBuffer) *frameBuffer = 0;
    if (texture) *texture = 0;
    if (stencilBuffer) *stencilBuffer = 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Both framebuffer and texture pointers are required, and the size must be at least 1. The
    // upper limit applies only when the driver reports a maximum texture size.
    if (!frameBuffer || !texture || size < 1 || (maxSize > 0 && size > maxSize)) {
        zlog::error("GLHelper::createTextureBuffer: refused (size {}, largest texture {})", size, maxSize);
        return false;
    }
    // The current framebuffer and renderbuffer bindings are saved so the method leaves them as it
    // found them.
    GLint oldFBO = 0, oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    glGenFramebuffers(1, frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *frameBuffer);

    glGenTextures(1, texture);
    ccGLBindTexture2D(*texture);
    setTextureParameters(useLinear, false);
    // Allocates a square texture with no pixel data; its contents stay undefined until something
    // renders into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(pixelFormat), size, size, 0, pixelFormat, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    glCheckFramebufferStatus(GL_FRAMEBUFFER);

    // The stencil renderbuffer is optional and sized like the texture.
    if (stencilBuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, *frameBuffer);
        glGenRenderbuffers(1, stencilBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, *stencilBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, 0x88F0 /* GL_DEPTH24_STENCIL8_OES */, size, size);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *stencilBuffer);
    }

    CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);

    // Restores the bindings saved above, so drawing continues into the previous target.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
    return true;
}

bool GLHelper::createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                   GLenum pixelFormat, bool useLinear) {
    return createTextureBuffer(frameBuffer, texture, stencilBuffer, size, pixelFormat, useLinear, 0);
}

bool GLHelper::createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                   GLenum pixelFormat) {
    return createTextureBuffer(frameBuffer, texture, stencilBuffer, size, pixelFormat, true);
}

bool GLHelper::createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer) {
    return createTextureBuffer(frameBuffer, texture, stencilBuffer, 256, GL_RGBA);
}

void GLHelper::createTextureBufferWithExternalTexture(GLuint* frameBuffer, GLuint texture) {
    // Like createTextureBuffer but attaches the caller's texture. No stencil is created, and the
    // texture's parameters are left untouched.
    if (!frameBuffer) return;
    GLint oldFBO = 0, oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    glGenFramebuffers(1, frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *frameBuffer);
    ccGLBindTexture2D(texture);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    CCDirector::sharedDirector()->setProjection(kCCDirectorProjection2D);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
}

// Attaches `texture` to an existing framebuffer with linear, clamped sampling, then restores the
// previous bindings.
void GLHelper::bindExistingTexture(GLuint texture, GLuint frameBuffer) {
    GLint oldFBO = 0, oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    ccGLBindTexture2D(texture);
    setTextureParameters(true, false);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO));
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
}

GLuint GLHelper::currentBuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return GLuint(fbo);
}

void GLHelper::activateBuffer(GLuint frameBuffer) { glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer); }

void GLHelper::releaseTexture(GLuint texture, GLuint frameBuffer) {
    // Zero names are skipped, so passing only one of the two is allowed.
    if (frameBuffer) glDeleteFramebuffers(1, &frameBuffer);
    if (texture) ccGLDeleteTexture(texture);
}

// ---- overlays ------------------------------------------------------------------------------------

void GLHelper::drawOverlaywithExternalShader(GLuint texture, const float* corners) {
    drawOverlaywithExternalShader(texture, corners, kOverlayTexCoords);
}

void GLHelper::drawOverlaywithExternalShader(GLuint texture, const float* corners, const float* texCoords) {
    // Four corners are drawn as a triangle strip, each with 2 position floats and 2 texture
    // floats.
    if (!corners || !texCoords) return;
    streamAttributes(corners, 8 * sizeof(float), kCCVertexAttrib_Position, 2, texCoords, 8 * sizeof(float),
                     kCCVertexAttrib_TexCoords, 2);
    ccGLBindTexture2D(texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    endStreamedDraw();
}

void GLHelper::drawOverlay(GLuint texture, const float* corners) {
    // Stock textured program, with position and texture-coordinate attributes enabled before the
    // shared drawing path.
    if (!useStockProgram(kCCShader_PositionTexture)) return;
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    drawOverlaywithExternalShader(texture, corners);
}

void GLHelper::drawOverlay(GLuint texture) {
    // Covers the whole screen with the corners Defaults provides; nothing is drawn before Defaults
    // exists.
    if (Defaults* d = Defaults::instance()) drawOverlay(texture, d->screenCoords());
}

void GLHelper::drawOverlaywithExternalShader(GLuint texture) {
    if (Defaults* d = Defaults::instance()) drawOverlaywithExternalShader(texture, d->screenCoords());
}

const float* GLHelper::overlayTextureCoordinates() { return kOverlayTexCoords; }

// ---- immediate drawing ---------------------------------------------------------------------------

void GLHelper::drawColoredTriangles(const std::vector<RefPtr<TriangleWrapperWithColor>>& triangles) {
    // The blend function is set before the program check, so it changes even when nothing is
    // drawn.
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!useStockProgram(kCCShader_PositionColor)) return;
    drawColoredTrianglesWithExternalShader(triangles);
}

void GLHelper::drawColoredTrianglesWithExternalShader(const std::vector<RefPtr<TriangleWrapperWithColor>>& triangles) {
    // The caller's program must take position and colour attributes.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    std::vector<ccVertex2F> pos;
    std::vector<ccColor4F> col;
    pos.reserve(triangles.size() * 3);
    col.reserve(triangles.size() * 3);
    for (const auto& t : triangles) {
        if (!t) continue;
        const ccTriangle2F& tri = t->triangle();
        // Each triangle contributes three vertices, each with its own colour.
        pos.insert(pos.end(), {tri.p1, tri.p2, tri.p3});
        col.insert(col.end(), {t->color(), t->color2(), t->color3()});
    }
    if (pos.empty()) return;
    streamPositionsAndColors(pos, col);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(pos.size()));
    endStreamedDraw();
}

// A fan of n triangles around the centre. Triangle i runs from the centre to angle (i+1)·2π/n and
// back to i·2π/n. For example, n = 4 gives quarters starting at angles 0, 90, 180 and 270 degrees.
// n < 1 gives an empty list.
std::vector<RefPtr<TriangleWrapperWithColor>> GLHelper::circleTriangles(const ccColor4F& color, int n, CCPoint center,
                                                                        float radius) {
    std::vector<RefPtr<TriangleWrapperWithColor>> out;
    if (n < 1) return out;
    out.reserve(size_t(n));
    const ccVertex2F c{float(center.x), float(center.y)};
    for (int i = 0; i < n; ++i) {
        const double a1 = (i + 1) * 2.0 * M_PI / n, a0 = i * 2.0 * M_PI / n;
        out.push_back(TriangleWrapperWithColor::wrap({c, circlePoint(center, radius, a1), circlePoint(center, radius, a0)},
                                                     color));
    }
    return out;
}

void GLHelper::drawCircleWithColor(const ccColor4F& color, int n, CCPoint center, float radius) {
    drawColoredTriangles(circleTriangles(color, n, center, radius));
}

void GLHelper::drawColoredLines(const std::vector<RefPtr<VertexWrapperWithColor>>& vertices) {
    // The line width set here stays in effect for later line drawing.
    glLineWidth(2.0f);
    drawColoredVertices(vertices, GL_LINES);
}

void GLHelper::drawCircleOutlineWithColor(const ccColor4F& color, int n, CCPoint center, float radius) {
    if (n < 1) return;
    std::vector<RefPtr<VertexWrapperWithColor>> verts;
    verts.reserve(size_t(n) * 2);
    // Each of the n edges is sent as its own pair for GL_LINES, so 2n vertices are sent.
    for (int i = 0; i < n; ++i) {
        verts.push_back(VertexWrapperWithColor::wrap(circlePoint(center, radius, (i + 1) * 2.0 * M_PI / n), color));
        verts.push_back(VertexWrapperWithColor::wrap(circlePoint(center, radius, i * 2.0 * M_PI / n), color));
    }
    drawColoredLines(verts);
}

void GLHelper::drawColoredPoints(const std::vector<RefPtr<VertexWrapperWithColor>>& vertices) {
    drawColoredVertices(vertices, GL_POINTS);
}

void GLHelper::drawPoints(const std::vector<RefPtr<VertexWrapper>>& vertices) {
    std::vector<ccVertex2F> pos;
    pos.reserve(vertices.size());
    for (const auto& v : vertices)
        if (v) pos.push_back(v->vert());
    if (pos.empty()) return;
    // Drawn with the uniform-colour program; no colour uniform is set here.
    if (!useStockProgram(kCCShader_Position_uColor)) return;
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    streamAttributes(pos.data(), pos.size() * sizeof(ccVertex2F), kCCVertexAttrib_Position, 2, nullptr, 0, 0, 0);
    glDrawArrays(GL_POINTS, 0, GLsizei(pos.size()));
    endStreamedDraw();
}

RefPtr<SimpleRenderData> GLHelper::renderDataOfShape(const cpShape* shape, const ccColor4F& color) {
    if (!shape) return nullptr;
    std::vector<ccVertex2F> verts;
    // Polygons are closed by repeating the first vertex: a square of 4 corners gives 5 vertices.
    // Circles are 33 points, in steps of π/16 around the origin, with the last point equal to the
    // first. Other shape types give null.
    if (shape->klass->type == CP_POLY_SHAPE) {
        const int n = cpPolyShapeGetCount(shape);
        for (int i = 0; i < n; ++i) {
            const cpVect v = cpPolyShapeGetVert(shape, i);
            verts.push_back({float(v.x), float(v.y)});
        }
        if (n > 0) verts.push_back(verts.front());
    } else if (shape->klass->type == CP_CIRCLE_SHAPE) {
        const double r = cpCircleShapeGetRadius(shape);
        for (int i = 0; i <= 32; ++i)
            verts.push_back({float(r * std::cos(i * M_PI / 16)), float(r * std::sin(i * M_PI / 16))});
    } else {
        return nullptr;
    }
    std::vector<ccColor4F> colors(verts.size(), color);
    const int n = int(verts.size());
    return SimpleRenderData::shapeRenderDataWithVerts(std::move(verts), std::move(colors), n);
}

// ---- matrix hooks ----------------------------------------------------------------------------------

void GLHelper::applyIOSRotation() {
    const CCSize s = CCDirector::sharedDirector()->winSizeInPixels();
    const float wp = float(s.width), hp = float(s.height);
    // The translate, rotate -90 degrees, translate sequence swaps the width and height axes around
    // the window centre. deapplyIOSRotation applies the inverse steps in reverse order.
    kmGLTranslatef(hp / 2, wp / 2, 0);
    kmGLRotatef(-90, 0, 0, 1);
    kmGLTranslatef(-wp / 2, -hp / 2, 0);
}

void GLHelper::deapplyIOSRotation() {
    const CCSize s = CCDirector::sharedDirector()->winSizeInPixels();
    const float wp = float(s.width), hp = float(s.height);
    kmGLTranslatef(wp / 2, hp / 2, 0);
    kmGLRotatef(90, 0, 0, 1);
    kmGLTranslatef(-hp / 2, -wp / 2, 0);
}

CCPoint GLHelper::convertGameLocToGL(CCPoint p) {
    // Projects the point through projection times model-view, divides by w, and maps the result
    // from -1 to 1 onto the current viewport. For example, x/w = 0 in a 1024-wide viewport at x 0
    // gives 512. A zero w gives the zero point.
    const kmMat4 m = kmMat4Multiply(kmGLGetMatrix(KM_GL_PROJECTION), kmGLGetMatrix(KM_GL_MODELVIEW));
    const double in[4] = {p.x, p.y, 0, 1};
    double clip[4];
    for (int r = 0; r < 4; ++r) {
        clip[r] = 0;
        for (int c = 0; c < 4; ++c) clip[r] += double(m.at(r, c)) * in[c];
    }
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (clip[3] == 0) return CCPointZero;
    return {(clip[0] / clip[3] + 1) * 0.5 * vp[2] + vp[0], (clip[1] / clip[3] + 1) * 0.5 * vp[3] + vp[1]};
}

// ---- image reading and texture loading -------------------------------------------------------------

RefPtr<ImageDataWrapper> GLHelper::readImageData(int pixelFormat, const std::string& texturePath, bool flip) {
    // The format is checked before the file is read so an unusable request costs no I/O.
    if (!readableFormat(pixelFormat)) {
        zlog::error("GLHelper::readImageData: Invalid pixel format {} for '{}'", pixelFormat, texturePath);
        return nullptr;
    }
    auto bytes = Files::readBytes(texturePath);
    if (!bytes) {
        zlog::error("GLHelper::readImageData: cannot read image file '{}'", texturePath);
        return nullptr;
    }
    return imageDataFromBytes(pixelFormat, bytes->data(), bytes->size(), flip, texturePath);
}

RefPtr<ImageDataWrapper> GLHelper::imageDataFromBytes(int pixelFormat, const uint8_t* bytes, size_t size, bool flip,
                                                      const std::string& source) {
    // Checked again for callers that pass bytes directly.
    if (!readableFormat(pixelFormat)) {
        zlog::error("GLHelper::readImageData: Invalid pixel format {} for '{}'", pixelFormat, source);
        return nullptr;
    }
    std::string error;
    auto image = CCImage::decodePNG(bytes, size, &error);
    if (!image) {
        zlog::error("GLHelper::readImageData: cannot decode '{}': {}", source, error);
        return nullptr;
    }
    // Flipping happens before conversion, on the decoded RGBA rows.
    if (flip) image->flipVertically();
    auto converted = ccConvertRGBA8888(image->data.data(), size_t(image->width) * size_t(image->height), pixelFormat);
    if (!converted) {
        zlog::error("GLHelper::readImageData: Invalid pixel format {} for '{}'", pixelFormat, source);
        return nullptr;
    }
    return ImageDataWrapper::initWithWidth(image->width, image->height, std::move(*converted));
}

// Uploads into the texture currently bound to GL_TEXTURE_2D. Size and byte count are checked
// first. For example, a 3-by-2 image in code 1 needs 3·2·3 = 18 bytes, and fewer bytes are
// refused.
bool GLHelper::createTexImage2D(int pixelFormat, int width, int height, const void* data, size_t dataSize) {
    UploadFormat f;
    if (!uploadFormatFor(pixelFormat, &f)) {
        zlog::error("GLHelper::createTexImage2D: pixel format {} cannot be uploaded", pixelFormat);
        return false;
    }
    if (width < 1 || height < 1) {
        zlog::error("GLHelper::createTexImage2D: bad size {}x{}", width, height);
        return false;
    }
    const size_t needed = size_t(width) * size_t(height) * f.bytesPerPixel;
    if (!data || dataSize < needed) {
        zlog::error("GLHelper::createTexImage2D: {} bytes given for a {}x{} {} image that needs {}", dataSize, width,
                    height, ccPixelFormatName(pixelFormat), needed);
        return false;
    }
    GLint oldAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
    // Rows are tightly packed (three-byte texels make rows of any length).
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.format), width, height, 0, f.format, f.type, data);
    // The previous unpack alignment is restored so later uploads keep their own setting.
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
    return true;
}

bool GLHelper::loadTexture(GLuint* texture, const std::string& path, bool repeat, int pixelFormat, bool flipY) {
    // *texture is 0 on every failure path, and a null pointer simply fails.
    if (texture) *texture = 0;
    if (!texture) return false;
    auto image = readImageData(pixelFormat, path, flipY);
    if (!image) return false;
    *texture = makeTexture(repeat, pixelFormat, image->width(), image->height(), image->data());
    return *texture != 0;
}

bool GLHelper::loadTexture(GLuint* texture, const std::string& path, bool repeat, int pixelFormat) {
    return loadTexture(texture, path, repeat, pixelFormat, false);
}

bool GLHelper::loadTexture(GLuint* texture, const std::string& path, bool repeat) {
    return loadTexture(texture, path, repeat, 0);
}

bool GLHelper::loadTextureFile(GLuint* texture, const std::string& file, bool repeat) {
    if (texture) *texture = 0;
    // The file name is looked up in the bundle with a png extension, and the image is loaded as
    // code 0 and not flipped.
    auto path = Files::bundlePath(file, "png");
    if (!path) {
        zlog::error("GLHelper::loadTextureFile: no image '{}.png' in the bundle", file);
        return false;
    }
    return loadTexture(texture, path->string(), repeat, 0, false);
}

bool GLHelper::loadTextureFile(GLuint* texture, const std::string& file) { return loadTextureFile(texture, file, false); }

void GLHelper::releaseTexture(GLuint texture) {
    if (texture) ccGLDeleteTexture(texture);
}

bool GLHelper::loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat,
                                  bool flipY, int pixelFormat) {
    if (texture) *texture = 0;
    if (!texture) return false;
    UploadFormat f;
    if (!uploadFormatFor(pixelFormat, &f)) {
        zlog::error("GLHelper::loadTextureFromRGB: pixel format {} cannot be uploaded", pixelFormat);
        return false;
    }
    // Both images are read as code 0, four bytes per pixel, so index i·4+3 is pixel i's alpha byte
    // in each.
    auto rgb = readImageData(0, rgbPath, flipY);
    auto alpha = readImageData(0, alphaPath, flipY);
    if (!rgb || !alpha) return false;
    if (rgb->width() != alpha->width() || rgb->height() != alpha->height()) {
        zlog::error("GLHelper::loadTextureFromRGB: '{}' is {}x{} but its alpha '{}' is {}x{}", rgbPath, rgb->width(),
                    rgb->height(), alphaPath, alpha->width(), alpha->height());
        return false;
    }
    const size_t count = size_t(rgb->width()) * size_t(rgb->height());
    std::vector<uint8_t>& px = rgb->data();
    const std::vector<uint8_t>& a = alpha->data();
    // Only the alpha image's alpha channel is used; its colour bytes are ignored.
    for (size_t i = 0; i < count; ++i) px[i * 4 + 3] = a[i * 4 + 3];
    std::vector<uint8_t> texels;
    if (pixelFormat == 0) {
        texels = std::move(px);
    } else {
        // Other formats get the combined pixels in their own texel layout.
        auto converted = ccConvertRGBA8888(px.data(), count, pixelFormat);
        if (!converted) {
            zlog::error("GLHelper::loadTextureFromRGB: pixel format {} cannot be made from RGBA pixels", pixelFormat);
            return false;
        }
        texels = std::move(*converted);
    }
    // makeTexture binds on the active unit, so unit 0 is made active first.
    ccGLActiveTexture(GL_TEXTURE0);
    *texture = makeTexture(repeat, pixelFormat, rgb->width(), rgb->height(), texels);
    return *texture != 0;
}

bool GLHelper::loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat,
                                  bool flipY) {
    return loadTextureFromRGB(texture, rgbPath, alphaPath, repeat, flipY, 0);
}

bool GLHelper::loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat) {
    return loadTextureFromRGB(texture, rgbPath, alphaPath, repeat, false, 0);
}

// ---- Bezier curves -----------------------------------------------------------------------------------

int64_t GLHelper::factorial(int64_t n) {
    // Unsigned arithmetic: beyond 20! the value wraps instead of overflowing a signed integer.
    uint64_t r = 1;
    // n < 2 returns 1, and 20! is the largest factorial that fits.
    for (int64_t i = 2; i <= n; ++i) r *= uint64_t(i);
    return int64_t(r);
}

int64_t GLHelper::binomialCoefficient(int64_t n, int64_t k) {
    if (k < 0 || k > n) return 0;
    // Up to 20 the factorial quotient is exact: C(20, 10) = 20! / (10!·10!) = 184756.
    if (n <= 20) {
        const int64_t divisor = factorial(k) * factorial(n - k);
        return divisor == 0 ? 0 : factorial(n) / divisor;
    }
    // Past 20! the factorials no longer fit: the product form stays exact while the result fits.
    k = std::min(k, n - k);
    unsigned __int128 r = 1;
    for (int64_t i = 0; i < k; ++i) {
        // After step i, r equals C(n, i+1), so each division is exact. For example, n = 25 and k =
        // 3 give 25, then 300, then 2300. The 128-bit product avoids overflow in the multiply, and
        // results that do not fit int64 are clamped to INT64_MAX.
        r = r * uint64_t(n - i) / uint64_t(i + 1);
        if (r > uint64_t(INT64_MAX)) return INT64_MAX;
    }
    return int64_t(r);
}

// Returns row n-1 of Pascal's triangle, the weights for an n-point curve; for example, n = 3 gives
// {1, 2, 1}. Rows past 15 are computed once and cached. The returned pointer stays valid because
// each cached row is never resized and map nodes do not move.
const float* GLHelper::binomialCoefficientsForNPoints(int n) {
    if (n < 1) return nullptr;
    if (n <= 15) return kBinomialRows[n - 1];
    static std::map<int, std::vector<float>> extraRows;
    auto& row = extraRows[n];
    if (row.empty()) {
        row.resize(size_t(n));
        for (int i = 0; i < n; ++i) row[size_t(i)] = float(binomialDouble(n - 1, i));
    }
    return row.data();
}

cpVect GLHelper::bezierAt(float t, const std::vector<RefPtr<VectorWrapper>>& points) {
    const int n = int(points.size());
    double x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        // Exact integer coefficients are used while n-1 ≤ 20, and the rounded double form past
        // that.
        const double c = n - 1 <= 20 ? double(binomialCoefficient(n - 1, i)) : binomialDouble(n - 1, i);
        const float w = powf_repeated(t, i) * powf_repeated(1.0f - t, n - 1 - i);
        // A null control point counts as the origin.
        const cpVect p = points[size_t(i)] ? points[size_t(i)]->v() : cpvzero;
        x += c * w * p.x;
        y += c * w * p.y;
    }
    return cpv(x, y);
}

// Fills m samples at evenly spaced t from 0 to 1. For example, m = 5 samples at t = 0, 0.25, 0.5,
// 0.75 and 1. With m = 1 the single sample is at t = 0, the first control point. Without control
// points every sample is the zero vector.
void GLHelper::bezierPointsFrom(const cpVect* points, int n, cpVect* out, int m) {
    if (m < 1 || !out) return;
    if (n < 1 || !points) {
        for (int j = 0; j < m; ++j) out[j] = cpvzero;
        return;
    }
    const float* row = binomialCoefficientsForNPoints(n);
    const float step = m > 1 ? 1.0f / float(m - 1) : 0.0f;
    float t = 0.0f;
    for (int j = 0; j < m; ++j) {
        double x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            const float w = row[i] * powf_repeated(t, i) * powf_repeated(1.0f - t, n - 1 - i);
            x += w * points[i].x;
            y += w * points[i].y;
        }
        out[j] = cpv(x, y);
        // t accumulates the step instead of being computed as j·step.
        t += step;
    }
}

void GLHelper::bezierPointsFrom(const std::vector<RefPtr<VectorWrapper>>& points, int m, cpVect* out) {
    std::vector<cpVect> control(points.size());
    // Null entries become the origin, so the control count always matches the input.
    for (size_t i = 0; i < points.size(); ++i) control[i] = points[i] ? points[i]->v() : cpvzero;
    bezierPointsFrom(control.data(), int(control.size()), out, m);
}

void GLHelper::bezierPointsFrom(const std::vector<RefPtr<VectorWrapper>>& points, int m,
                                std::vector<RefPtr<VectorWrapper>>& out) {
    out.clear();
    if (m < 1) return;
    std::vector<cpVect> curve(static_cast<size_t>(m));
    bezierPointsFrom(points, m, curve.data());
    for (const cpVect& p : curve) out.push_back(VectorWrapper::wrap(p));
}

void GLHelper::setSmoothCoordinates(const std::vector<RefPtr<VectorWrapper>>& points, SimpleRenderData* renderData,
                                    int nPoints, float sectionWidht) {
    // Writes two vertices per sample, the centre point plus and minus a perpendicular offset of
    // half the width, so capacity must be at least 2·nPoints.
    if (!renderData || nPoints < 2) return;
    if (renderData->vertexCapacity() < size_t(nPoints) * 2) {
        zlog::error("GLHelper::setSmoothCoordinates: {} samples need {} vertices, the render data holds {}", nPoints,
                    nPoints * 2, renderData->vertexCapacity());
        return;
    }
    ccVertex2F* v = renderData->verts();
    const float step = 1.0f / float(nPoints - 1);
    const double half = sectionWidht / 2.0;
    float t = 0.0f;
    cpVect s = bezierAt(t, points);
    cpVect offset = cpv(half, 0);
    for (int k = 0; k < nPoints; ++k) {
        cpVect next = s;
        if (k < nPoints - 1) {
            t += step;
            next = bezierAt(t, points);
            const cpVect d = cpvsub(next, s);
            const double len = cpvlength(d);
            // The offset is perpendicular to the step towards the next sample. With width 4 and a
            // step along (1, 0), the offset is (0, 2), giving vertices s + (0, 2) and s - (0, 2).
            // A near-zero step falls back to (half, 0).
            offset = len > 0.0001 ? cpv(half * -d.y / len, half * d.x / len) : cpv(half, 0);
        }
        // The last sample has no next point and reuses the previous offset.
        v[2 * k] = {float(s.x + offset.x), float(s.y + offset.y)};
        v[2 * k + 1] = {float(s.x - offset.x), float(s.y - offset.y)};
        s = next;
    }
}

void GLHelper::drawColoredQuad(CCVertexBuffer& buffer, const ccVertex2F* corners, const ccColor4F* colors) {
    // Packs the 4 positions (8 floats) followed by the 4 colours (16 floats) into one array, so
    // colours start at byte 32.
    float data[8 + 16];
    for (int i = 0; i < 4; ++i) {
        data[2 * i] = corners[i].x;
        data[2 * i + 1] = corners[i].y;
        float* out = data + 8 + 4 * i;
        out[0] = colors[i].r, out[1] = colors[i].g, out[2] = colors[i].b, out[3] = colors[i].a;
    }
    applyRetinaScale();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    buffer.bindWithData(data, sizeof data);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(8 * sizeof(float)));
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // As a strip, corners 0, 1, 2 and 1, 2, 3 form the two triangles, so the corners must be given
    // in strip order.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
