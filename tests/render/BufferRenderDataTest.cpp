// The render data kinds that upload their arrays into GL buffers recorded in a vertex-array object.
#include "RenderTestSupport.h"
#include "VectorPoints.h"
#include "framework/CCGLProgram.h"
#include "render/VBORenderData.h"

using namespace rendertest;

// The base fixture is used as it is; it supplies the window of kWidth by kHeight pixels, readRect
// and the background the draws land on.
class BufferRenderDataTest : public GLRenderTest {};

TEST_F(BufferRenderDataTest, DrawnThroughTheirVertexArrayObjectsAndDeletedWithThem) {
    // Everything below draws through vertex-array objects, so the test stops here when the context
    // has none.
    ASSERT_TRUE(ccGLHasVAO());
    // One colour: positions only, drawn with the uniform-colour program.
    auto single = VBORenderDataVertsUColor::renderDataWithPoints(points({{0, 0}, {40, 0}, {0, 40}}), {1, 0, 0, 1});
    // Nonzero names show that the factory has already made the vertex-array object and its buffer
    // before any draw.
    ASSERT_NE(single->VAOname(), 0u);
    ASSERT_NE(single->VBO(), 0u);
    EXPECT_EQ(single->nVerts(), 3);
    // This program takes its colour from the u_color uniform, not from the render data, so the
    // test sets red itself after loading the built-in matrices.
    CCGLProgram* uColor = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    uColor->use();
    uColor->setUniformsForBuiltins();
    uColor->setUniformLocationWith4f(uColor->uniformLocationForName("u_color"), 1, 0, 0, 1);
    // Only the vertex-array object is bound before the draw, so correct pixels show it recorded
    // the buffer and attribute layout; binding 0 afterwards keeps later state out of it.
    ccGLBindVAO(single->VAOname());
    glDrawArrays(GL_TRIANGLES, 0, single->nVerts());
    ccGLBindVAO(0);

    // Per-vertex colours from a second buffer.
    auto colored = makeRef<VBORenderDataVertsColors>();
    const ccColor4F green{0, 1, 0, 1};
    // Positions and colours go into two separate buffers, VBO()[0] and VBO()[1], both checked at
    // the end.
    colored->initWithVerts({{60, 10}, {90, 10}, {60, 50}}, 3, {green, green, green});
    CCGLProgram* perVertex = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    perVertex->use();
    perVertex->setUniformsForBuiltins();
    ccGLBindVAO(colored->VAOname());
    glDrawArrays(GL_TRIANGLES, 0, colored->nVerts());
    ccGLBindVAO(0);

    const auto px = readRect(0, 0, kWidth, kHeight);
    // Rows are bottom-up as read; (5, 5) lies inside the red triangle (0,0)-(40,0)-(0,40), (65,
    // 15) inside the green one, and (50, 50) inside neither.
    auto at = [&](int x, int y) { return px.data() + (size_t(y) * kWidth + x) * 4; };
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_EQ(at(65, 15)[1], 255);
    EXPECT_EQ(at(50, 50)[0], 64);  // untouched

    // A repeating texture of 64 world units over the geometry.
    auto textured = VBORenderDataVertsUColorRepeatingTexture::renderDataWithPoints(points({{128, 32}, {0, 0}}),
                                                                                  {1, 1, 1, 1}, 64, CCPoint(0, 0));
    ASSERT_TRUE(textured);
    // Each coordinate is the position divided by the 64-unit repeat, measured from the (0, 0)
    // origin: (128, 32) gives u = 2 and v = 0.5.
    EXPECT_FLOAT_EQ(textured->texCoords()[0].u, 2);
    EXPECT_FLOAT_EQ(textured->texCoords()[0].v, 0.5f);
    EXPECT_NE(textured->VBOBuffers()[1], 0u);
    // A repeat length of zero is refused with no render data at all.
    EXPECT_EQ(VBORenderDataVertsUColorRepeatingTexture::renderDataWithPoints(points({{1, 1}}), {1, 1, 1, 1}, 0, CCPoint()),
              nullptr);

    // Destruction deletes the buffers and the vertex-array objects.
    const GLuint vbo = single->VBO(), vbos0 = colored->VBO()[0], vbos1 = colored->VBO()[1], tvbo = textured->VBOBuffers()[1];
    EXPECT_TRUE(glIsBuffer(vbo));
    single.reset();
    colored.reset();
    textured.reset();
    for (GLuint b : {vbo, vbos0, vbos1, tvbo}) EXPECT_FALSE(glIsBuffer(b)) << b;
}
