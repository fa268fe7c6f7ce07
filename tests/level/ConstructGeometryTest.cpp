#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

namespace {

// Twice the signed area by the shoelace formula: negative for a clockwise ring (y up).
double shoelace(const std::vector<cpVect>& ring) {
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) a += cpvcross(ring[i], ring[(i + 1) % ring.size()]);
    return a;
}

bool convexClockwise(const std::vector<cpVect>& ring) {
    if (ring.size() < 3 || !(shoelace(ring) < 0)) return false;
    for (size_t i = 0; i < ring.size(); ++i) {
        cpVect a = ring[i], b = ring[(i + 1) % ring.size()], c = ring[(i + 2) % ring.size()];
        if (cpvcross(cpvsub(b, a), cpvsub(c, b)) > 1e-9) return false;  // a left turn
    }
    return true;
}

double distanceToRing(cpVect p, const std::vector<cpVect>& ring) {
    double best = INFINITY;
    for (size_t i = 0; i < ring.size(); ++i) {
        cpVect a = ring[i], b = ring[(i + 1) % ring.size()];
        cpVect ab = cpvsub(b, a);
        double t = std::clamp(cpvdot(cpvsub(p, a), ab) / cpvdot(ab, ab), 0.0, 1.0);
        best = std::min(best, cpvdist(p, cpvadd(a, cpvmult(ab, t))));
    }
    return best;
}

bool insideRing(cpVect p, const std::vector<cpVect>& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            inside = !inside;
    }
    return inside;
}

void expectColor(const ccColor4F& c, float r, float g, float b, float a, const std::string& what) {
    EXPECT_NEAR(c.r, r, 1.5 / 255) << what;
    EXPECT_NEAR(c.g, g, 1.5 / 255) << what;
    EXPECT_NEAR(c.b, b, 1.5 / 255) << what;
    EXPECT_NEAR(c.a, a, 1e-6) << what;
}

class ConstructGeometry : public testing::Test {
protected:
    void SetUp() override {
        ZentLevelLoader::setBackgroundHue(227);
        reader = makeRef<LevelDataReader>();
        ASSERT_TRUE(reader->initWithDict(readFixture("construct_geometry.cpd"), "construct_geometry.cpd"));
    }
    ConstructData* record(const std::string& id) {
        ConstructData* c = reader->constructForID(id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    RefPtr<LevelDataReader> reader;
    const std::vector<cpVect> lRing = {cpv(0, 0), cpv(0, 30), cpv(10, 30), cpv(10, 10), cpv(30, 10), cpv(30, 0)};
};

TEST_F(ConstructGeometry, OneOutlineIsCutIntoConvexClockwisePiecesRelativeToPos) {
    ConstructData* l = record("l_metal");
    ASSERT_GE(l->shapePointLists().size(), 2u);
    double area = 0;
    for (const auto& piece : l->shapePointLists()) {
        EXPECT_TRUE(convexClockwise(piece));
        area += -shoelace(piece) / 2;
        for (cpVect p : piece) {
            EXPECT_GE(p.x, -1e-9);
            EXPECT_LE(p.x, 30 + 1e-9);
            EXPECT_LE(p.y, 30 + 1e-9);
        }
    }
    EXPECT_NEAR(area, 500, 1e-6);
}

TEST_F(ConstructGeometry, SeveralOutlinesAreEachCutRelativeToPos) {
    // The second outline is the first written the other way round: repaired to clockwise, both
    // give the same pieces, relative to pos.
    ConstructData* twice = record("l_twice");
    ASSERT_GE(twice->shapePointLists().size(), 4u);
    double area = 0;
    for (const auto& piece : twice->shapePointLists()) {
        EXPECT_TRUE(convexClockwise(piece));
        area += -shoelace(piece) / 2;
        for (cpVect p : piece) EXPECT_LE(p.x, 30 + 1e-9);
    }
    EXPECT_NEAR(area, 1000, 1e-6);
}

TEST_F(ConstructGeometry, ShapesAndBodiesThroughThePhysicsAdapter) {
    ConstructData* l = record("l_metal");
    cpBody* body = l->createBody();
    ASSERT_TRUE(body);
    std::vector<cpShape*> shapes = l->createShapesWithBody(body);
    ASSERT_EQ(shapes.size(), l->shapePointLists().size());
    for (cpShape* s : shapes) {
        EXPECT_EQ(cpShapeGetElasticity(s), 1.0);
        EXPECT_EQ(cpShapeGetFriction(s), 1.0);
        EXPECT_EQ(cpShapeGetCollisionType(s), 25u);
        EXPECT_EQ(PhysicsShape::layers(s), 32u);
        EXPECT_EQ(PhysicsShape::group(s), 0u);
        cpShapeFree(s);
    }
    PhysicsBody::freeBody(body);

    // Collisions off: no pieces and no shapes, yet a metal area keeps its soft outline.
    ConstructData* ghost = record("ghost_metal");
    EXPECT_TRUE(ghost->shapePointLists().empty());
    cpBody* ghostBody = ghost->createBody();
    EXPECT_TRUE(ghost->createShapesWithBody(ghostBody).empty());
    PhysicsBody::freeBody(ghostBody);
    ASSERT_TRUE(ghost->polygonSoftness());
    EXPECT_EQ(ghost->polygonSoftness()->nVerts(), 16);  // four convex corners

    // "zl_dynamic" false is static; no flag, shapes and not stationary: infinite mass (moved by the game).
    EXPECT_TRUE(record("editor_static")->isStatic());
    ConstructData* moving = record("moving");
    EXPECT_FALSE(moving->isStatic());
    cpBody* rogue = moving->createBody();
    EXPECT_TRUE(PhysicsBody::isRogue(rogue));
    EXPECT_EQ(cpBodyGetPosition(rogue).x, 5);
    PhysicsBody::freeBody(rogue);

    // Debug circles: one per piece, around the piece's mean point, reaching its farthest point
    // from the body origin.
    cpBody* dbgBody = PhysicsBody::newStaticBody();
    std::vector<cpShape*> circles = record("moving")->createDBGCircleShapes(dbgBody);
    ASSERT_EQ(circles.size(), record("moving")->shapePointLists().size());
    double farthest = 0;
    for (cpVect p : record("moving")->shapePointLists()[0]) farthest = std::max(farthest, cpvlength(p));
    EXPECT_NEAR(cpCircleShapeGetRadius(circles[0]), farthest, 1e-5);
    EXPECT_EQ(cpShapeGetCollisionType(circles[0]), 25u);
    EXPECT_EQ(PhysicsShape::layers(circles[0]), 32u);
    for (cpShape* c : circles) cpShapeFree(c);
    EXPECT_TRUE(record("ghost_metal")->createDBGCircleShapes(dbgBody).empty());
    PhysicsBody::freeBody(dbgBody);

    cpBody* hinged = record("hinge")->createHingedBody();
    EXPECT_EQ(cpBodyGetMass(hinged), 5);
    EXPECT_EQ(cpBodyGetPosition(hinged).y, 8);
    PhysicsBody::freeBody(hinged);
    StderrCapture log;
    cpBody* bad = record("bad_hinge")->createHingedBody();  // a negative mass must not reach the library
    EXPECT_GT(cpBodyGetMass(bad), 0);
    PhysicsBody::freeBody(bad);
}

TEST_F(ConstructGeometry, FillTrianglesShareTextsNotValues) {
    ConstructData* l = record("l_metal");
    VBORenderDataVertIndicesUColor* tri = l->triangles();
    ASSERT_TRUE(tri);
    // {110, 50} and {110.0, 60.0} are distinct texts; {100, 50} and {110, 80} are shared.
    EXPECT_EQ(tri->nVerts(), 6);
    EXPECT_EQ(tri->nIndices(), 9);
    EXPECT_FLOAT_EQ(tri->verts()[0].x, 0);
    EXPECT_FLOAT_EQ(tri->verts()[2].x, 10);
    EXPECT_FLOAT_EQ(tri->verts()[2].y, 30);
    const uint16_t expected[9] = {0, 1, 2, 0, 2, 3, 3, 4, 5};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tri->indices()[i], expected[i]) << i;
    expectColor(tri->color(), 0, 0, 0, 1, "metal is black");
    EXPECT_FALSE(tri->gradientMode());
}

TEST_F(ConstructGeometry, SoftOutlineSurroundsTheRingAtOneAndAHalfPoints) {
    VBORenderDataVertIndicesColors* soft = record("l_metal")->polygonSoftness();
    ASSERT_TRUE(soft);
    // Six edges, five convex corners and one concave.
    ASSERT_EQ(soft->nVerts(), 6 * 2 + 5 * 2);
    ASSERT_EQ(soft->nIndices(), 6 * 6 + 5 * 6);
    int onRing = 0;
    for (int i = 0; i < soft->nVerts(); ++i) {
        cpVect p = cpv(soft->verts()[i].x, soft->verts()[i].y);
        const ccColor4F& c = soft->colors()[i];
        EXPECT_EQ(c.r + c.g + c.b, 0.0f);
        if (c.a == 1.0f) {
            ++onRing;
            EXPECT_NEAR(distanceToRing(p, lRing), 0, 1e-4) << i;
        } else {
            EXPECT_EQ(c.a, 0.0f);
            EXPECT_NEAR(distanceToRing(p, lRing), 1.5, 1e-3) << i;
            EXPECT_FALSE(insideRing(p, lRing)) << i;
        }
    }
    EXPECT_EQ(onRing, 6);
    for (int i = 0; i < soft->nIndices(); ++i) EXPECT_LT(soft->indices()[i], soft->nVerts());
    // Every triangle joins the ring to the outside: no triangle is made of outer vertices alone
    // lying inside the ring.
    for (int t = 0; t < soft->nIndices(); t += 3) {
        cpVect centre = cpvzero;
        for (int k = 0; k < 3; ++k) {
            const ccVertex2F& v = soft->verts()[soft->indices()[t + k]];
            centre = cpvadd(centre, cpvmult(cpv(v.x, v.y), 1.0 / 3));
        }
        EXPECT_FALSE(insideRing(centre, lRing)) << t / 3;
    }
}

TEST_F(ConstructGeometry, ColoursByTypeAndDepth) {
    // z -5000 with saturation +10 and brightness +5 at hue 227: e = 0.5, saturation 0.475, value
    // 0.685; sector 3 with f = 0.78333: (p, q, v) = (0.359625, 0.430123, 0.685).
    ConstructData* deep = record("deep_fill");
    expectColor(deep->color(), 91 / 255.f, 109 / 255.f, 174 / 255.f, 1, "deep fill");
    // Without the offsets: saturation 0.375, value 0.635: (0.396875, 0.448469, 0.635).
    ConstructData* front = record("front_fill");
    expectColor(front->color(), 0, 0, 0, 1, "a fill at z 0 is black");
    expectColor(front->colorForForcedZ(-5000), 101 / 255.f, 114 / 255.f, 161 / 255.f, 1, "forced depth");
    expectColor(front->colorForForcedZ(3), 0, 0, 0, 1, "forced front");
    expectColor(record("spikes")->color(), 0.8f, 0.2f, 0.2f, 0.5f, "spikes");
    expectColor(record("water")->color(), 0.2f, 0.4f, 0.4f, 0.5f, "water");
    expectColor(record("other")->color(), 1, 0, 0, 0.4f, "any other");
    // A fill line just behind the plane: saturation 0.549965, value 0.420043: (48, 60, 107).
    expectColor(record("straight_line")->color(), 48 / 255.f, 60 / 255.f, 107 / 255.f, 1, "fill line");

    // The fill's triangles carry its colour and gradient; so does its soft outline.
    VBORenderDataVertIndicesUColor* tri = deep->triangles();
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->nVerts(), 4);
    EXPECT_TRUE(tri->color() == deep->color());
    EXPECT_TRUE(tri->gradientMode());
    expectColor(tri->gradientTopColor(), 1, 0.5f, 0, 1, "gradient top");
    expectColor(tri->gradientBottomColor(), 0, 0, 1, 1, "gradient bottom");
    EXPECT_FLOAT_EQ(tri->gradientStartOffset(), -20);
    EXPECT_FLOAT_EQ(tri->gradientHeight(), 300);
    ASSERT_TRUE(deep->polygonSoftness());
    EXPECT_TRUE(deep->polygonSoftness()->gradientMode());
    EXPECT_EQ(deep->polygonSoftness()->colors()[0].r, deep->color().r);
}

// A hill (a top line closed down to a flat bottom) comes with ear-clipped slivers fanning from its
// bottom corners across the whole shape; it is drawn as a body rectangle up to the lowest top
// point and one short column per top edge instead, covering exactly the same area.
TEST_F(ConstructGeometry, SkylineFillIsDrawnAsBodyAndColumns) {
    ConstructData* hill = record("hill_fill");
    ASSERT_NE(hill, nullptr);
    VBORenderDataVertIndicesUColor* tri = hill->triangles();
    ASSERT_NE(tri, nullptr);
    const cpVect pos = cpv(140, 80);
    std::vector<cpVect> ring;
    for (cpVect p : {cpv(100, 90), cpv(120, 110), cpv(140, 95), cpv(160, 120), cpv(180, 100), cpv(180, 50), cpv(100, 50)})
        ring.push_back(cpvsub(p, pos));
    const double floorY = 90 - pos.y;  // the lowest top point
    std::vector<std::array<cpVect, 3>> triangles;
    for (int i = 0; i + 2 < tri->nIndices(); i += 3) {
        std::array<cpVect, 3> t;
        for (int k = 0; k < 3; ++k) {
            const ccVertex2F v = tri->verts()[tri->indices()[i + k]];
            t[size_t(k)] = cpv(v.x, v.y);
        }
        triangles.push_back(t);
    }
    // The body and four columns.
    EXPECT_EQ(triangles.size(), 10u);
    for (const auto& t : triangles) {
        const double minX = std::min({t[0].x, t[1].x, t[2].x}), maxX = std::max({t[0].x, t[1].x, t[2].x});
        const double minY = std::min({t[0].y, t[1].y, t[2].y});
        if (minY < floorY - 1e-9) EXPECT_LE(std::max({t[0].y, t[1].y, t[2].y}), floorY + 1e-9) << "a body triangle";
        else EXPECT_LE(maxX - minX, 20 + 1e-9) << "a column triangle spans one top edge";
    }
    // The same area: every sample point is inside the outline exactly when it is in a triangle.
    auto inTriangle = [](cpVect p, const std::array<cpVect, 3>& t) {
        const double d1 = cpvcross(cpvsub(t[1], t[0]), cpvsub(p, t[0]));
        const double d2 = cpvcross(cpvsub(t[2], t[1]), cpvsub(p, t[1]));
        const double d3 = cpvcross(cpvsub(t[0], t[2]), cpvsub(p, t[2]));
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    for (double x = -45.25; x < 45; x += 1.5)
        for (double y = -35.25; y < 45; y += 1.5) {
            const cpVect p = cpv(x, y);
            int hits = 0;
            for (const auto& t : triangles) hits += inTriangle(p, t) ? 1 : 0;
            EXPECT_EQ(hits, insideRing(p, ring) ? 1 : 0) << x << ", " << y;
        }
    // A square fill keeps its own two triangles.
    EXPECT_EQ(record("deep_fill")->triangles()->nIndices(), 6);
}

TEST_F(ConstructGeometry, StraightFillLine) {
    ConstructData* line = record("straight_line");
    VBORenderDataVertIndicesUColor* band = line->triangles();
    ASSERT_TRUE(band);
    ASSERT_EQ(band->nVerts(), 6);
    ASSERT_EQ(band->nIndices(), 12);
    // Points relative to pos (10, 10): (0, 0), (10, 0), (20, 0); half width 2.
    const float xs[3] = {0, 10, 20};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(band->verts()[2 * k].x, xs[k]);
        EXPECT_FLOAT_EQ(band->verts()[2 * k].y, 2);
        EXPECT_FLOAT_EQ(band->verts()[2 * k + 1].y, -2);
    }
    const uint16_t quads[12] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(band->indices()[i], quads[i]);

    VBORenderDataVertIndicesColors* soft = line->polygonSoftness();
    ASSERT_TRUE(soft);
    ASSERT_EQ(soft->nVerts(), 12);  // both sides take the inner path at the straight joint
    ASSERT_EQ(soft->nIndices(), 24);
    // Left side first: outer at 2 + 1 (alpha 0), inner at 2 (alpha 0.8); then the right side.
    for (int i = 0; i < 12; ++i) {
        bool left = i < 6, outer = i % 2 == 0;
        EXPECT_FLOAT_EQ(soft->verts()[i].y, (left ? 1 : -1) * (outer ? 3 : 2)) << i;
        EXPECT_FLOAT_EQ(soft->colors()[i].a, outer ? 0.0f : 0.8f) << i;
        EXPECT_FLOAT_EQ(soft->verts()[i].x, xs[(i % 6) / 2]) << i;
    }
    for (int i = 0; i < 24; ++i) EXPECT_LT(soft->indices()[i], 12);
}

TEST_F(ConstructGeometry, BentFillLineGetsAFanOnTheOuterSide) {
    ConstructData* line = record("bent_line");
    ASSERT_TRUE(line->triangles());
    EXPECT_EQ(line->triangles()->nVerts(), 6);
    // The bisector vertex at the corner (10, 0): offsets along (1, 1)/sqrt2 turned, not lengthened.
    EXPECT_NEAR(line->triangles()->verts()[2].x, 10 - std::sqrt(2.0), 1e-5);
    EXPECT_NEAR(line->triangles()->verts()[2].y, std::sqrt(2.0), 1e-5);
    VBORenderDataVertIndicesColors* soft = line->polygonSoftness();
    ASSERT_TRUE(soft);
    // The most both sides write: 6m + 2 vertices and 18m - 6 indices for m = 2.
    EXPECT_EQ(soft->nVerts(), 14);
    EXPECT_EQ(soft->nIndices(), 30);
    for (int i = 0; i < soft->nIndices(); ++i) EXPECT_LT(soft->indices()[i], soft->nVerts());
    // The line turns left, so the normals turn counter-clockwise (c > 0): the left side writes the
    // fan around its joint J = corner + 2h (h the bisector normal), the right side one vertex.
    const double r2 = std::sqrt(2.0);
    EXPECT_NEAR(soft->verts()[2].x, 10 - r2, 1e-5);  // J + S * NA
    EXPECT_NEAR(soft->verts()[2].y, r2 + 1, 1e-5);
    EXPECT_NEAR(soft->verts()[5].x, 10 - r2, 1e-5);  // J
    EXPECT_NEAR(soft->verts()[5].y, r2, 1e-5);
    EXPECT_NEAR(soft->verts()[10].x, 10 + 1.5 * r2, 1e-5);  // right side: J + S * h
    EXPECT_NEAR(soft->verts()[10].y, -1.5 * r2, 1e-5);
    EXPECT_FLOAT_EQ(soft->colors()[10].a, 0);
    EXPECT_FLOAT_EQ(soft->colors()[11].a, 1);

    ConstructData* dot = record("dot_line");
    EXPECT_EQ(dot->triangles(), nullptr);
    EXPECT_EQ(dot->polygonSoftness(), nullptr);
}

}  // namespace
