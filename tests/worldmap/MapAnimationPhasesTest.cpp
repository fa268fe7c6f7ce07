// Which phase of the map's opening animation releases a stroke: decided by what the stroke paints,
// with level lines by the colour the level order gives them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "level/LevelOrder2.h"
#include "platform/PropertyList.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/brush/BrushFill.h"

namespace {

// A line-tagged stroke with the round brush and no points; only the given keys tell what it
// paints.
RefPtr<BrushFill> stroke(const std::vector<std::pair<const char*, const char*>>& keys) {
    PlistValue d = PlistValue::dict();
    d.set("brushFile", "brush_round");
    d.set("brushLinePoints", PlistValue::array());
    for (const auto& [k, v] : keys) d.set(k, v);
    return BrushFill::initWithSettings(d, "stroke", false, BRUSH_LINE_TAG);
}

}  // namespace

TEST(MapAnimationPhases, StrokesGoToThePhaseOfWhatTheyPaint) {
    // stateForBrush reads level lines through the order instance, so the test first checks that
    // this empty order is that instance.
    RefPtr<LevelOrder2> order = LevelOrder2::initWithLevelData({}, {}, {}, {});
    ASSERT_EQ(LevelOrder2::instance(), order.get());
    // Colours 0, 1 and 2 map to the bronze, branch and gold phases; colour 3 has none.
    const std::pair<const char*, int> colours[] = {{"line_bronze", 0}, {"line_branch", 1}, {"line_gold", 2}, {"line_odd", 3}};
    for (const auto& [id, colour] : colours) {
        RefPtr<LineData> line = LineData::initWithID(id);
        line->lineColor = colour;
        order->linesByID[id] = line;
    }
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::optional<int> phase;
    };
    // The cases show a lock winning over a line, and a line winning over a node. A line the order
    // does not know falls back to phase 7, the level-node phase.
    const Case cases[] = {
        {"area painting", {{"brushActivateOnUnlock", "F"}}, 5},
        {"lock eraser", {{"brushLock", "lock_a"}, {"brushLockEraserMode", "true"}}, 2},
        {"lock drawing", {{"brushLock", "lock_a"}}, 15},
        {"lock line (a lock wins over its line)", {{"brushLock", "lock_a"}, {"brushLevelLine", "line_gold"}}, 15},
        {"bronze line", {{"brushLevelLine", "line_bronze"}}, 7},
        {"branch line", {{"brushLevelLine", "line_branch"}}, 9},
        {"gold line", {{"brushLevelLine", "line_gold"}}, 12},
        {"line of another colour", {{"brushLevelLine", "line_odd"}}, std::nullopt},
        {"line the order does not know", {{"brushLevelLine", "line_missing"}}, 7},
        {"branch line with its node (the line decides)", {{"brushLevelNode", "n"}, {"brushLevelLine", "line_branch"}}, 9},
        {"level node", {{"brushLevelNode", "n"}}, 7},
        {"detail drawing", {{"brushDrawing", "d"}}, 13},
    };
    for (const Case& c : cases) EXPECT_EQ(MapAnimationOrganizer::stateForBrush(stroke(c.keys).get()), c.phase) << c.what;
    // A null brush gets no phase.
    EXPECT_EQ(MapAnimationOrganizer::stateForBrush(nullptr), std::nullopt);
}
