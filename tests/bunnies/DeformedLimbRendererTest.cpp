// The limb strip: control points from the parts in chain order, a strip of the set width along
// them, the picture's columns stretched along the strip (also with no picture, a flipped one and a
// chain folded onto one point), and a picture of a strip bent along three bodies joined in a chain.
// Also the body outline drawn in the body's frame.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/VectorWrapper.h"
#include "framework/CCLayer.h"
#include "enemies/CollisionShapeRenderer.h"
#include "bunnies/DeformedLimbRenderer.h"
#include "framework/CCSprite.h"
#include "framework/CCTexture2D.h"
#include "render/SimpleRenderData.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr int kW = 96, kH = 64;

// A part between two fixed points.
class FixedPart : public DeformedLimbPart {
public:
    FixedPart(cpVect a, cpVect b, float w) : a_(a), b_(b), w_(w) {}
    cpVect startPos() const override { return a_; }
    cpVect endPos() const override { return b_; }
    float widthInPixels() const override { return w_; }

private:
    cpVect a_, b_;
    float w_;
};

// A part riding on a body: two points in the body's frame.
class BodyPart : public DeformedLimbPart {
public:
    BodyPart(cpBody* body, cpVect a, cpVect b, float w) : body_(body), a_(a), b_(b), w_(w) {}
    cpVect startPos() const override { return cpBodyLocalToWorld(body_, a_); }
    cpVect endPos() const override { return cpBodyLocalToWorld(body_, b_); }
    float widthInPixels() const override { return w_; }

private:
    cpBody* body_;
    cpVect a_, b_;
    float w_;
};

// A 16 x 8 picture of four opaque vertical stripes, red, yellow, green and blue from the left.
RefPtr<CCTexture2D> stripes() {
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) px.insert(px.end(), colours[x / 4], colours[x / 4] + 4);
    auto t = makeRef<CCTexture2D>();
    EXPECT_TRUE(t->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 8, CCSize(16, 8)));
    t->setAliasTexParameters();
    return t;
}

class DeformedLimbRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        testsupport::pixelSpaceState(kW, kH);
        texture_ = stripes();
    }
    void TearDown() override { CCTextureCache::sharedTextureCache()->removeAllTextures(); }

    std::vector<uint8_t> drawn(CCNode* node) {
        glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        node->draw();
        glFinish();
        return view_->readPixels();
    }
    const uint8_t* at(const std::vector<uint8_t>& px, int x, int yFromTop) {
        return px.data() + (size_t(yFromTop) * kW + size_t(x)) * 4;
    }

    GLView* view_ = nullptr;
    RefPtr<CCTexture2D> texture_;
};

TEST_F(DeformedLimbRendererTest, StraightPartGivesStripOfTheWidthWithThePictureStretchedAlongIt) {
    auto sprite = CCSprite::spriteWithTexture(texture_.get(), CCRect(4, 0, 8, 8));
    auto r = DeformedLimbRenderer::rendererWithWidth(5, sprite.get());
    ASSERT_TRUE(r);
    r->addLimbPart(makeRef<FixedPart>(cpv(0, 0), cpv(0, -15), 3).get());
    r->generateRenderData();
    EXPECT_FLOAT_EQ(r->totalWidth(), 3);
    r->render();

    const auto& q = sprite->quad();
    const float uStart = q.bl.texCoords.u, uEnd = q.br.texCoords.u;
    const float vTop = q.tl.texCoords.v, vBottom = q.bl.texCoords.v;
    ASSERT_LT(uStart, uEnd);
    const ccVertex2F* v = r->srd()->verts();
    const ccTex2F* t = r->srd()->texCoords();
    for (int k = 0; k < DeformedLimbRenderer::kCurvePoints; ++k) {
        SCOPED_TRACE(k);
        const ccVertex2F a = v[2 * k], b = v[2 * k + 1];
        EXPECT_NEAR(std::abs(a.x - b.x), 5, 1e-4);
        EXPECT_NEAR(a.x + b.x, 0, 1e-4);
        EXPECT_NEAR(a.y, -15.0f * float(k) / 4, 1e-4);
        EXPECT_NEAR(b.y, a.y, 1e-4);
        const float u = uStart + (uEnd - uStart) * float(k) / 4;
        EXPECT_NEAR(t[2 * k].u, u, 1e-5);
        EXPECT_NEAR(t[2 * k + 1].u, u, 1e-5);
        EXPECT_FLOAT_EQ(t[2 * k].v, vTop);
        EXPECT_FLOAT_EQ(t[2 * k + 1].v, vBottom);
    }
}

TEST_F(DeformedLimbRendererTest, ControlPointsAreEachPartsStartThenEndInChainOrder) {
    auto r = DeformedLimbRenderer::rendererWithWidth(4, nullptr);
    r->addLimbPart(makeRef<FixedPart>(cpv(1, 2), cpv(3, 4), 2).get());
    r->addLimbPart(makeRef<FixedPart>(cpv(5, 6), cpv(7, 8), 2.5f).get());
    r->generateRenderData();
    EXPECT_FLOAT_EQ(r->totalWidth(), 4.5f);
    r->render();
    ASSERT_EQ(r->limbPoints().size(), 4u);
    const cpVect expected[4] = {cpv(1, 2), cpv(3, 4), cpv(5, 6), cpv(7, 8)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->limbPoints()[size_t(i)]->v().x, expected[i].x);
        EXPECT_EQ(r->limbPoints()[size_t(i)]->v().y, expected[i].y);
    }
    // The gap from one part's end to the next part's start counts too.
    EXPECT_NEAR(r->calculateCurrentLength(), 3 * std::sqrt(8.0f), 1e-5);
    // A second step refills the points rather than adding to them.
    r->render();
    EXPECT_EQ(r->limbPoints().size(), 4u);
}

TEST_F(DeformedLimbRendererTest, TextureCoordinatesWithoutPictureFlippedPictureAndFoldedChain) {
    auto flipped = CCSprite::spriteWithTexture(texture_.get(), CCRect(0, 0, 16, 8));
    flipped->setFlipX(true);
    struct Case {
        const char* name;
        CCSprite* sprite;
        cpVect a, b;
    } cases[] = {
        {"no picture", nullptr, cpv(0, 0), cpv(20, 0)},
        {"flipped", flipped.get(), cpv(0, 0), cpv(20, 0)},
        {"folded onto one point", flipped.get(), cpv(3, 3), cpv(3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = DeformedLimbRenderer::rendererWithWidth(4, c.sprite);
        r->addLimbPart(makeRef<FixedPart>(c.a, c.b, 1).get());
        r->generateRenderData();
        r->render();
        const ccTex2F* t = r->srd()->texCoords();
        const float uStart = c.sprite ? c.sprite->quad().bl.texCoords.u : 0;
        const float uEnd = c.sprite ? c.sprite->quad().br.texCoords.u : 0;
        const bool folded = cpveql(c.a, c.b);
        for (int i = 0; i < DeformedLimbRenderer::kVertices; ++i) {
            ASSERT_TRUE(std::isfinite(t[i].u) && std::isfinite(t[i].v)) << i;
            if (!c.sprite) { EXPECT_EQ(t[i].u, 0) << i; }
            if (!c.sprite) { EXPECT_EQ(t[i].v, 0) << i; }
            if (folded) { EXPECT_FLOAT_EQ(t[i].u, uStart) << i; }
        }
        if (c.sprite && !folded) {
            // A flipped picture runs the other way: the strip's far end takes the picture's left edge.
            EXPECT_GT(uStart, uEnd);
            EXPECT_NEAR(t[8].u, uEnd, 1e-5);
        }
    }
}

TEST_F(DeformedLimbRendererTest, StripBentAlongThreeBodiesInAChain) {
    // Three bodies in an arc, each a limb segment 22 long; the segments' ends touch.
    std::vector<cpBody*> bodies;
    const cpVect centres[3] = {cpv(20, 22), cpv(46, 38), cpv(74, 26)};
    const double angles[3] = {0.75, 0.0, -0.6};
    std::vector<RefPtr<DeformedLimbPart>> parts;
    for (int i = 0; i < 3; ++i) {
        cpBody* b = cpBodyNew(1, 1);
        cpBodySetPosition(b, centres[i]);
        cpBodySetAngle(b, angles[i]);
        bodies.push_back(b);
    }
    auto sprite = CCSprite::spriteWithTexture(texture_.get(), CCRect(0, 0, 16, 8));
    auto r = DeformedLimbRenderer::rendererWithWidth(12, sprite.get());
    for (cpBody* b : bodies) r->addLimbPart(makeRef<BodyPart>(b, cpv(-11, 0), cpv(11, 0), 6).get());
    r->generateRenderData();
    r->render();

    auto px = drawn(r.get());
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/bunnies/golden/deformed_limb_chain.png", kW,
                              kH, px, 2);
    // The first quad of the strip is red, the last blue, and a corner far from the strip is the
    // background.
    const ccVertex2F* v = r->srd()->verts();
    auto quadCentre = [&](int k) {
        float x = 0, y = 0;
        for (int i = 2 * k; i < 2 * k + 4; ++i) x += v[i].x / 4, y += v[i].y / 4;
        return std::pair<int, int>{int(x), kH - 1 - int(y)};
    };
    const auto [lx, ly] = quadCentre(0);
    const auto [rx, ry] = quadCentre(3);
    EXPECT_GT(at(px, lx, ly)[0], 200);
    EXPECT_LT(at(px, lx, ly)[2], 60);
    EXPECT_GT(at(px, rx, ry)[2], 200);
    EXPECT_LT(at(px, rx, ry)[0], 60);
    EXPECT_EQ(at(px, 2, 2)[0], 64);

    // Hidden, it draws nothing; a colour tints it.
    r->setVisible(false);
    px = drawn(r.get());
    EXPECT_EQ(at(px, lx, ly)[0], 64);
    r->setVisible(true);
    r->setColor(ccColor4F{0, 0, 0, 1});
    px = drawn(r.get());
    EXPECT_LT(at(px, lx, ly)[0], 10);

    for (cpBody* b : bodies) cpBodyFree(b);
}

TEST_F(DeformedLimbRendererTest, CollisionOutlineIsDrawnInTheBodysFrame) {
    cpBody* body = cpBodyNew(1, 1);
    cpBodySetPosition(body, cpv(48, 32));
    cpBodySetAngle(body, M_PI / 2);
    // An L of two strokes from the body's origin: 20 along its x axis, then 10 along its y axis.
    std::vector<ccVertex2F> verts = {{0, 0}, {20, 0}, {20, 10}};
    std::vector<ccColor4F> colours(3, ccColor4F{1, 1, 1, 1});
    auto srd = SimpleRenderData::shapeRenderDataWithVerts(verts, colours, 3);
    auto outline = CollisionShapeRenderer::rendererWithBody(body, srd.get());
    ASSERT_TRUE(outline);
    auto px = drawn(outline.get());
    // Turned a quarter: the first stroke runs straight up from (48, 32), the second to the left.
    EXPECT_GT(at(px, 48, kH - 1 - 42)[0], 150);
    EXPECT_GT(at(px, 43, kH - 1 - 52)[0], 150);
    EXPECT_EQ(at(px, 58, kH - 1 - 32)[0], 64);
    cpBodyFree(body);
}

TEST_F(DeformedLimbRendererTest, RenderersJoinTheCurrentWorldsLayers) {
    EventSystem::initializeEventSystem();
    {
        auto world = makeRef<GameRunner>();
        auto front = CCNode::node();
        world->setFrontMostLayer(front.get());
        auto limb = DeformedLimbRenderer::rendererWithWidth(5, nullptr);
        cpBody* body = cpBodyNew(1, 1);
        auto outline = CollisionShapeRenderer::rendererWithBody(
            body, SimpleRenderData::simpleRenderDataWithNPoints(2, ccColor4F{1, 1, 1, 1}).get());
        EXPECT_EQ(limb->parent(), world->behindZentLayer());
        EXPECT_EQ(limb->zOrder(), DeformedLimbRenderer::kZOrder);
        EXPECT_EQ(outline->parent(), front.get());
        EXPECT_EQ(outline->zOrder(), CollisionShapeRenderer::kZOrder);
        // Drawn before any step has shaped it, the strip draws nothing rather than stray geometry.
        auto px = drawn(limb.get());
        EXPECT_EQ(at(px, 48, 32)[0], 64);
        front->removeAllChildrenWithCleanup();
        world->behindZentLayer()->removeAllChildrenWithCleanup();
        cpBodyFree(body);
    }
    EventSystem::teardown();
}

}  // namespace
