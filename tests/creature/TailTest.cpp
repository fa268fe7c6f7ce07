// Leg trails: the ring of points, their fading, the ribbon's sides across bends, the triangle layout,
// and a trail drawn by the tail layer after a run of moves against a committed picture
// (tests/creature/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "creature/Tail.h"
#include "creature/TailLayer.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/GLView.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

constexpr ccColor4F kWhite{1, 1, 1, 1};

RefPtr<Tail> tail(int n, float fade = 0.5f, float alpha = 0.6f) {
    return Tail::initWithNPoints(n, fade, alpha, cpvzero, kWhite, false);
}

void expectNear(cpVect got, cpVect want, double eps = 1e-9) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
}

}  // namespace

TEST(Tail, PointsFadeAtTheSetRateAndGoBelowZero) {
    RefPtr<Tail> t = tail(30);
    EXPECT_FLOAT_EQ(t->maxAlpha(), 0.6f);
    EXPECT_FLOAT_EQ(t->dA(), 1.2f);
    t->newPointAt(cpv(5, 5), 1, 0);
    const TailPoint& p = t->tailPointsV()[size_t(t->lastNdx())];
    EXPECT_FLOAT_EQ(p.alpha, 0.6f);
    for (int i = 0; i < 10; ++i) t->tick(0.05f);
    EXPECT_NEAR(p.alpha, 0, 1e-5);
    t->tick(0.05f);
    EXPECT_LT(p.alpha, 0);
    // The middle vertex of the point's slot carries its alpha; the side vertices stay transparent.
    const int k = (t->lastNdx() - t->firstNdx() + t->nTailPoints()) % t->nTailPoints();
    EXPECT_FLOAT_EQ(t->srd()->colors()[3 * k + 1].a, p.alpha);
    EXPECT_EQ(t->srd()->colors()[3 * k].a, 0);
    EXPECT_EQ(t->srd()->colors()[3 * k + 2].a, 0);
    EXPECT_EQ(t->srd()->colors()[3 * k].r, 1);

    // Half alpha for a relative alpha of one half.
    t->newPointAt(cpv(6, 5), 0.5f, 0);
    EXPECT_FLOAT_EQ(t->tailPointsV()[size_t(t->lastNdx())].alpha, 0.3f);
}

TEST(Tail, AFullRingDropsItsOldestPointWhichEndsInAPoint) {
    RefPtr<Tail> t = tail(4);
    t->setLineWidth(2);
    for (int i = 1; i <= 7; ++i) {
        t->newPointAt(cpv(10.0 * i, 5.0 * (i % 2)), 1, 3);
        EXPECT_EQ(t->prevPos(), cpv(10.0 * i, 5.0 * (i % 2)));
    }
    EXPECT_EQ(t->nActivePoints(), 4);
    EXPECT_EQ(t->nActiveIndices(), 36);
    // Oldest first: the last four points.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t->tailPointOfRelNdx(i).pos.x, 10.0 * (i + 4)) << i;
    const TailPoint& oldest = t->tailPointOfRelNdx(0);
    EXPECT_EQ(oldest.side1, oldest.pos);
    EXPECT_EQ(oldest.side2, oldest.pos);
    // The geometry follows the ring from its oldest point once ticked.
    t->tick(0);
    const ccVertex2F* v = t->srd()->verts();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[3 * i + 1].x, float(10.0 * (i + 4))) << i;
}

TEST(Tail, SidesGoAcrossTheBendForEveryDirection) {
    // The point before the newest gets sides of half the line width times the summed directions,
    // turned a quarter. Straight runs along an axis widen the ribbon as much as diagonal ones.
    struct Case {
        const char* what;
        cpVect a, b, c, d;  // four points; the third's sides are checked after the fourth
        cpVect side1, side2;
    } cases[] = {
        {"horizontal", cpv(0, 0), cpv(10, 0), cpv(20, 0), cpv(30, 0), cpv(20, -2), cpv(20, 2)},
        {"vertical", cpv(0, 0), cpv(0, 10), cpv(0, 20), cpv(0, 30), cpv(2, 20), cpv(-2, 20)},
        {"right-angle turn", cpv(0, 0), cpv(10, 0), cpv(20, 0), cpv(20, 10), cpv(21, -1), cpv(19, 1)},
    };
    for (const Case& c : cases) {
        RefPtr<Tail> t = tail(10);
        t->setLineWidth(2);
        for (cpVect p : {c.a, c.b, c.c, c.d}) t->newPointAt(p, 1, 0);
        const TailPoint& third = t->tailPointsV()[3];
        expectNear(third.side1, c.side1);
        expectNear(third.side2, c.side2);
        const TailPoint& newest = t->tailPointsV()[4];
        EXPECT_EQ(newest.side1, newest.pos) << c.what;
        EXPECT_EQ(newest.side2, newest.pos) << c.what;
    }
}

TEST(Tail, ARepeatedPositionLeavesDirectionAndSidesAlone) {
    RefPtr<Tail> t = tail(10);
    t->setLineWidth(2);
    t->newPointAt(cpv(0, 0), 1, 0);
    t->newPointAt(cpv(0, 0), 1, 0);  // second point on the first: no direction
    EXPECT_EQ(t->tailPointsV()[2].dir, cpvzero);
    t->newPointAt(cpv(3, 4), 1, 0);
    expectNear(t->tailPointsV()[3].dir, cpv(0.6, 0.8));
    // The previous point had no direction: no sides for it.
    EXPECT_EQ(t->tailPointsV()[2].side1, cpv(0, 0));
    t->newPointAt(cpv(3, 4), 1, 0);
    // Same position again: the slot keeps its fresh direction and the previous point keeps its sides.
    EXPECT_EQ(t->tailPointsV()[4].dir, cpv(1, 0));
    EXPECT_EQ(t->tailPointsV()[3].side1, cpv(3, 4));
    EXPECT_EQ(t->tailPointsV()[3].side2, cpv(3, 4));
}

TEST(Tail, GeometryLayout) {
    RefPtr<Tail> t = tail(3);
    VBORenderDataVertIndicesColors* rd = t->srd();
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->nVerts(), 9);
    ASSERT_EQ(rd->nIndices(), 24);
    const std::vector<uint16_t> want = {0, 1, 3, 3, 4, 1, 2, 1, 4, 4, 5, 2, 3, 4, 6, 6, 7, 4, 5, 4, 7, 7, 8, 5};
    EXPECT_EQ(std::vector<uint16_t>(rd->indices(), rd->indices() + 24), want);
    // Sizes that do not make a ribbon are raised to two points.
    EXPECT_EQ(tail(0)->nTailPoints(), 2);
    EXPECT_EQ(tail(-5)->srd()->nIndices(), 12);
}

TEST(TailLayer, CollectsTheTailsMadeForItAndForgetsItselfWhenGone) {
    {
        RefPtr<TailLayer> layer = TailLayer::node();
        ASSERT_TRUE(layer);
        EXPECT_EQ(TailLayer::instance(), layer.get());
        RefPtr<Tail> kept = Tail::initWithNPoints(5, 0.5f, 0.6f, cpvzero, kWhite);
        RefPtr<Tail> apart = tail(5);
        ASSERT_EQ(layer->tails().size(), 1u);
        EXPECT_EQ(layer->tails()[0].get(), kept.get());
        // Without a world the layer draws its tails and updates no legs.
        layer->updateTentacles();
    }
    EXPECT_EQ(TailLayer::instance(), nullptr);
    RefPtr<Tail> orphan = Tail::initWithNPoints(5, 0.5f, 0.6f, cpvzero, kWhite);
    EXPECT_TRUE(orphan);
}

TEST(TailLayer, DrawsATrailAfterARunOfMoves) {
    constexpr int kW = 128, kH = 64;
    GLView* view = testsupport::freshHeadlessView(kW, kH, testsupport::FreshCaches::None);
    ASSERT_TRUE(view) << "no headless GL context";
    while (glGetError() != GL_NO_ERROR) {
    }
    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    RefPtr<TailLayer> layer = TailLayer::node();
    ASSERT_TRUE(layer);
    RefPtr<Tail> t = Tail::initWithNPoints(30, 0.5f, 0.6f, cpvzero, ccColor4F{1, 0.9f, 0.6f, 1});
    t->setLineWidth(6);
    // A run along the floor, a hop up and over, and a dash straight down, one point per frame.
    std::vector<cpVect> moves;
    for (int i = 0; i < 10; ++i) moves.push_back(cpv(10 + 4 * i, 12));
    for (int i = 1; i <= 12; ++i) moves.push_back(cpv(50 + 4 * i, 12 + 30 * std::sin(i * M_PI / 12)));
    for (int i = 1; i <= 8; ++i) moves.push_back(cpv(100, 12 + 5 * i));
    for (int i = 0; i < int(moves.size()); ++i) {
        t->newPointAt(moves[size_t(i)], i < 10 ? 0.6f : 1.0f, 0);
        t->tick(1.0f / 60);
    }
    layer->drawTails();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    std::vector<uint8_t> px = view->readPixels();

    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/creature/golden/tail_after_moves.png", kW,
                              kH, px, 2);
}
