// GLHelper's zoom, view ports, framebuffers, overlays and immediate drawing.
#include <cmath>
#include <functional>

#include "RenderTestSupport.h"
#include "framework/CCGLProgram.h"
#include "physics/PhysicsShape.h"
#include "support/BufferDraws.h"

using namespace rendertest;

namespace {

// Fields are in the order GL_VIEWPORT reports them, so glGetIntegerv can write all four
// consecutive GLints starting at x.
struct Viewport {
    GLint x, y, w, h;
};

Viewport currentViewport() {
    Viewport v{};
    glGetIntegerv(GL_VIEWPORT, &v.x);
    return v;
}

// The projection a view port should load: orthographic over z*w by z*h.
bool projectionIs(float zw, float zh) {
    // Near and far planes of -1024 and 1024 are what every view-port pass is expected to load;
    // each of the 16 elements must match within 1e-6.
    const kmMat4 expected = kmMat4OrthographicProjection(0, zw, 0, zh, -1024, 1024);
    const kmMat4 actual = kmGLGetMatrix(KM_GL_PROJECTION);
    for (int i = 0; i < 16; ++i)
        if (std::fabs(expected.mat[size_t(i)] - actual.mat[size_t(i)]) > 1e-6f) return false;
    return true;
}

// Indexes RGBA bytes in the rows as readRect returns them, bottom row first, with a stride of
// kWidth pixels.
const uint8_t* pixelAt(const std::vector<uint8_t>& bottomUp, int x, int y) {
    return bottomUp.data() + (size_t(y) * kWidth + size_t(x)) * 4;
}

}  // namespace

class GLHelperTest : public GLRenderTest {};

TEST_F(GLHelperTest, NamedViewPortsOnAScreen640High) {
    // A display of 1136 x 640: game mode draws in a space 768 units high.
    Defaults::initWithDisplaySize(CCSize(1136, 640));
    const float W = 1136, H = 640;
    GLHelper::gameMode();
    ASSERT_TRUE(GLHelper::zoomEnabled());
    // The zoom is 768 / 640 = 1.2, scaling every game-mode projection to 1363.2 by 768.
    EXPECT_FLOAT_EQ(GLHelper::deviceZoom(), 1.2f);
    // Positions converted from the reference layout follow the zoom.
    EXPECT_NEAR(Defaults::screenPosFromIpadCoords({1024, 768}).y, 768, 1e-3);

    struct Case {
        const char* name;
        void (*pass)();
        bool game;
        float zoom;
        int tw, th;
    };
    // Each case gives the factor the projection is scaled by and the viewport size: slimeViewPort
    // in game mode loads 1.2 * 1136 by 1.2 * 640 over a 256 by 256 viewport.
    const float dz = 1.2f;
    const Case cases[] = {
        {"slimeViewPort", GLHelper::slimeViewPort, true, dz, 256, 256},
        {"fromSlimeViewPort", GLHelper::fromSlimeViewPort, true, dz, 1136, 640},
        {"prePassSlimeViewPort", GLHelper::prePassSlimeViewPort, true, dz, 1136, 640},
        {"slimeAreaStencilViewPort", GLHelper::slimeAreaStencilViewPort, true, dz, 1136, 640},
        {"slimeLayerDrawViewPort", GLHelper::slimeLayerDrawViewPort, true, 1, 1136, 640},
        {"afterSlimeLayerViewPort", GLHelper::afterSlimeLayerViewPort, true, dz, 1136, 640},
        {"hijackViewPort", GLHelper::hijackViewPort, true, dz, 1024, 1024},
        {"normalViewPort", GLHelper::normalViewPort, true, dz, 1136, 640},
        {"hijackDrawViewPort", GLHelper::hijackDrawViewPort, true, 1, 1136, 640},
        {"afterHijackDrawViewPort", GLHelper::afterHijackDrawViewPort, true, 1, 1136, 640},
        {"flippedViewPort", GLHelper::flippedViewPort, true, dz, 1136, 640},
        // Map mode: the device zoom is 1, except for the flipped capture which always uses 768 / height.
        {"slimeViewPort (map)", GLHelper::slimeViewPort, false, 1, 256, 256},
        {"afterSlimeLayerViewPort (map)", GLHelper::afterSlimeLayerViewPort, false, 1, 1136, 640},
        {"hijackViewPort (map)", GLHelper::hijackViewPort, false, 1, 1024, 1024},
        {"flippedViewPort (map)", GLHelper::flippedViewPort, false, dz, 1136, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set anew for each case because the map-mode cases must not inherit game mode
        // from the previous case.
        c.game ? GLHelper::gameMode() : GLHelper::mapMode();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        // A model-view translation other than identity makes it visible if a pass resets or
        // changes that matrix.
        kmGLTranslatef(3, 4, 0);
        c.pass();
        EXPECT_TRUE(projectionIs(c.zoom * W, c.zoom * H));
        const Viewport v = currentViewport();
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.w, c.tw);
        EXPECT_EQ(v.h, c.th);
        // The model-view matrix is selected again and unchanged.
        kmGLTranslatef(0, 0, 0);
        EXPECT_EQ(kmGLGetMatrix(KM_GL_MODELVIEW), kmMat4Translation(3, 4, 0));
    }

    // In map mode the draw-back passes leave everything as it was.
    GLHelper::mapMode();
    EXPECT_FLOAT_EQ(GLHelper::deviceZoom(), 1);
    kmGLMatrixMode(KM_GL_PROJECTION);
    // A sentinel projection and a 30 by 40 viewport show that the two draw-back passes in map mode
    // touch neither.
    kmGLLoadMatrix(kmMat4Translation(9, 9, 9));
    kmGLMatrixMode(KM_GL_MODELVIEW);
    glViewport(1, 2, 30, 40);
    GLHelper::hijackDrawViewPort();
    GLHelper::afterHijackDrawViewPort();
    EXPECT_EQ(kmGLGetMatrix(KM_GL_PROJECTION), kmMat4Translation(9, 9, 9));
    EXPECT_EQ(currentViewport().w, 30);

    // The texture pass sets only the viewport; the default pass restores the director's.
    GLHelper::textureViewPort();
    EXPECT_EQ(currentViewport().w, 256);
    EXPECT_EQ(kmGLGetMatrix(KM_GL_PROJECTION), kmMat4Translation(9, 9, 9));
    GLHelper::defaultViewPort();
    // The default pass restores the full window, kWidth by kHeight.
    EXPECT_EQ(currentViewport().w, kWidth);
    EXPECT_EQ(currentViewport().h, kHeight);
    GLHelper::editorMode();
    EXPECT_FALSE(GLHelper::zoomEnabled());
}

TEST_F(GLHelperTest, TextureFramebuffersKeepThePreviousBindings) {
    // Something else is bound when the buffer is made.
    GLuint otherFbo = 0, otherTex = 0, otherRbo = 0;
    ASSERT_TRUE(GLHelper::createTextureBuffer(&otherFbo, &otherTex, nullptr, 16, GL_RGBA));
    glGenRenderbuffers(1, &otherRbo);
    glBindRenderbuffer(GL_RENDERBUFFER, otherRbo);
    GLHelper::activateBuffer(otherFbo);
    EXPECT_EQ(GLHelper::currentBuffer(), otherFbo);

    struct Case {
        bool stencil, linear;
        int size;
    };
    // One case with a stencil renderbuffer, linear filtering and size 1024; one without, with
    // nearest filtering and size 256.
    for (const Case& c : {Case{true, true, 1024}, Case{false, false, 256}}) {
        GLuint fbo = 0, tex = 0, rbo = 0;
        ASSERT_TRUE(GLHelper::createTextureBuffer(&fbo, &tex, c.stencil ? &rbo : nullptr, c.size, GL_RGBA, c.linear));
        GLint boundFbo = 0, boundRbo = 0;
        // Right after creation the framebuffer and renderbuffer bindings must still be the ones
        // made above.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFbo);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRbo);
        EXPECT_EQ(GLuint(boundFbo), otherFbo);
        EXPECT_EQ(GLuint(boundRbo), otherRbo);

        ccGLBindTexture2D(tex);
        GLint filter = 0, wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        // The linear flag alone chooses the magnification filter; wrapping is clamped to the edge
        // in both cases.
        EXPECT_EQ(filter, c.linear ? GL_LINEAR : GL_NEAREST);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

        GLHelper::activateBuffer(fbo);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        GLint colour = 0, stencilType = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &colour);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &stencilType);
        EXPECT_EQ(GLuint(colour), tex);
        // Without a stencil pointer no stencil attachment is made, so the attachment type is none.
        EXPECT_EQ(stencilType, c.stencil ? GL_RENDERBUFFER : GL_NONE);
        if (c.stencil) {
            GLint stencil = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                  &stencil);
            EXPECT_EQ(GLuint(stencil), rbo);
            GLint bits = 0;
            glGetIntegerv(GL_STENCIL_BITS, &bits);
            // With the renderbuffer attached, the bound framebuffer reports 8 stencil bits.
            EXPECT_EQ(bits, 8);
        }
        // The other framebuffer is bound again before deleting, and releaseTexture deletes both
        // the texture and the framebuffer, as the two checks show.
        GLHelper::activateBuffer(otherFbo);
        if (rbo) glDeleteRenderbuffers(1, &rbo);
        GLHelper::releaseTexture(tex, fbo);
        EXPECT_FALSE(glIsFramebuffer(fbo));
        EXPECT_FALSE(glIsTexture(tex));
    }

    // Sizes no texture can have are refused and make nothing.
    GLuint fbo = 5, tex = 5;
    EXPECT_FALSE(GLHelper::createTextureBuffer(&fbo, &tex, nullptr, 0, GL_RGBA));
    // Sizes 0 and 1 << 20 (1,048,576) are both refused.
    EXPECT_FALSE(GLHelper::createTextureBuffer(&fbo, &tex, nullptr, 1 << 20, GL_RGBA));
    EXPECT_EQ(fbo, 0u);
    EXPECT_EQ(tex, 0u);

    // An existing texture made the target of an existing framebuffer; the bindings stay.
    GLuint extra = 0;
    glGenFramebuffers(1, &extra);
    // Attaches the existing texture as the colour target of the extra framebuffer while otherFbo
    // stays bound.
    GLHelper::bindExistingTexture(otherTex, extra);
    EXPECT_EQ(GLHelper::currentBuffer(), otherFbo);
    GLHelper::activateBuffer(extra);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLuint external = 0;
    // Makes a new framebuffer for the same texture; the current binding, extra, is kept.
    GLHelper::createTextureBufferWithExternalTexture(&external, otherTex);
    EXPECT_EQ(GLHelper::currentBuffer(), extra);
    // Unbinding first means no framebuffer being deleted is still the current one.
    GLHelper::activateBuffer(0);
    glDeleteFramebuffers(1, &extra);
    glDeleteFramebuffers(1, &external);
    glDeleteRenderbuffers(1, &otherRbo);
    GLHelper::releaseTexture(otherTex, otherFbo);
}

TEST_F(GLHelperTest, CircleGeometry) {
    // With n = 4 the outer corners lie at 90 and 0 degrees, 180 and 90, 270 and 180, 360 and 270.
    auto tris = GLHelper::circleTriangles({1, 0, 0, 1}, 4, CCPoint(10, 20), 5);
    ASSERT_EQ(tris.size(), 4u);
    const float expected[4][4] = {{10, 25, 15, 20}, {5, 20, 10, 25}, {10, 15, 5, 20}, {15, 20, 10, 15}};
    for (size_t i = 0; i < 4; ++i) {
        const ccTriangle2F& t = tris[i]->triangle();
        EXPECT_FLOAT_EQ(t.p1.x, 10);
        EXPECT_FLOAT_EQ(t.p1.y, 20);
        EXPECT_NEAR(t.p2.x, expected[i][0], 1e-5) << i;
        EXPECT_NEAR(t.p2.y, expected[i][1], 1e-5) << i;
        EXPECT_NEAR(t.p3.x, expected[i][2], 1e-5) << i;
        EXPECT_NEAR(t.p3.y, expected[i][3], 1e-5) << i;
    }
    // Zero segments give no triangles.
    EXPECT_TRUE(GLHelper::circleTriangles({1, 0, 0, 1}, 0, CCPoint(0, 0), 5).empty());

    cpBody* body = cpBodyNew(1, 1);
    const cpVect tri[] = {{0, 0}, {4, 0}, {0, 4}};
    cpShape* polygon = PhysicsShape::newPolygon(body, tri, 3, cpvzero);
    cpShape* circle = PhysicsShape::newCircle(body, 2, cpv(7, 7));
    cpShape* segment = PhysicsShape::newSegment(body, cpv(0, 0), cpv(1, 1), 0);
    auto poly = GLHelper::renderDataOfShape(polygon, {1, 1, 1, 1});
    ASSERT_TRUE(poly);
    // The polygon outline is closed: its three corners plus the first repeated make 4 vertices.
    ASSERT_EQ(poly->nVerts(), 4);
    EXPECT_EQ(poly->verts()[3].x, poly->verts()[0].x);
    EXPECT_EQ(poly->verts()[3].y, poly->verts()[0].y);
    auto round = GLHelper::renderDataOfShape(circle, {1, 1, 1, 1});
    ASSERT_TRUE(round);
    // 32 steps round the circle plus a closing vertex make 33; vertex 8 is a quarter turn and
    // vertex 32 is back at the start (2, 0).
    EXPECT_EQ(round->nVerts(), 33);
    EXPECT_FLOAT_EQ(round->verts()[8].y, 2);  // a quarter turn, around the body's origin
    EXPECT_NEAR(round->verts()[32].x, 2, 1e-5);
    // Segment shapes give no render data.
    EXPECT_EQ(GLHelper::renderDataOfShape(segment, {1, 1, 1, 1}), nullptr);
    // The shapes are freed before the body they hang on.
    for (cpShape* s : {polygon, circle, segment}) cpShapeFree(s);
    cpBodyFree(body);
}

TEST_F(GLHelperTest, ImmediateDrawing) {
    // A half-transparent filled circle is blended source-alpha over the background.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    GLHelper::drawCircleWithColor({1, 0, 0, 0.5f}, 32, CCPoint(20, 20), 10);
    auto px = readRect(0, 0, kWidth, kHeight);
    const uint8_t* inside = pixelAt(px, 20, 20);
    EXPECT_NEAR(inside[0], 128 + 32, 1);  // 0.5 * 255 + 0.5 * 64
    // Green: 0.5 * 0 + 0.5 * 64 = 32; pixel (40, 40) lies outside radius 10 and keeps the
    // background.
    EXPECT_NEAR(inside[1], 32, 1);
    const uint8_t* outside = pixelAt(px, 40, 40);
    EXPECT_EQ(outside[0], 64);

    // Lines two pixels wide from vertex pairs, in per-vertex colours.
    GLHelper::drawCircleOutlineWithColor({0, 1, 0, 1}, 16, CCPoint(70, 30), 12);
    px = readRect(0, 0, kWidth, kHeight);
    EXPECT_EQ(pixelAt(px, 70, 30)[1], 64);  // the centre stays empty
    int green = 0;
    for (int x = 56; x < 60; ++x) green += pixelAt(px, x, 30)[1] == 255;
    EXPECT_GE(green, 1);  // the outline crosses the row at x = 58

    // Points; an empty list draws nothing and selects no program.
    ccGLUseProgram(0);
    GLHelper::drawPoints({});
    EXPECT_EQ(ccGLCurrentProgram(), 0u);
    const auto before = readRect(0, 0, kWidth, kHeight);
    GLHelper::drawColoredPoints({});
    EXPECT_EQ(readRect(0, 0, kWidth, kHeight), before);
    // A point at the pixel centre (5.5, 50.5) covers exactly pixel (5, 50).
    GLHelper::drawColoredPoints({VertexWrapperWithColor::wrap({5.5f, 50.5f}, {0, 0, 1, 1})});
    px = readRect(0, 0, kWidth, kHeight);
    EXPECT_EQ(pixelAt(px, 5, 50)[2], 255);

    // Triangles with the caller's program: the blend function is left alone.
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    p->use();
    p->setUniformsForBuiltins();
    // Replace blending is set again; with the caller's program the helper leaves it, so the 0.5
    // alpha is written as is: red 255, alpha 128.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    GLHelper::drawColoredTrianglesWithExternalShader(
        {TriangleWrapperWithColor::wrap({{80, 50}, {95, 50}, {80, 63}}, {1, 1, 0, 0.5f})});
    px = readRect(0, 0, kWidth, kHeight);
    EXPECT_EQ(pixelAt(px, 83, 53)[0], 255);  // replaced, not blended
    EXPECT_EQ(pixelAt(px, 83, 53)[3], 128);
}

// Every immediate-drawing helper streams its geometry into a buffer object and leaves none bound.
TEST_F(GLHelperTest, ImmediateDrawingUsesBufferObjects) {
    // A 1 by 1 white texture is all the overlay draw needs.
    GLuint tex = makeTexture(1, 1, {255, 255, 255, 255});
    const std::pair<const char*, std::function<void()>> draws[] = {
        {"triangles", [] { GLHelper::drawCircleWithColor({1, 0, 0, 1}, 8, CCPoint(20, 20), 5); }},
        {"lines", [] { GLHelper::drawCircleOutlineWithColor({0, 1, 0, 1}, 8, CCPoint(40, 20), 5); }},
        {"coloured points", [] { GLHelper::drawColoredPoints({VertexWrapperWithColor::wrap({5, 5}, {0, 0, 1, 1})}); }},
        {"points", [] { GLHelper::drawPoints({VertexWrapper::wrap({6, 6})}); }},
        {"overlay", [tex] { GLHelper::drawOverlay(tex); }},
    };
    for (const auto& [what, draw] : draws) {
        // Each draw starts from attributes pointing at client memory, so an empty report
        // afterwards shows every attribute the helper used was pointed at a buffer.
        testsupport::pointAttributesAtClientMemory();
        draw();
        EXPECT_EQ(testsupport::attributesOutsideBuffers(), "") << what;
        GLint bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0) << what;
    }
    GLHelper::releaseTexture(tex);
}

TEST_F(GLHelperTest, OverlayAndPointConversion) {
    // A 2 x 2 texture over the whole screen quad: each quarter shows one texel.
    GLuint tex = makeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // Blending is off so each texel is written exactly.
    glDisable(GL_BLEND);
    GLHelper::drawOverlay(tex);
    glEnable(GL_BLEND);
    const auto px = readRect(0, 0, kWidth, kHeight);
    EXPECT_EQ(pixelAt(px, 10, 10)[0], 255);           // bottom left: red
    EXPECT_EQ(pixelAt(px, kWidth - 10, 10)[1], 255);  // bottom right: green
    EXPECT_EQ(pixelAt(px, 10, kHeight - 10)[2], 255); // top left: blue
    EXPECT_EQ(pixelAt(px, kWidth - 10, kHeight - 10)[1], 255);
    const float* tc = GLHelper::overlayTextureCoordinates();
    EXPECT_EQ(tc[2], 1);
    EXPECT_EQ(tc[5], 1);
    GLHelper::releaseTexture(tex);

    // A game point through the matrices to a window pixel.
    kmGLTranslatef(10, 5, 0);
    // The model-view translation (10, 5) moves world (20, 10) to (30, 15), one window pixel per
    // unit with this fixture's projection.
    CCPoint p = GLHelper::worldPosToFSPos(CCPoint(20, 10));
    EXPECT_NEAR(p.x, 30, 1e-4);
    EXPECT_NEAR(p.y, 15, 1e-4);
    // Doubling the viewport doubles the result: 30 becomes 60, since the conversion reads the
    // current viewport.
    glViewport(0, 0, kWidth * 2, kHeight * 2);
    p = GLHelper::convertGameLocToGL(CCPoint(20, 10));
    EXPECT_NEAR(p.x, 60, 1e-4);
    glViewport(0, 0, kWidth, kHeight);

    // The rotation hooks undo each other.
    kmGLLoadIdentity();
    GLHelper::applyIOSRotation();
    GLHelper::deapplyIOSRotation();
    const kmMat4 m = kmGLGetMatrix(KM_GL_MODELVIEW);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.mat[size_t(i)], kmMat4Identity().mat[size_t(i)], 1e-4) << i;
}
