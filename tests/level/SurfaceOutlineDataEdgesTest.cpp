/*
 * Tests how SurfaceOutlineData turns a record of outline points into a closed ring of Edge objects
 * for a construct. Records come from plist text through recordOf and pointArray, or straight from
 * points through initWithPoint. createEdgesForConstruct then gives edges linked next and previous
 * around the loop, each with start and end offsets along the loop, a normal, a type and a
 * generated or recorded name. The cases cover points taken relative to a moved and turned body,
 * edges shorter than 0.0001 being dropped, empty or non-finite input, and the older format with
 * one dict per edge.
 */
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "level/Edge.h"
#include "level/SurfaceOutlineData.h"
#include "physics/SimpleConstruct.h"
#include "level/LevelTestSupport.h"

namespace {

// Compares each axis with a default tolerance of 1e-4 and labels which axis failed.
void expectNear(cpVect a, cpVect b, double eps = 1e-4) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
}

// Parses the dict body as a whole plist document. Every call in these tests passes null as
// initWithData's second argument.
RefPtr<SurfaceOutlineData> recordOf(const std::string& dictBody) {
    return SurfaceOutlineData::initWithData(parsePlist(plistDoc("<dict>" + dictBody + "</dict>")), nullptr);
}

// Builds the newer "edges" array with one "{x, y}" string per point, in loop order.
std::string pointArray(const std::vector<std::string>& points) {
    std::string s = "<key>edges</key><array>";
    for (const auto& p : points) s += "<string>" + p + "</string>";
    return s + "</array>";
}

// Requires the name to start with "generated_edge_id_" and returns the number after it, so
// "generated_edge_id_41" gives 41. std::stol throws if no digits follow.
long nameNumber(const std::string& name) {
    const std::string prefix = "generated_edge_id_";
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    return std::stol(name.substr(prefix.size()));
}

TEST(SurfaceOutlineDataEdges, TriangleLoopWithNormalsOffsetsAndNames) {
    auto record = recordOf("<key>id</key><string>tri</string><key>edgeType</key><string>METAL_AREA_TAG</string>" +
                           pointArray({"{0, 0}", "{10, 0}", "{10, 10}"}));
    auto construct = makeRef<SimpleConstruct>(72, 1.0f);
    auto edges = record->createEdgesForConstruct(construct.get());
    ASSERT_EQ(edges.size(), 3u);
    // d is 1 / sqrt(2). The closing edge runs from (10, 10) to (0, 0) with length sqrt(200), about
    // 14.142136, so the loop is 10 + 10 + 14.142136 = 34.142136. Each normal is the edge's
    // direction turned a quarter to the left: (1, 0) gives (0, 1), and (-d, -d) gives (d, -d).
    const double d = 0.70710678;
    struct Expect {
        cpVect a, b, normal;
        float start, end;
    } expected[] = {
        {cpv(0, 0), cpv(10, 0), cpv(0, 1), 0, 10},
        {cpv(10, 0), cpv(10, 10), cpv(-1, 0), 10, 20},
        {cpv(10, 10), cpv(0, 0), cpv(d, -d), 20, 34.142136f},
    };
    // The offsets add up the lengths of the edges before each one. The links form a ring, so the
    // last edge's next is the first and the first edge's previous, (i + 2) % 3, is the last.
    for (size_t i = 0; i < 3; ++i) {
        expectNear(edges[i]->localSP(), expected[i].a);
        expectNear(edges[i]->localEP(), expected[i].b);
        expectNear(edges[i]->relativeNormal(), expected[i].normal);
        EXPECT_NEAR(edges[i]->startOffset(), expected[i].start, 1e-4);
        EXPECT_NEAR(edges[i]->endOffset(), expected[i].end, 1e-4);
        EXPECT_NEAR(edges[i]->loopLength(), 34.142136f, 1e-4);
        EXPECT_EQ(edges[i]->nextEdge(), edges[(i + 1) % 3].get());
        EXPECT_EQ(edges[i]->previousEdge(), edges[(i + 2) % 3].get());
        EXPECT_EQ(edges[i]->construct(), construct.get());
        // METAL_AREA_TAG comes out as type 25.
        EXPECT_EQ(edges[i]->type(), 25u);
    }
    // Names count up over the run; a second construct gets new edges with new names.
    long first = nameNumber(edges[0]->uniqueName());
    // Names come from a counter that carries across calls, so the test reads the first number
    // instead of assuming a fixed one.
    EXPECT_EQ(nameNumber(edges[2]->uniqueName()), first + 2);
    auto again = record->createEdgesForConstruct(construct.get());
    ASSERT_EQ(again.size(), 3u);
    EXPECT_NE(again[0].get(), edges[0].get());
    EXPECT_EQ(nameNumber(again[0]->uniqueName()), first + 3);
}

TEST(SurfaceOutlineDataEdges, PointsAreMadeRelativeToTheConstructNotTurned) {
    auto record = recordOf("<key>edgeType</key><string>METAL_AREA_TAG</string>" +
                           pointArray({"{0, 0}", "{10, 0}", "{10, 10}"}));
    auto construct = makeRef<SimpleConstruct>(72, 1.0f);
    // The body sits at (5, 5) and is turned 1 radian. The expected points only subtract the
    // position, so (10, 0) becomes (5, -5) and the turn is ignored.
    cpBodySetPosition(construct->body(), cpv(5, 5));
    cpBodySetAngle(construct->body(), 1.0);
    auto edges = record->createEdgesForConstruct(construct.get());
    ASSERT_EQ(edges.size(), 3u);
    expectNear(edges[0]->localSP(), cpv(-5, -5));
    expectNear(edges[1]->localSP(), cpv(5, -5));
    expectNear(edges[2]->localSP(), cpv(5, 5));
}

TEST(SurfaceOutlineDataEdges, DegenerateEdgesAreDroppedAndTheLoopCloses) {
    struct Case {
        std::vector<std::string> points;
        // Counts the edges left after zero-length ones are dropped, the closing edge included. For
        // {0,0} {10,0} {0,0}, the closing edge from (0, 0) to (0, 0) goes and two edges remain.
        size_t edges;
    } cases[] = {
        {{"{0, 0}", "{10, 0}", "{10, 10}", "{10, 10}", "{0, 10}"}, 4},  // a repeated point
        {{"{0, 0}", "{10, 0}", "{10, 0.00005}", "{0, 10}"}, 3},         // closer than 0.0001
        {{"{0, 0}", "{0, 0}", "{10, 0}"}, 2},                           // two points: there and back
        {{"{0, 0}", "{10, 0}", "{0, 0}"}, 2},                           // closing edge degenerate
    };
    // Whatever is dropped, the kept edges must still form a ring. The first offset must be 0, the
    // last end offset must equal the loop length, and every direction must be longer than 0.0001.
    for (const Case& c : cases) {
        auto edges = recordOf("<key>edgeType</key><string>METAL_AREA_TAG</string>" + pointArray(c.points))
                         ->createEdgesForConstruct(nullptr);
        ASSERT_EQ(edges.size(), c.edges) << c.points.size();
        for (size_t i = 0; i < edges.size(); ++i) {
            EXPECT_EQ(edges[i]->nextEdge(), edges[(i + 1) % edges.size()].get());
            EXPECT_EQ(edges[i]->nextEdge()->previousEdge(), edges[i].get());
            EXPECT_GT(cpvlength(edges[i]->localDir()), 0.0001);
        }
        EXPECT_FLOAT_EQ(edges[0]->startOffset(), 0.0f);
        EXPECT_FLOAT_EQ(edges.back()->endOffset(), edges[0]->loopLength());
    }
    // With only two points the loop goes there and back along one line, so the two normals are
    // opposite.
    auto twoPoints = recordOf("<key>edgeType</key><string>METAL_AREA_TAG</string>" + pointArray({"{0, 0}", "{10, 0}"}))
                         ->createEdgesForConstruct(nullptr);
    ASSERT_EQ(twoPoints.size(), 2u);
    expectNear(twoPoints[0]->relativeNormal(), cpvneg(twoPoints[1]->relativeNormal()));
}

TEST(SurfaceOutlineDataEdges, CoincidingOrMissingPointsGiveNoEdges) {
    {
        StderrCapture log;
        // All three points lie within 0.0001 of (3, 3), since 3.00001 - 3 = 0.00001. No edge
        // survives, and the message on stderr names the record id "dot".
        auto edges = recordOf("<key>id</key><string>dot</string><key>edgeType</key><string>METAL_AREA_TAG</string>" +
                              pointArray({"{3, 3}", "{3, 3}", "{3.00001, 3}"}))
                         ->createEdgesForConstruct(nullptr);
        EXPECT_TRUE(edges.empty());
        EXPECT_NE(log.text().find("dot"), std::string::npos);
    }
    // A record without an edges key and an empty point list both give no edges.
    EXPECT_TRUE(recordOf("<key>edgeType</key><string>METAL_AREA_TAG</string>")->createEdgesForConstruct(nullptr).empty());
    EXPECT_TRUE(SurfaceOutlineData::initWithPoint({}, 105, nullptr)->createEdgesForConstruct(nullptr).empty());
    {
        StderrCapture log;
        // Every edge touching the NaN point is discarded. The one finite edge left links to itself
        // as its own next.
        auto edges = SurfaceOutlineData::initWithPoint({cpv(0, 0), cpv(NAN, 1), cpv(5, 5)}, 105, nullptr)
                         ->createEdgesForConstruct(nullptr);
        ASSERT_EQ(edges.size(), 1u);  // only (5,5) -> (0,0) is finite; it closes on itself
        EXPECT_EQ(edges[0]->nextEdge(), edges[0].get());
        EXPECT_NE(log.text().find("finite"), std::string::npos);
    }
}

// In the older format each edge is a dict with v1, v2, id and type, and its id becomes the edge's
// name. The "flat" edge from (10, 0) to (10, 0) is dropped. No closing edge is added, so the loop
// length is the sum of the two kept edges: 10 + sqrt(200).
TEST(SurfaceOutlineDataEdges, OlderFormatKeepsEdgeNamesAndTypes) {
    auto record = recordOf(
        "<key>id</key><string>old</string><key>edges</key><array>"
        "<dict><key>v1</key><string>{0, 0}</string><key>v2</key><string>{10, 0}</string><key>id</key><string>e1</string>"
        "<key>type</key><string>METAL_AREA_TAG</string><key>previous_edge_id</key><string>e3</string></dict>"
        "<dict><key>v1</key><string>{10, 0}</string><key>v2</key><string>{10, 0}</string><key>id</key><string>flat</string>"
        "<key>type</key><string>METAL_AREA_TAG</string></dict>"
        "<dict><key>v1</key><string>{10, 0}</string><key>v2</key><string>{0, 10}</string><key>id</key><string>e2</string>"
        "<key>type</key><string>SPIKE_TAG</string></dict>"
        "</array>");
    // The rest of the test relies on the dict-shaped entries flagging the record as
    // deprecatedFormat.
    ASSERT_TRUE(record->deprecatedFormat());
    auto construct = makeRef<SimpleConstruct>(72, 1.0f);
    cpBodySetPosition(construct->body(), cpv(1, 1));
    auto edges = record->createEdgesForConstruct(construct.get());
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0]->uniqueName(), "e1");
    EXPECT_EQ(edges[1]->uniqueName(), "e2");
    EXPECT_EQ(edges[0]->type(), 25u);
    // Types are read per edge, so SPIKE_TAG gives 38 where the first edge's METAL_AREA_TAG gives
    // 25.
    EXPECT_EQ(edges[1]->type(), 38u);
    // The body at (1, 1) moves the start of e1 from (0, 0) to (-1, -1) in local coordinates.
    expectNear(edges[0]->localSP(), cpv(-1, -1));
    EXPECT_EQ(edges[1]->nextEdge(), edges[0].get());
    EXPECT_FLOAT_EQ(edges[1]->startOffset(), 10.0f);
    EXPECT_NEAR(edges[0]->loopLength(), 10 + std::sqrt(200.0), 1e-4);
}

}  // namespace
