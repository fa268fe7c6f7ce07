// Render data kinds, geometry wrappers and outline data: the pure CPU parts (no GL context).
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include "VectorPoints.h"
#include "core/VectorWrapper.h"
#include "physics/PhysicsShape.h"
#include "render/OutlineRenderData.h"
#include "render/SimpleRenderData.h"
#include "render/VBORenderData.h"

using rendertest::points;

namespace {

// Compares colours with their == operator, giving the tests one named helper for colour checks.
bool sameColor(const ccColor4F& a, const ccColor4F& b) { return a == b; }

// A body with a few shapes for the outline helpers, freed at the end of each test.
class ShapeRenderDataTest : public ::testing::Test {
protected:
    // Each test gets a fresh body with mass 1 and moment 1.
    void SetUp() override { body_ = cpBodyNew(1, 1); }
    void TearDown() override {
        // Every shape is freed before the body it is attached to.
        for (cpShape* s : shapes_) cpShapeFree(s);
        cpBodyFree(body_);
    }
    // Records a shape for freeing in TearDown and returns it, so it can wrap a creation call
    // inline.
    cpShape* keep(cpShape* s) {
        shapes_.push_back(s);
        return s;
    }
    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapes_;
};

}  // namespace

TEST(SimpleRenderData, FactoriesFillVerticesAndColours) {
    const ccColor4F red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
    // The count factory makes 3 vertices at the origin, each with the given colour.
    auto rd = SimpleRenderData::simpleRenderDataWithNPoints(3, red);
    ASSERT_EQ(rd->nVerts(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rd->verts()[i].x, 0);
        EXPECT_EQ(rd->verts()[i].y, 0);
        EXPECT_TRUE(sameColor(rd->colors()[i], red));
    }
    // setColor overwrites every vertex colour.
    rd->setColor(blue);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sameColor(rd->colors()[i], blue));

    // An empty one stays empty, and colouring it changes nothing; a negative count is empty too.
    auto empty = SimpleRenderData::simpleRenderDataWithNPoints(0, red);
    EXPECT_EQ(empty->nVerts(), 0);
    empty->setColor(blue);
    EXPECT_EQ(empty->vertexCapacity(), 0u);
    // A negative count gives an empty object rather than a failure.
    EXPECT_EQ(SimpleRenderData::simpleRenderDataWithNPoints(-4, red)->nVerts(), 0);

    auto fromPoints = SimpleRenderData::simpleRenderDataWithPoints(points({{1, 2}, {3, 4}}), red);
    ASSERT_EQ(fromPoints->nVerts(), 2);
    EXPECT_EQ(fromPoints->verts()[1].x, 3);
    EXPECT_EQ(fromPoints->verts()[1].y, 4);
    // The description prints each vertex, then each colour, with six decimal places and a trailing
    // ", " after every entry.
    EXPECT_EQ(fromPoints->description(),
              "SRD: 2 verts: {(1.000000, 2.000000), (3.000000, 4.000000), }\n Colors: {(1.000000, 0.000000, 0.000000, "
              "1.000000), (1.000000, 0.000000, 0.000000, 1.000000), }");

    // The variants carry coordinate arrays of the same length for the caller to write.
    auto tc = SimpleRenderDataWithTexCoords::simpleRenderDataWithNPoints(4, red);
    EXPECT_EQ(tc->nVerts(), 4);
    // The texture-coordinate variant starts with texture name 0.
    EXPECT_EQ(tc->texture(), 0u);
    tc->texCoords()[3] = {0.5f, 0.25f};
    EXPECT_EQ(tc->texCoords()[3].v, 0.25f);
    auto two = SimpleRenderDataWith2TexCoords::simpleRenderDataWithNPoints(2, red);
    two->texCoords2()[1] = {1, 1};
    EXPECT_EQ(two->nVerts(), 2);
    auto idx = SimpleRenderDataWithIndices::simpleRenderDataWithNPoints(4, red, 6);
    // The indexed variant reserves 4 vertices and 6 indices but sets its vertex count to 0, so the
    // caller must fill it in.
    EXPECT_EQ(idx->nVerts(), 0);  // the caller sets it
    EXPECT_EQ(idx->nIndices(), 6);
    EXPECT_EQ(idx->vertexCapacity(), 4u);
    auto anim = SimpleRenderDataWithTextureAndAnim::renderDataWithNPoints(5, red);
    EXPECT_EQ(anim->nVerts(), 5);
    // The animation arrays start out zeroed.
    EXPECT_EQ(anim->appearDelays()[4], 0);
    EXPECT_EQ(anim->animTimes()[4], 0);
}

TEST(SimpleRenderData, ShapeOutlines) {
    cpBody* body = cpBodyNew(1, 1);
    cpShape* box = PhysicsShape::newBox(body, 4, 2);
    cpShape* circle = PhysicsShape::newCircle(body, 10, cpv(5, 5));
    const ccColor4F c{0, 1, 0, 1};

    auto boxRd = SimpleRenderData::simpleRenderDataWithShape(box, c);
    // The 4 box corners come out as 5 points, because the last repeats the first to close the
    // outline.
    ASSERT_EQ(boxRd->nVerts(), 5);
    EXPECT_EQ(boxRd->verts()[4].x, boxRd->verts()[0].x);
    EXPECT_EQ(boxRd->verts()[4].y, boxRd->verts()[0].y);

    // The circle's own offset is not applied: the points go round the body's origin.
    auto circleRd = SimpleRenderData::simpleRenderDataWithShape(circle, c);
    // The circle gives 16 points over a full turn in steps of 2π/15, so point 0 and point 15 both
    // lie at angle 0, which is (10, 0) for radius 10.
    ASSERT_EQ(circleRd->nVerts(), 16);
    EXPECT_FLOAT_EQ(circleRd->verts()[0].x, 10);
    EXPECT_FLOAT_EQ(circleRd->verts()[0].y, 0);
    EXPECT_FLOAT_EQ(circleRd->verts()[15].x, 10);
    EXPECT_FLOAT_EQ(circleRd->verts()[15].y, 0);
    // Point 5 lies at angle 5·2π/15 = 2π/3, so x = 10·cos(2π/3) = -5.
    EXPECT_NEAR(circleRd->verts()[5].x, 10 * std::cos(5 * 2 * M_PI / 15), 1e-5);
    // A null shape gives a null result.
    EXPECT_EQ(SimpleRenderData::simpleRenderDataWithShape(nullptr, c), nullptr);

    cpShapeFree(box);
    cpShapeFree(circle);
    cpBodyFree(body);
}

TEST(GeometryWrappers, ColoursAreStoredAndChangeableInPlace) {
    const ccTriangle2F tri{{0, 0}, {1, 0}, {0, 1}};
    const ccColor4F c{0.1f, 0.2f, 0.3f, 0.4f}, d{1, 1, 1, 1};
    // Given one colour, the wrapper stores it for all three corners.
    auto one = TriangleWrapperWithColor::wrap(tri, c);
    EXPECT_TRUE(sameColor(one->color(), c));
    EXPECT_TRUE(sameColor(one->color2(), c));
    EXPECT_TRUE(sameColor(one->color3(), c));
    *one->color2P() = d;
    EXPECT_TRUE(sameColor(one->color2(), d));
    EXPECT_TRUE(sameColor(one->color(), c));
    auto three = TriangleWrapperWithColor::wrap(tri, c, d, c);
    EXPECT_TRUE(sameColor(three->color2(), d));
    EXPECT_EQ(three->triangle().p3.y, 1);
    auto v = VertexWrapperWithColor::wrap({2, 3}, c);
    EXPECT_EQ(v->vert().x, 2);
    EXPECT_TRUE(sameColor(v->color(), c));
}

TEST(IndexedRenderData, BuiltFromPointsAndNumbers) {
    const ccColor4F c{1, 0, 0, 1};
    // The indices are passed as plain numbers and converted to 16-bit values.
    auto rd = VBORenderDataVertIndicesUColor::renderDataWithPoints(points({{0, 0}, {1, 0}, {0, 1}}), {0, 1, 2}, c);
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->nVerts(), 3);
    EXPECT_EQ(rd->nIndices(), 3);
    EXPECT_EQ(rd->indices()[2], 2);
    // The VAO and VBO names stay 0.
    EXPECT_EQ(rd->VAOname(), 0u);  // the indexed kinds make no GL objects
    EXPECT_EQ(rd->VBO(), 0u);
    EXPECT_EQ(rd->verts()[1].x, 1);
    EXPECT_TRUE(sameColor(rd->color(), c));

    // The per-vertex kind has no single colour.
    auto colored = makeRef<VBORenderDataVertIndicesColors>();
    ASSERT_TRUE(colored->initWithVerts({{0, 0}, {1, 0}, {0, 1}}, 3, {c, c, c}, {0, 1, 2}, 3));
    // The per-vertex-colour kind reports all zeros as its single colour.
    EXPECT_TRUE(sameColor(colored->color(), ccColor4F{0, 0, 0, 0}));
    EXPECT_TRUE(sameColor(colored->colors()[2], c));
}

TEST(IndexedRenderData, GeometryThatSixteenBitIndicesCannotAddressIsRefused) {
    const ccColor4F c{1, 1, 1, 1};
    // The largest set that fits is accepted whole...
    std::vector<ccVertex2F> verts(65535);
    std::vector<uint16_t> indices = {0, 1, 65534};
    auto ok = makeRef<VBORenderDataVertIndicesUColor>();
    // With 65535 vertices the highest index is 65534, which still fits in 16 bits.
    ASSERT_TRUE(ok->initWithVerts(verts, indices, 65535, 3, c));
    EXPECT_EQ(ok->nVerts(), 65535);
    EXPECT_EQ(ok->indices()[2], 65534);

    // ...one more vertex is refused instead of being cut down to 16 bits.
    struct Case {
        const char* what;
        size_t nVertsGiven;
        std::vector<uint16_t> indices;
        int nVerts, nIndices;
    };
    const Case cases[] = {
        {"65536 vertices", 65536, {0, 1, 2}, 65536, 3},
        {"index past the vertices", 3, {0, 1, 3}, 3, 3},
        {"vertex count past the array", 3, {0, 1, 2}, 4, 3},
        {"index count past the array", 3, {0, 1, 2}, 3, 4},
        {"negative count", 3, {0, 1, 2}, -1, 3},
    };
    for (const Case& k : cases) {
        auto rd = makeRef<VBORenderDataVertIndicesUColor>();
        // Every refused case leaves both counts at zero, as the next two checks show.
        EXPECT_FALSE(rd->initWithVerts(std::vector<ccVertex2F>(k.nVertsGiven), k.indices, k.nVerts, k.nIndices, c))
            << k.what;
        EXPECT_EQ(rd->nVerts(), 0) << k.what;
        EXPECT_EQ(rd->nIndices(), 0) << k.what;
    }

    VectorWrapper::preInitMemory();
    std::vector<RefPtr<VectorWrapper>> many(65536);
    for (auto& p : many) p = VectorWrapper::wrap(cpvzero);
    // With 65536 points the factory returns null; after pop_back leaves 65535, the index 65534 is
    // accepted.
    EXPECT_EQ(VBORenderDataVertIndicesUColor::renderDataWithPoints(many, {0, 1, 2}, c), nullptr);
    many.pop_back();
    EXPECT_NE(VBORenderDataVertIndicesUColor::renderDataWithPoints(many, {0, 1, 65534}, c), nullptr);

    // Numbers that are not indices of the points.
    for (double bad : {-1.0, 3.0, 1.5, std::nan(""), 1e300})
        EXPECT_EQ(VBORenderDataVertIndicesUColor::renderDataWithPoints(points({{0, 0}, {1, 0}, {0, 1}}), {0, 1, bad}, c),
                  nullptr)
            << bad;
}

TEST(IndexedRenderData, GradientSettingsAreData) {
    auto rd = makeRef<VBORenderDataVertIndicesUColor>();
    rd->setGradientMode(true);
    rd->setGradientTopColor({1, 1, 1, 1});
    rd->setGradientBottomColor({0, 0, 0, 1});
    rd->setGradientStartOffset(100);
    rd->setGradientHeight(300);
    // The gradient fields are stored and read back unchanged.
    EXPECT_TRUE(rd->gradientMode());
    EXPECT_EQ(rd->gradientTopColor().r, 1);
    EXPECT_EQ(rd->gradientStartOffset(), 100);
    EXPECT_EQ(rd->gradientHeight(), 300);
}

TEST(OutlineRenderData, EdgesRelativeToTheConstructColouredByType) {
    const std::vector<OutlineEdge> edges = {
        {cpv(100, 50), cpv(110, 50), 25}, {cpv(110, 50), cpv(110, 60), 38}, {cpv(110, 60), cpv(100, 50), 7}};
    // Each edge adds 2 vertices with the origin subtracted, so (100, 50) becomes (0, 0) and (110,
    // 50) becomes (10, 0).
    auto rd = OutlineRenderData::renderDataForEdges(edges, ccColor4F{0, 0, 0, 1}, cpv(100, 50));
    ASSERT_EQ(rd->nVerts(), 6);
    EXPECT_EQ(rd->verts()[0].x, 0);
    EXPECT_EQ(rd->verts()[0].y, 0);
    EXPECT_EQ(rd->verts()[1].x, 10);
    EXPECT_EQ(rd->verts()[1].y, 0);

    struct Case {
        unsigned type;
        ccColor4F color;
    };
    const Case cases[] = {{25, {0.3f, 0.3f, 0.3f, 1}}, {38, {0.8f, 0.2f, 0.2f, 1}}, {79, {0.8f, 0.1f, 0.4f, 1}},
                          {48, {0.3f, 0.7f, 0.7f, 1}}};
    // Each edge type maps to a fixed colour, so type 38 gives (0.8, 0.2, 0.2, 1).
    for (const Case& c : cases) EXPECT_TRUE(sameColor(OutlineRenderData::colorForEdge({cpvzero, cpvzero, c.type}), c.color)) << c.type;
    // The passed colour does not enter the result.
    EXPECT_TRUE(sameColor(rd->colors()[2], ccColor4F{0.8f, 0.2f, 0.2f, 1}));
    EXPECT_TRUE(sameColor(rd->colors()[3], ccColor4F{0.8f, 0.2f, 0.2f, 1}));
    // setColor afterwards overrides the per-type colours on every vertex.
    rd->setColor({1, 1, 1, 1});
    EXPECT_TRUE(sameColor(rd->colors()[5], ccColor4F{1, 1, 1, 1}));
}

TEST_F(ShapeRenderDataTest, ShapeRenderDataIsTheClosedPolygonOutline) {
    cpShape* box = keep(PhysicsShape::newBox(body_, 4, 2));
    auto rd = ShapeRenderData::renderDataForShape(box, {1, 0, 0, 1});
    ASSERT_TRUE(rd);
    EXPECT_EQ(rd->nVerts(), 4);
    // The 4 corners become 8 line vertices, 2 per side.
    EXPECT_EQ(rd->nLineVerts(), 8);
    for (int i = 0; i < 3; ++i) {
        // Pair i runs from corner i to corner i + 1.
        EXPECT_EQ(rd->verts()[2 * i + 1].x, rd->verts()[2 * i + 2].x);
        EXPECT_EQ(rd->verts()[2 * i + 1].y, rd->verts()[2 * i + 2].y);
    }
    // The last pair closes the loop.
    EXPECT_EQ(rd->verts()[7].x, rd->verts()[0].x);
    EXPECT_EQ(rd->verts()[7].y, rd->verts()[0].y);
    EXPECT_EQ(rd->shape(), box);

    // Another polygon with the same count updates in place; one with a different count is refused.
    const cpVect tri[] = {{0, 0}, {4, 0}, {0, 4}};
    cpShape* triangle = keep(PhysicsShape::newPolygon(body_, tri, 3, cpvzero));
    // The triangle's 3 corners do not match the box's 4, so the update is refused: the shape stays
    // the box and the count stays 8.
    rd->updateToShape(triangle, {0, 1, 0, 1});
    EXPECT_EQ(rd->shape(), box);
    EXPECT_EQ(rd->nLineVerts(), 8);
    // A circle is not a polygon, so no outline is made and the result is null.
    EXPECT_EQ(ShapeRenderData::renderDataForShape(keep(PhysicsShape::newCircle(body_, 3, cpvzero)), {1, 1, 1, 1}), nullptr);
}
