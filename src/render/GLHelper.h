#pragma once
// The game's thin layer over GL ES 2.0 and the framework's matrix stack, shared by every layer
// that draws by hand. Class operations only:
//  - the zoom mode and device zoom, and the named view ports (projection + GL viewport) that each
//    render pass selects: game screen, slime buffer, render-to-texture capture and draw-back,
//    flipped capture;
//  - framebuffers with texture colour targets and optional depth-stencil renderbuffers;
//  - full-screen textured overlays and immediate drawing of coloured triangles, circles, lines
//    and points;
//  - image reading into any of the game's texel formats and texture loading;
//  - Bezier curves of any degree and constant-width strips along them.
// Everything runs on the main thread with the GL context current (the curve and image-reading
// operations need no GL).
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "platform/Ref.h"
#include "render/ImageDataWrapper.h"
#include "render/SimpleRenderData.h"

class CCVertexBuffer;
class VectorWrapper;

class GLHelper {
public:
    GLHelper() = delete;

    // ---- zoom mode ----
    static void gameMode();
    static void mapMode();
    static void editorMode();
    static bool zoomEnabled();
    // 768 / the screen's short side in game mode, else 1: the game draws in a space 768 units high.
    static float deviceZoom();

    // ---- projection and viewport ----
    // Orthographic projection over zoom*w by zoom*h (near -1024, far 1024) on a viewport of
    // texWidth by texHeight pixels at the origin. The model-view matrix stays selected.
    static void zoomedViewPort(float zoom, float width, float height, float texWidth, float texHeight);
    static void zoomedViewPort(float zoom, float width, float height);
    static void zoomedViewPort(float zoom, float width, float height, float texSize);
    static void slimeViewPort();
    static void fromSlimeViewPort();
    static void prePassSlimeViewPort();
    static void slimeAreaStencilViewPort();
    static void slimeLayerDrawViewPort();
    static void afterSlimeLayerViewPort();
    static void hijackViewPort();
    static void normalViewPort();
    static void hijackDrawViewPort();
    static void afterHijackDrawViewPort();
    static void flippedViewPort();
    static void defaultViewPort();
    static void textureViewPort();

    // ---- framebuffers ----
    // A framebuffer whose colour attachment is a new size x size texture (clamp to edge, linear or
    // nearest filters, `pixelFormat` as internal format and format, unsigned bytes) and, when
    // `stencilBuffer` is given, a 24/8 depth-stencil renderbuffer attached as its stencil buffer.
    // The previous framebuffer and renderbuffer stay bound and the director's projection is set
    // again. `textureFormat` is accepted and has no effect. Sizes outside 1..the GL limit are
    // refused (false, logged, nothing made, outputs 0).
    static bool createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                    GLenum pixelFormat, bool useLinear, int textureFormat);
    static bool createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                    GLenum pixelFormat, bool useLinear);
    static bool createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer, int size,
                                    GLenum pixelFormat);
    static bool createTextureBuffer(GLuint* frameBuffer, GLuint* texture, GLuint* stencilBuffer);
    // A framebuffer on an existing texture (no stencil).
    static void createTextureBufferWithExternalTexture(GLuint* frameBuffer, GLuint texture);
    // Makes the texture (clamp to edge, linear) colour attachment 0 of the framebuffer.
    static void bindExistingTexture(GLuint texture, GLuint frameBuffer);
    static GLuint currentBuffer();
    static void activateBuffer(GLuint frameBuffer);
    static void releaseTexture(GLuint texture, GLuint frameBuffer);

    // ---- full-screen overlays ----
    // corners: four x, y pairs in triangle-strip order (8 floats).
    static void drawOverlaywithExternalShader(GLuint texture, const float* corners);
    // The same with texture coordinates of its own for the four corners (8 floats).
    static void drawOverlaywithExternalShader(GLuint texture, const float* corners, const float* texCoords);
    static void drawOverlay(GLuint texture, const float* corners);
    static void drawOverlay(GLuint texture);
    static void drawOverlaywithExternalShader(GLuint texture);
    static const float* overlayTextureCoordinates();

    // ---- immediate drawing ----
    // A quad of four corners (triangle-strip order) with a colour each, uploaded through the buffer
    // and blended over what is drawn, with the position-and-colour program already in use.
    static void drawColoredQuad(CCVertexBuffer& buffer, const ccVertex2F* corners, const ccColor4F* colors);
    static void drawColoredTriangles(const std::vector<RefPtr<TriangleWrapperWithColor>>& triangles);
    static void drawColoredTrianglesWithExternalShader(const std::vector<RefPtr<TriangleWrapperWithColor>>& triangles);
    // The n triangles of a filled circle (also what drawCircleWithColor draws).
    static std::vector<RefPtr<TriangleWrapperWithColor>> circleTriangles(const ccColor4F& color, int nTriangles,
                                                                        CCPoint center, float radius);
    static void drawCircleWithColor(const ccColor4F& color, int nTriangles, CCPoint center, float radius);
    static void drawColoredLines(const std::vector<RefPtr<VertexWrapperWithColor>>& vertices);
    static void drawCircleOutlineWithColor(const ccColor4F& color, int nTriangles, CCPoint center, float radius);
    static void drawColoredPoints(const std::vector<RefPtr<VertexWrapperWithColor>>& vertices);
    static void drawPoints(const std::vector<RefPtr<VertexWrapper>>& vertices);
    // Debug outline of a shape: polygon vertices and the first again; a circle as 33 points
    // around the body's origin; null for a segment (or no shape).
    static RefPtr<SimpleRenderData> renderDataOfShape(const cpShape* shape, const ccColor4F& color);

    // ---- matrix hooks and conversions ----
    static void applyRetinaScale() {}
    static void deapplyRetinaScale() {}
    static void applyIOSRotation();
    static void deapplyIOSRotation();
    // A game point through the current projection and model-view matrices to a viewport pixel.
    static CCPoint convertGameLocToGL(CCPoint p);
    static CCPoint worldPosToFSPos(CCPoint p) { return convertGameLocToGL(p); }

    // ---- image reading and texture loading ----
    // Decodes an image file into `pixelFormat` (0 RGBA8888, 1 RGB888, 2 RGB565, 3 A8, 6 RGBA4444,
    // 7 RGB5A1; colour premultiplied by alpha; rows top first, or bottom first with `flip`).
    // Null, with a logged error, for any other format or a file that cannot be read or decoded.
    static RefPtr<ImageDataWrapper> readImageData(int pixelFormat, const std::string& texturePath, bool flip);
    // The same from the bytes of an image file already in memory (`source` names it in errors).
    static RefPtr<ImageDataWrapper> imageDataFromBytes(int pixelFormat, const uint8_t* bytes, size_t size, bool flip,
                                                       const std::string& source = "image");
    // Uploads level 0 of the bound 2D texture in the format's GL format and type. False (logged,
    // nothing uploaded) for format 4, codes above 7, bad sizes or too little data.
    static bool createTexImage2D(int pixelFormat, int width, int height, const void* data, size_t dataSize);
    // A new texture from an image file, linear filters, repeat or clamp-to-edge wrapping; left
    // bound on unit 0. False (logged; *texture 0, nothing left behind) when the file cannot be
    // read or decoded or the format is refused.
    static bool loadTexture(GLuint* texture, const std::string& path, bool repeat, int pixelFormat, bool flipY);
    static bool loadTexture(GLuint* texture, const std::string& path, bool repeat, int pixelFormat);
    static bool loadTexture(GLuint* texture, const std::string& path, bool repeat);
    // The bundle's PNG of that name.
    static bool loadTextureFile(GLuint* texture, const std::string& file, bool repeat);
    static bool loadTextureFile(GLuint* texture, const std::string& file);
    static void releaseTexture(GLuint texture);
    // Colour from one image and alpha from another (both read as RGBA8888; same size required).
    static bool loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat,
                                   bool flipY, int pixelFormat);
    static bool loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat,
                                   bool flipY);
    static bool loadTextureFromRGB(GLuint* texture, const std::string& rgbPath, const std::string& alphaPath, bool repeat);

    // ---- Bezier curves and smooth strips ----
    static int64_t factorial(int64_t n);
    static int64_t binomialCoefficient(int64_t n, int64_t k);
    // C(n-1, 0..n-1) for n control points; rows beyond the fixed table (n > 15) are computed in
    // double precision. Null for n below 1.
    static const float* binomialCoefficientsForNPoints(int n);
    static cpVect bezierAt(float t, const std::vector<RefPtr<VectorWrapper>>& points);
    // Writes m curve points for n plain control points (the per-frame form: no allocation for up
    // to 15 control points).
    static void bezierPointsFrom(const cpVect* points, int n, cpVect* out, int m);
    static void bezierPointsFrom(const std::vector<RefPtr<VectorWrapper>>& points, int m, cpVect* out);
    static void bezierPointsFrom(const std::vector<RefPtr<VectorWrapper>>& points, int m,
                                 std::vector<RefPtr<VectorWrapper>>& out);
    // Left/right vertex pairs of a strip of width w along the curve, n samples (2n vertices, at
    // most the render data's room). Fewer than 2 samples write nothing.
    static void setSmoothCoordinates(const std::vector<RefPtr<VectorWrapper>>& points, SimpleRenderData* renderData,
                                     int nPoints, float sectionWidht);
};
