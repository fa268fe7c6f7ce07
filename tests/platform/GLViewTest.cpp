/*
 * Checks a headless GLView: creating one makes it the current view, with the asked size and an
 * 8-bit RGBA, depth and stencil surface without multisampling on an OpenGL ES context, and
 * destroying it clears the current view. Every gl call here acts on the context that
 * GLView::create made current, so each test creates its view first. The helpers paint rectangles
 * with scissored clears and find a pixel in the tightly packed RGBA buffer that readPixels
 * returns.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/GLView.h"

namespace {
GLViewOptions headless(int w, int h) {
    GLViewOptions o;
    o.width = w;
    o.height = h;
    o.headless = true;
    return o;
}

// The scissor limits glClear to the rectangle, in GL coordinates where y counts from the bottom
// row. The test is disabled again so that a later fill covers only its own rectangle. Example:
// fill(0, 4, 8, 2, ...) on a surface 6 rows high paints GL rows 4 and 5, which are picture rows 0
// and 1.
void fill(int x, int y, int w, int h, float r, float g, float b, float a) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Byte offset of pixel (x, y) in rows of w RGBA pixels with no padding: for w = 8, (3, 2) starts
// at (2 * 8 + 3) * 4 = 76.
const uint8_t* at(const std::vector<uint8_t>& px, int w, int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
}  // namespace

TEST(GLView, HeadlessContextHasTheRequestedSurface) {
    auto view = GLView::create(headless(96, 40));
    ASSERT_TRUE(view);
    EXPECT_EQ(GLView::current(), view.get());
    EXPECT_TRUE(view->isHeadless());
    EXPECT_FALSE(view->hasVsync());
    EXPECT_EQ(view->width(), 96);
    EXPECT_EQ(view->height(), 40);
    EXPECT_EQ(view->windowWidth(), 96);
    EXPECT_EQ(view->windowHeight(), 40);

    GLint bits[6] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[5]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_GE(bits[4], 24);
    EXPECT_EQ(bits[5], 8);
    // Starts at -1 so that a query which leaves it unset fails the check.
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    // The prefix tells an ES context apart from a desktop GL one.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strncmp(version, "OpenGL ES ", 10), 0) << version;

    view.reset();
    EXPECT_EQ(GLView::current(), nullptr);
}

TEST(GLView, ReadPixelsReturnsTopRowFirst) {
    auto view = GLView::create(headless(8, 6));
    ASSERT_TRUE(view);
    fill(0, 0, 8, 6, 0, 0, 1, 1);  // blue everywhere
    fill(0, 4, 8, 2, 1, 0, 0, 1);  // red on the two top rows (GL's y grows upwards)
    fill(0, 0, 2, 1, 0, 1, 0, 1);  // green on the bottom-left corner
    auto px = view->readPixels();
    ASSERT_EQ(px.size(), 8u * 6 * 4);
    // A picture row is height - 1 - GL row, so the green at GL row 0 shows at picture row 5, and
    // (2, 5) checks that it stops after two columns.
    struct Case { int x, y; uint8_t r, g, b; } cases[] = {
        {0, 0, 255, 0, 0}, {7, 1, 255, 0, 0},   // top rows in the picture
        {3, 2, 0, 0, 255}, {7, 5, 0, 0, 255},   // middle and bottom right
        {0, 5, 0, 255, 0}, {1, 5, 0, 255, 0},   // bottom-left corner
        {2, 5, 0, 0, 255},
    };
    for (const auto& c : cases) {
        const uint8_t* p = at(px, 8, c.x, c.y);
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
        EXPECT_EQ(p[3], 255) << c.x << "," << c.y;
    }
}

TEST(GLView, ReadPixelsRejectsRectanglesOutsideTheDrawable) {
    auto view = GLView::create(headless(16, 16));
    ASSERT_TRUE(view);
    std::vector<uint8_t> out(32 * 32 * 4, 7);
    // A rectangle passes only with a positive width and height, a corner at or above 0 and its far
    // edge within 16: (13, 0, 4, 4) reaches x = 17 and fails. The output buffer is large enough
    // for every case.
    struct Case { int x, y, w, h; bool ok; } cases[] = {
        {0, 0, 16, 16, true}, {15, 15, 1, 1, true}, {0, 0, 0, 4, false}, {0, 0, 4, -1, false},
        {-1, 0, 4, 4, false}, {0, -1, 4, 4, false}, {13, 0, 4, 4, false}, {0, 13, 4, 4, false},
        {0, 0, 17, 16, false}, {0, 0, 32, 32, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->readPixels(c.x, c.y, c.w, c.h, out.data()), c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // A null output pointer is refused even for a rectangle that fits.
    EXPECT_FALSE(view->readPixels(0, 0, 1, 1, nullptr));
}

TEST(GLView, SwapKeepsTheViewUsable) {
    auto view = GLView::create(headless(32, 32));
    ASSERT_TRUE(view);
    // Each pass clears, reads and then swaps, so the view must stay current and readable after
    // every swap.
    for (int i = 0; i < 3; ++i) {
        fill(0, 0, 32, 32, 0, 1, 0, 1);
        auto px = view->readPixels();
        ASSERT_EQ(px.size(), 32u * 32 * 4);
        EXPECT_EQ(px[1], 255);
        view->swapBuffers();
    }
    view->setWindowSize(40, 20);
    EXPECT_EQ(view->windowWidth(), 40);
    EXPECT_EQ(view->windowHeight(), 20);
}
