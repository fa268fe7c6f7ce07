// Path lengths at their edges: several rest-of-path entries in an accelerating path's sections, and
// a polyline asked for a point at an exact multiple of its length.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "physics/AcceleratingMovePath.h"
#include "physics/SimplePath.h"

namespace {

using Lengths = std::vector<AcceleratingMovePath::SectionLength>;
constexpr std::nullopt_t x = std::nullopt;

TEST(AcceleratingPathRestEntries, OnlyTheLastTakesTheRestTheOthersAreZero) {
    struct Section {
        float start, end, startSpeed, endSpeed;
    };
    struct Row {
        const char* name;
        Lengths lengths;
        std::vector<float> changes;
        std::vector<Section> sections;
    };
    // A path of length 300 at base speed 40.
    const Row rows[] = {
        {"rest first and last", {x, 100.0f, x}, {1, 1, -1}, {{0, 0, 0, 40}, {0, 100, 40, 80}, {100, 300, 80, 40}}},
        {"nothing but rest entries", {x, x, x}, {0.5f, 0.5f, -0.25f}, {{0, 0, 0, 20}, {0, 0, 20, 40}, {0, 300, 40, 30}}},
        {"rest between numbers", {50.0f, x, 50.0f, x}, {1, 0, 1, -1}, {{0, 50, 0, 40}, {50, 50, 40, 40}, {50, 100, 40, 80}, {100, 300, 80, 40}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto path = AcceleratingMovePath::initWithPoints(MovePath::wrapPoints({cpv(0, 0), cpv(300, 0)}), 40, false, r.changes,
                                                         r.lengths, "p");
        ASSERT_EQ(path->sections().size(), r.sections.size());
        for (size_t i = 0; i < r.sections.size(); ++i) {
            SCOPED_TRACE(i);
            const PathAccelerationSection& s = path->sections()[i];
            EXPECT_EQ(s.startDistance, r.sections[i].start);
            EXPECT_EQ(s.endDistance, r.sections[i].end);
            EXPECT_EQ(s.startSpeed, r.sections[i].startSpeed);
            EXPECT_EQ(s.endSpeed, r.sections[i].endSpeed);
        }
        // The path runs to its end with a finite speed of at least 1 through the empty sections.
        for (int i = 0; i < 2000 && path->currentPos().x < 300; ++i) {
            path->nextPos(0.05f);
            ASSERT_TRUE(std::isfinite(path->speed()));
            ASSERT_GE(path->speed(), 1);
        }
        EXPECT_NEAR(path->currentPos().x, 300, 1e-3);
    }
}

TEST(SimplePathWrap, ExactMultiplesOfTheLengthAnswerTheEndOfTheLastSegment) {
    const cpVect points[] = {cpv(0, 0), cpv(100, 0), cpv(100, 50)};
    auto path = SimplePath::initWithPoints(points, 3);
    ASSERT_EQ(path->length(), 150);
    struct Row {
        float d;
        cpVect pos, rot;
    };
    const Row rows[] = {
        {150, cpv(100, 50), cpv(0, 1)},
        {300, cpv(100, 50), cpv(0, 1)},
        {450, cpv(100, 50), cpv(0, 1)},
        {1500, cpv(100, 50), cpv(0, 1)},
        // Just past a multiple, the distance has started over from the first point.
        {300.5f, cpv(0.5, 0), cpv(1, 0)},
        {250, cpv(100, 0), cpv(1, 0)},  // a boundary after one wrap is still the earlier segment's end
        {0, cpv(0, 0), cpv(1, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        PosAndRot p = path->pointWithDistance(r.d);
        EXPECT_NEAR(p.pos().x, r.pos.x, 1e-4);
        EXPECT_NEAR(p.pos().y, r.pos.y, 1e-4);
        EXPECT_NEAR(p.rot().x, r.rot.x, 1e-6);
        EXPECT_NEAR(p.rot().y, r.rot.y, 1e-6);
    }
    // A polyline ending in a repeated point: the last segment with a direction ends there.
    const cpVect repeatedEnd[] = {cpv(0, 0), cpv(0, 40), cpv(0, 40)};
    auto r = SimplePath::initWithPoints(repeatedEnd, 3);
    PosAndRot end = r->pointWithDistance(80);
    EXPECT_NEAR(end.pos().y, 40, 1e-4);
    EXPECT_NEAR(end.rot().y, 1, 1e-6);
}

}  // namespace
