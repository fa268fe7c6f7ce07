// Slime areas: the edge strip along an outline, the merged sets split beyond 16-bit indices, the
// areas transformed only when they move, and an area drawn through its stencil passes (golden).
#include "SlimeAreaRenderSupport.h"

#include "effects/SlimeRenderData.h"
#include "framework/CCShaderCache.h"

using namespace slimetest;

namespace {

RefPtr<PhysConstructBase> constructAt(cpVect pos) {
    auto c = makeRef<PhysConstructBase>(105);
    cpBody* body = cpBodyNewKinematic();
    cpBodySetPosition(body, pos);
    c->setBody(body);
    return c;
}

}  // namespace

TEST(SlimeRenderDataTest, StripAlongASquareClosesAtItsFirstCorner) {
    RefPtr<PhysConstructBase> c = constructAt(cpv(500, 300));
    RefPtr<SurfaceOutline> outline = outlineOf(rect(100, 100), c.get(), "square");
    RefPtr<SlimeRenderData> rd = SlimeRenderData::initWithSurfaceOutline(outline.get(), nullptr, false);
    ASSERT_EQ(rd->nVerts(), 10);
    ASSERT_EQ(rd->nIndices(), 24);
    EXPECT_EQ(rd->pc(), c.get());
    // Built in the area's own frame: the first pair sits at the corner (0, 0), the outer point 58
    // out along the mean of the two edge normals.
    const float d = 58.0f / std::sqrt(2.0f);
    EXPECT_FLOAT_EQ(rd->verts()[0].x, 0);
    EXPECT_FLOAT_EQ(rd->verts()[0].y, 0);
    EXPECT_NEAR(rd->verts()[1].x, -d, 1e-4);
    EXPECT_NEAR(rd->verts()[1].y, -d, 1e-4);
    for (int i : {0, 1}) {
        EXPECT_FLOAT_EQ(rd->verts()[size_t(8 + i)].x, rd->verts()[size_t(i)].x);
        EXPECT_FLOAT_EQ(rd->verts()[size_t(8 + i)].y, rd->verts()[size_t(i)].y);
    }
    const std::vector<uint16_t> firstQuad(rd->indices().begin(), rd->indices().begin() + 6);
    EXPECT_EQ(firstQuad, (std::vector<uint16_t>{1, 0, 2, 1, 2, 3}));
    EXPECT_EQ(rd->indices().back(), 9);
}

TEST(SlimeRenderDataTest, SharpConcaveCornerReusesThePreviousOuterPoint) {
    // A notch: the corner at (60, 40) turns sharply inwards, so its outer segment would cross
    // the previous corner's.
    const std::vector<cpVect> poly = {cpv(0, 0), cpv(100, 0), cpv(100, 40), cpv(60, 40), cpv(58, 10), cpv(56, 40),
                                      cpv(0, 40)};
    RefPtr<PhysConstructBase> c = constructAt(cpv(0, 0));
    RefPtr<SlimeRenderData> rd = SlimeRenderData::initWithSurfaceOutline(outlineOf(poly, c.get(), "notch").get(), nullptr, false);
    ASSERT_EQ(rd->nVerts(), 16);
    bool reused = false;
    for (int k = 1; k < 7; ++k) {
        const ccVertex2F a = rd->verts()[size_t(2 * k - 1)], b = rd->verts()[size_t(2 * k + 1)];
        reused = reused || (a.x == b.x && a.y == b.y);
    }
    EXPECT_TRUE(reused);
}

TEST(SlimeMeshSetTest, IndicesBeyond16BitsSplitIntoChunks) {
    struct Case {
        std::vector<int> parts;  // vertices per part
        int chunks;
        int refused;
    };
    const Case cases[] = {
        {{30000, 30000}, 1, 0},
        {{40000, 25536}, 1, 0},       // exactly 65536 vertices fit one chunk
        {{40000, 25537}, 2, 0},       // one more starts a second chunk
        {{65536, 65526, 10}, 2, 0},   // the small part fills the second chunk exactly
        {{65536, 65527, 10}, 3, 0},   // one vertex more and it starts a third
        {{65537, 3}, 1, 1},           // a part no chunk can address is left out
    };
    for (const Case& c : cases) {
        SlimeMeshSet set;
        int refused = 0;
        for (int n : c.parts) {
            std::vector<uint16_t> tri = {0, uint16_t(n / 2), uint16_t(n - 1)};
            if (set.addPart(n, tri.data(), 3) < 0) ++refused;
        }
        EXPECT_EQ(int(set.chunks().size()), c.chunks) << c.parts.size() << " parts";
        EXPECT_EQ(refused, c.refused);
        for (const auto& chunk : set.chunks()) {
            EXPECT_LE(chunk.nVerts, SlimeMeshSet::kMaxChunkVerts);
            for (int i = chunk.firstIndex; i < chunk.firstIndex + chunk.nIndices; ++i)
                EXPECT_LT(int(set.indices()[size_t(i)]), chunk.nVerts);
        }
    }
    SlimeMeshSet set;
    const uint16_t bad[] = {0, 1, 5};
    EXPECT_EQ(set.addPart(3, bad, 3), -1) << "an index naming a missing vertex";
    EXPECT_TRUE(set.empty());
}

class SlimeAreaRenderTest : public SlimePipelineTest {};

TEST_F(SlimeAreaRenderTest, SecondChunkDrawsWhereItsVerticesLie) {
    // Two parts of 40000 vertices: the second part's triangle is addressed from its own chunk.
    SlimeMeshSet set;
    for (int part = 0; part < 2; ++part) {
        const int n = 40000;
        const uint16_t tri[] = {0, 1, 2};
        const int first = set.addPart(n, tri, 3);
        ASSERT_GE(first, 0);
        const float x0 = part == 0 ? 20.0f : 200.0f;
        const float corners[6] = {x0, 20, x0 + 60, 20, x0, 80};
        std::copy_n(corners, 6, set.positions.begin() + ptrdiff_t(first) * 2);
    }
    ASSERT_EQ(set.chunks().size(), 2u);
    levellayers::OffscreenTarget target(kW, kH);
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    ASSERT_TRUE(p);
    p->use();
    p->setUniformLocationWith4f(p->uniformLocationForName("u_color"), 1, 0, 0, 1);
    p->setUniformsForBuiltins();
    glDisable(GL_BLEND);
    set.draw(kCCVertexAttribFlag_Position);
    glEnable(GL_BLEND);
    EXPECT_EQ(target.pixel(30, 30)[0], 255);
    EXPECT_EQ(target.pixel(210, 30)[0], 255);
    EXPECT_EQ(target.pixel(150, 30)[0], 0);
}

TEST_F(SlimeAreaRenderTest, AreaWithItsStencilPasses) {
    // An ordinary area, a slime stencil cutting its right end, a free ball on its left edge (glow
    // fill where it lies on the area), and a group of balls beside it.
    addArea(rect(140, 70), cpv(60, 60), "pool");
    addStencil(rect(40, 120), cpv(170, 40), false);
    buildScene();
    for (cpVect p : {cpv(62, 100), cpv(240, 170), cpv(252, 176)}) addBall(p);
    const std::vector<uint8_t> px = frame();
    testsupport::expectGolden(goldenPath("slime_area_stencil_passes"), kW, kH, px, 2);

    const auto at = [&](int x, int yFromBottom) {
        const size_t i = (size_t(kH - 1 - yFromBottom) * kW + size_t(x)) * 4;
        return std::array<int, 3>{px[i], px[i + 1], px[i + 2]};
    };
    // Inside the area the slime colour; under the slime stencil the backdrop (third stripe).
    const auto inside = at(120, 95);
    EXPECT_GT(inside[0], inside[2] + 30);
    const auto cut = at(185, 95);
    EXPECT_NEAR(cut[0], 26, 2);
    EXPECT_NEAR(cut[2], 31, 2);

    // Drawn again after the camera moved: the same picture, shifted.
    const std::vector<uint8_t> moved = frame(CCPoint(-20, 0));
    const auto movedAt = [&](int x, int yFromBottom) {
        const size_t i = (size_t(kH - 1 - yFromBottom) * kW + size_t(x)) * 4;
        return std::array<int, 3>{moved[i], moved[i + 1], moved[i + 2]};
    };
    EXPECT_GT(movedAt(100, 95)[0], movedAt(100, 95)[2] + 30);
}

TEST_F(SlimeAreaRenderTest, OnlyMovingAreasAreTransformedAgain) {
    SlimeAreaConstruct* still = addArea(rect(40, 40), cpv(20, 20), "still");
    SlimeAreaConstruct* moving = addArea(rect(40, 40), cpv(120, 20), "moving");
    (void)still;
    buildScene();
    frame();
    EXPECT_EQ(areaLayer->fillTransforms(), 2) << "both on the first frame";
    frame();
    EXPECT_EQ(areaLayer->fillTransforms(), 2) << "neither moved";
    cpBodySetPosition(moving->body(), cpv(130, 20));
    moving->setDirty(true);
    const std::vector<float> before = areaLayer->fills().positions;
    frame();
    EXPECT_EQ(areaLayer->fillTransforms(), 3);
    EXPECT_NE(areaLayer->fills().positions, before);
    EXPECT_FLOAT_EQ(areaLayer->fills().positions[8], 130.0f) << "the moving area's first vertex";

    // A level without areas draws nothing and still ends the buffer's part of the frame.
    RefPtr<SlimeAreaLayer> empty = SlimeAreaLayer::initWithOutlines({}, nullptr, {});
    slimeLayer->activateSlimeBuffer();
    empty->draw();
    EXPECT_FALSE(slimeLayer->isActive());
}

namespace {

// Leaves behind what a particle system with a stencil test of its own leaves: operation keep,
// keep, keep, no stencil or colour writes, and a scissor.
class StateSpoiler : public CCNode {
public:
    void draw() override {
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glDisable(GL_SCISSOR_TEST);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendEquation(GL_FUNC_ADD);
    }
};

}  // namespace

TEST_F(SlimeAreaRenderTest, LayersSetTheStateTheyNeed) {
    // No slime sheet draws (no balls), so the area layer binds the buffer itself; a pass between
    // the pre-pass and the stencil layer leaves the stencil operation at keep.
    addArea(rect(140, 70), cpv(60, 60), "pool");
    buildScene();
    const std::vector<uint8_t> plain = frame();
    scroller->addChild(makeRef<StateSpoiler>().get(), 407);
    const std::vector<uint8_t> spoiled = frame();
    EXPECT_EQ(rendertest::worstDifference(plain, spoiled), 0);
    const size_t i = (size_t(kH - 1 - 95) * kW + 120) * 4;
    EXPECT_GT(int(spoiled[i]), int(spoiled[i + 2]) + 30) << "the area's inside in the slime colour";
}
