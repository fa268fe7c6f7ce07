// Brush strokes and brush layers without drawing: what a stroke reads from its record, where and
// how it stamps, that it stamps the same picture every time, its start and end, its sounds, and the
// layer's quad buffers and change boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/EventSystem.h"
#include "core/RandomHelper.h"
#include "level/LevelOrder2.h"
#include "worldmap/MapOpeningPath.h"
#include "worldmap/MapVisibilityState.h"
#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/BrushTestSupport.h"

using namespace brushtest;

namespace {

// One sixtieth of a second, the step every layer tick in these tests takes.
constexpr float kTick = 1.0f / 60.0f;

// Every event fired: name and text payload.
class EventLog : public EventListener {
public:
    // Joining the name and the text payload lets a test compare the order of events and their
    // payloads in a single vector.
    void notifyEvent(const std::string& name, Ref*, const EventPayload& e) override { events.push_back(name + ":" + e.text()); }
    std::vector<std::string> events;
};

// Each test gets a fresh event system with the log listening to every event. TearDown removes the
// system before the log member is destroyed.
class BrushStroke : public testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        EventSystem::instance()->addListenerForAllEvents(&log);
    }
    void TearDown() override { EventSystem::teardown(); }

    // A layer of the strokes' own index holding them under their files.
    static RefPtr<BrushLayer> layerOf(std::vector<RefPtr<BrushFill>> strokes, int layerNdx) {
        // Strokes are grouped by their brush file. The layer then applies its own index filter, so
        // a stroke of another layer index is dropped (see ReadsItsRecord).
        BrushLayer::BrushesByFile byFile;
        for (auto& s : strokes) byFile[s->brushFile()].push_back(s);
        return BrushLayer::initWithBrushesByFile(byFile, layerNdx);
    }
    // Ticks the layer until it reports finished (at most `maxTicks`), copying every tick's quads out.
    static std::vector<float> paintAll(BrushLayer* layer, int maxTicks = 600) {
        std::vector<float> out;
        for (int i = 0; i < maxTicks; ++i) {
            const bool done = layer->tick(kTick);
            for (const auto& [file, n] : layer->brushCountByFile()) {
                SimpleRenderDataWithTexCoords* rd = layer->renderDataForFile(file);
                for (int v = 0; v < n * BrushLayer::kVertsPerQuad; ++v) {
                    // Three values per vertex (x, y, alpha), so two runs can be compared value by
                    // value.
                    out.insert(out.end(), {rd->verts()[v].x, rd->verts()[v].y, rd->colors()[v].a});
                }
            }
            layer->cleanUpAfterDraw();
            if (done) break;
        }
        return out;
    }

    EventLog log;
};

}  // namespace

// Tags 130 to 139 override the record. 130 and 139 keep its 0.5 s delay. 131 is dash mode at 500
// units/s. 132 waits 0.1 s. Tags 133 to 139 derive their speed from the 70-unit path length and a
// duration: 133 gives 70 / 1.1 ≈ 63.6 units/s, crossing in 1.1 s. Tag 12 keeps the record's delay
// and speed.
TEST_F(BrushStroke, TypeTagsSetDelayAndSpeed) {
    const PlistValue s = settings({{"brushInitialDelay", "0.5"}, {"brushSpeed", "100"}, {"brushPathLength", "70"}});
    struct Case {
        int tag;
        float delay, speed;
        bool dash;
    } cases[] = {
        {130, 0.5f, 100, false},       {131, 0, 500, true},           {132, 0.1f, 100, false},
        {133, 0, 70 / 1.1f, false},    {134, 0, 70 / 0.6f, false},    {135, 0, 70 / 1.5f, false},
        {136, 0, 70 / 0.3f, false},    {137, 0, 70 / 0.6f, false},    {138, 0, 70 / 1.0f, false},
        {139, 0.5f, 70 / 0.6f, false}, {12, 0.5f, 100, false},
    };
    for (const Case& c : cases) {
        RefPtr<BrushFill> b = BrushFill::initWithSettings(s, "b", true, c.tag);
        EXPECT_FLOAT_EQ(b->initialDelay(), c.delay) << c.tag;
        EXPECT_FLOAT_EQ(b->speed(), c.speed) << c.tag;
        EXPECT_EQ(b->dynamicDashMode(), c.dash) << c.tag;
        // A stroke that does not listen to events never waits.
        EXPECT_EQ(BrushFill::initWithSettings(s, "b", false, c.tag)->initialDelay(), -1) << c.tag;
    }
}

// The 90 in brushAngle is read as degrees and stored as π/2. "F & M" holds only when both
// conditions are present. The empty brushActivateOnUnlock stays empty.
TEST_F(BrushStroke, ReadsItsRecord) {
    PlistValue s = plainStroke({{0, 0}, {10, 5}}, "BRUSH_ERASER",
                               {{"brushAngle", "90"}, {"brushEnabledInState", "F & M"}, {"brushActivateOnUnlock", ""},
                                {"brushLevelLine", "line_1"}, {"brushSwapTilesOnceFinished", "true"}});
    RefPtr<BrushFill> b = BrushFill::initWithSettings(s, "stroke_7", true, BRUSH_LINE_TAG);
    EXPECT_EQ(b->uniqueName(), "stroke_7");
    EXPECT_EQ(b->brushFile(), "round");
    ASSERT_EQ(b->pathPoints().size(), 2u);
    EXPECT_EQ(b->pathPoints()[1].x, 10);
    EXPECT_EQ(b->pathPoints()[1].y, 5);
    EXPECT_EQ(b->layerNdx(), BRUSH_ERASER);
    EXPECT_FLOAT_EQ(b->angle(), float(M_PI / 2));
    EXPECT_TRUE(b->swapTiles());
    EXPECT_EQ(b->levelLineName(), "line_1");
    EXPECT_TRUE(b->activateOnMapUnlock().empty());
    ASSERT_NE(b->activeInMapState(), nullptr);
    EXPECT_TRUE(b->activeInMapState()->trueInConditions(std::set<std::string>{"F", "M"}));
    EXPECT_FALSE(b->activeInMapState()->trueInConditions(std::set<std::string>{"F"}));
    // Unknown layer names give -1, and no layer takes such a stroke.
    s.set("brushLayerNdx", PlistValue("BRUSH_SPARKLE"));
    RefPtr<BrushFill> lost = BrushFill::initWithSettings(s, "x", true, BRUSH_LINE_TAG);
    EXPECT_EQ(lost->layerNdx(), -1);
    // The stroke's index is -1, so none of the layer indices 0 to 6 keeps it.
    for (int i = 0; i <= 6; ++i) EXPECT_TRUE(layerOf({lost}, i)->brushesByFile().empty());
}

TEST_F(BrushStroke, SameRecordStampsTheSamePictureWhateverRanBefore) {
    const PlistValue s = plainStroke({{0, 0}, {300, 40}, {320, 200}}, "BRUSH_FILL", {{"brushMirrorYJitter", "true"}});
    RefPtr<BrushFill> first = BrushFill::initWithSettings(s, "a", false, BRUSH_LINE_TAG);
    first->activate();
    const std::vector<float> a = paintAll(layerOf({first}, BRUSH_FILL).get());
    // Each quad gives 6 vertices × 3 values = 18 floats, so this asserts that more than 30 quads
    // were painted.
    ASSERT_GT(a.size(), 30u * 18);

    // Meanwhile the world draws replay-safe numbers and another stroke paints.
    for (int i = 0; i < 17; ++i) RandomHelper::safeRandom();
    RefPtr<BrushFill> other = BrushFill::initWithSettings(plainStroke({{5, 5}, {90, 90}}), "o", false, BRUSH_LINE_TAG);
    other->activate();
    paintAll(layerOf({other}, BRUSH_FILL).get());

    // The count is taken after the other stroke painted. It is compared after the second stroke,
    // so only the second painting is checked for leaving the world's sequence alone.
    const int32_t worldSteps = RandomHelper::stepCounter();
    RefPtr<BrushFill> second = BrushFill::initWithSettings(s, "a", false, BRUSH_LINE_TAG);
    second->activate();
    const std::vector<float> b = paintAll(layerOf({second}, BRUSH_FILL).get());
    EXPECT_EQ(a, b);
    // Painting leaves the world's replay-safe sequence alone.
    EXPECT_EQ(RandomHelper::stepCounter(), worldSteps);
    // Both strokes end on the same count of their own draws and the same bounding box, besides the
    // same vertices.
    EXPECT_EQ(first->randomSeed(), second->randomSeed());
    ASSERT_TRUE(first->boundingBox());
    EXPECT_EQ(*first->boundingBox(), *second->boundingBox());
}

TEST_F(BrushStroke, WithoutSpacingAndSizeJitterEachStampDrawsTwice) {
    PlistValue s = plainStroke({{0, 0}, {400, 0}}, "BRUSH_FILL",
                               {{"brushSpacingJitter", "0"}, {"brushSizeJitter", "0"}, {"brushMirrorXJitter", "false"}});
    RefPtr<BrushFill> b = BrushFill::initWithSettings(s, "a", false, BRUSH_LINE_TAG);
    b->activate();
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    int stamps = 0;
    for (int i = 0; i < 3; ++i) {
        layer->tick(kTick);
        stamps += layer->brushCountByFile().at("round");
        layer->cleanUpAfterDraw();
    }
    ASSERT_GT(stamps, 0);
    // With spacing and size jitter off, each stamp uses exactly two of the stroke's own draws. The
    // seed therefore counts twice the stamps.
    EXPECT_EQ(b->randomSeed(), 2 * stamps);
    // The fixed spacing is 10 x 0.25 = 2.5 units; 800 units/s give 13.33 units a tick, that is five
    // stamps, and one extra spacing of travel in every tick that stamps.
    EXPECT_NEAR(stamps, 15, 1);
}

// Both the one-point and the empty path finish on the first tick without a quad. They fire the
// named end, then BRUSH_ENDED with the stroke's name as payload, then the forced event. The tile
// swap asked for in the record happens once.
TEST_F(BrushStroke, StrokesOfOneOrNoPointEndAtOnce) {
    for (std::vector<cpVect> points : {std::vector<cpVect>{{3, 4}}, std::vector<cpVect>{}}) {
        log.events.clear();
        Owner owner;
        RefPtr<BrushFill> b = BrushFill::initWithSettings(
            plainStroke(points, "BRUSH_FILL", {{"brushSwapTilesOnceFinished", "true"}}), "lonely", true, BRUSH_LINE_TAG);
        b->setParentMDL(&owner);
        b->setForceShootEventAfterFinish("NEXT_STROKE_GO");
        b->activate();
        RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
        EXPECT_TRUE(layer->tick(kTick));
        EXPECT_EQ(layer->brushCountByFile().at("round"), 0);
        EXPECT_EQ(log.events, (std::vector<std::string>{"lonely_BRUSH_END:", "BRUSH_ENDED:lonely", "NEXT_STROKE_GO:"}));
        EXPECT_EQ(owner.swaps, 1);
        // The end sequence runs once.
        EXPECT_TRUE(layer->tick(kTick));
        EXPECT_EQ(log.events.size(), 3u);
    }
}

// A delay of 5 s would hold back stamping for 300 ticks. Because the stroke does not listen, it
// stamps on its first tick. It also skips the events, the forced event and the tile swap, yet
// still marks its end as shot.
TEST_F(BrushStroke, StrokeThatDoesNotListenFiresNothingAndWaitsForNothing) {
    Owner owner;
    RefPtr<BrushFill> b = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {20, 0}}, "BRUSH_FILL", {{"brushSwapTilesOnceFinished", "true"}, {"brushInitialDelay", "5"}}),
        "quiet", false, BRUSH_LINE_TAG);
    b->setParentMDL(&owner);
    b->setForceShootEventAfterFinish("NEXT");
    b->activate();
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    layer->tick(kTick);
    EXPECT_GT(layer->brushCountByFile().at("round"), 0) << "no delay";
    for (int i = 0; i < 10 && !layer->tick(kTick); ++i) layer->cleanUpAfterDraw();
    EXPECT_TRUE(b->endShot());
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(owner.swaps, 0);
}

// A stroke without a start event starts on activate(). One with a start event waits through
// activation and unrelated events. Its own event starts it whatever the payload.
TEST_F(BrushStroke, StartsOnItsEventOrOnActivation) {
    RefPtr<BrushFill> now = BrushFill::initWithSettings(plainStroke({{0, 0}, {50, 0}}), "now", true, BRUSH_LINE_TAG);
    now->activate();
    EXPECT_TRUE(now->brushStarted());

    RefPtr<BrushFill> later = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {50, 0}}, "BRUSH_FILL", {{"brushStartEvent", "GO_PAINT"}}), "later", true, BRUSH_LINE_TAG);
    later->activate();
    RefPtr<BrushLayer> layer = layerOf({later}, BRUSH_FILL);
    EXPECT_FALSE(layer->tick(kTick));
    EXPECT_EQ(layer->brushCountByFile().at("round"), 0);
    EventSystem::fire("SOMETHING_ELSE");
    EXPECT_FALSE(later->brushStarted());
    EventSystem::fire("GO_PAINT", nullptr, EventPayload("any payload"));
    EXPECT_TRUE(later->brushStarted());
    layer->tick(kTick);
    EXPECT_GT(layer->brushCountByFile().at("round"), 0);
}

// 0.1 s is 6 ticks, and the counted tick is the one that first stamps, so it falls between tick 7
// and tick 9. The bound of 42 ticks is 0.7 s at 60 ticks a second.
TEST_F(BrushStroke, LevelNodeWaitsAndLevelLineDashes) {
    // A level node waits 0.1 s: nothing in its first five ticks.
    RefPtr<BrushFill> node = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {70, 0}}, "BRUSH_FILL", {{"brushPathLength", "70"}}), "node", true, BRUSH_LEVEL_NODE_TAG);
    node->activate();
    RefPtr<BrushLayer> layer = layerOf({node}, BRUSH_FILL);
    int ticks = 0;
    while (layer->brushCountByFile().at("round") == 0 && ticks < 20) {
        layer->tick(kTick);
        ++ticks;
    }
    EXPECT_GE(ticks, 7);
    EXPECT_LE(ticks, 9);
    // Its travel budget covers the 70 units in 0.7 s; the per-tick extra spacing brings it there sooner.
    int more = 0;
    while (!layer->tick(kTick) && more < 100) {
        layer->cleanUpAfterDraw();
        ++more;
    }
    EXPECT_LT(ticks + more, 42);
    EXPECT_GT(ticks + more, 10);

    // A level line moves at 500 units/s and ticks a dash sound every 32 units.
    RecordingMapSounds sounds;
    Owner owner;
    owner.sounds = &sounds;
    // The level-line tag replaces the record's speed of 3 with 500, as the next check shows.
    RefPtr<BrushFill> line = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {200, 0}}, "BRUSH_HIGHLIGHT", {{"brushSpeed", "3"}, {"brushPathLength", "200"}}), "line", true,
        BRUSH_LEVEL_LINE_TAG);
    EXPECT_FLOAT_EQ(line->speed(), 500);
    line->activate();
    RefPtr<BrushLayer> lines = layerOf({line}, BRUSH_HIGHLIGHT);
    lines->setParentMDL(&owner);
    for (int i = 0; i < 60 && !lines->tick(kTick); ++i) lines->cleanUpAfterDraw();
    ASSERT_FALSE(sounds.source.played.empty());
    for (const std::string& g : sounds.source.played) EXPECT_EQ(g, "MAP_DYNAMIC_DASH");
    // One at the start, then one per 32 units while more than 3.2 units are ahead.
    EXPECT_GE(sounds.source.played.size(), 5u);
    EXPECT_LE(sounds.source.played.size(), 7u);
    // The map sound loop is started once and stopped once for the whole line, apart from the dash
    // ticks.
    EXPECT_EQ(sounds.starts, std::vector<int>{1});
    EXPECT_EQ(sounds.stops, std::vector<int>{1});
}

TEST_F(BrushStroke, ZigzagEraserSoundsAtEveryReversal) {
    RecordingMapSounds sounds;
    Owner owner;
    owner.sounds = &sounds;
    // Four 100-unit segments, which back-and-forth gives the 400-unit path length in the record.
    // Each turn reverses the direction.
    RefPtr<BrushFill> eraser = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {100, 0}, {0, 0}, {100, 0}, {0, 0}}, "BRUSH_ERASER", {{"brushPathLength", "400"}}), "zig",
        true, BRUSH_LOCK_ERASER_ZIGZAG_TAG);
    eraser->setParentMDL(&owner);
    eraser->activate();
    RefPtr<BrushLayer> layer = layerOf({eraser}, BRUSH_ERASER);
    layer->setParentMDL(&owner);
    for (int i = 0; i < 200 && !layer->tick(kTick); ++i) layer->cleanUpAfterDraw();
    int erasers = 0;
    for (const std::string& g : sounds.source.played) erasers += g == "MAP_DYNAMIC_ERASER";
    EXPECT_EQ(erasers, 4);  // the first segment and three reversals
}

// With a spacing of zero or below the stroke cannot advance a stamp. The first tick ends it with
// nothing drawn instead of looping.
TEST_F(BrushStroke, StrokeWithoutStepEndsUnpainted) {
    for (const char* spacing : {"0", "-3"}) {
        RefPtr<BrushFill> b = BrushFill::initWithSettings(
            plainStroke({{0, 0}, {100, 0}}, "BRUSH_FILL", {{"brushSpacing", spacing}}), "still", true, BRUSH_LINE_TAG);
        b->activate();
        RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
        EXPECT_TRUE(layer->tick(kTick));
        EXPECT_EQ(layer->brushCountByFile().at("round"), 0);
    }
}

// The 3-unit path with 4-unit spacing stamps everything on the first tick. 40 ticks (about 0.67 s)
// outlast the 0.3 s fade, so all three restamping steps have run.
TEST_F(BrushStroke, FadeModeStampsAgainInSteps) {
    RefPtr<BrushFill> b = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {3, 0}}, "BRUSH_FILL",
                    {{"brushFadeMode", "true"}, {"brushFadeTime", "0.3"}, {"brushFadeSteps", "3"}, {"brushSpacing", "4"}}),
        "fade", true, BRUSH_LINE_TAG);
    b->activate();
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    // Over its whole fade every stamp is added again three times at a third of the opacity.
    int firstStamps = 0, restamps = 0;
    bool done = false;
    for (int i = 0; i < 40; ++i) {
        done = layer->tick(kTick);
        if (i == 0) firstStamps = layer->brushCountByFile().at("round");
        else restamps += layer->brushCountByFile().at("round");
        layer->cleanUpAfterDraw();
    }
    EXPECT_TRUE(done);
    ASSERT_GT(firstStamps, 0);
    ASSERT_EQ(b->fadingBrushSprites().size(), size_t(firstStamps));
    EXPECT_EQ(restamps, 3 * firstStamps);
    // Each kept sprite carries a third of the stroke's alpha of 0.5 for each of its three
    // restamps.
    EXPECT_FLOAT_EQ(b->fadingBrushSprites()[0]->color().a, 0.5f / 3);
    EXPECT_TRUE(b->endShot());
}

// Each file's buffer takes 300 quads a tick. The 301st and any unknown file are refused.
TEST_F(BrushStroke, LayerKeepsThreeHundredQuadsAFileATick) {
    RefPtr<BrushFill> b = BrushFill::initWithSettings(plainStroke({{0, 0}, {1, 0}}), "b", false, BRUSH_LINE_TAG);
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    const ccColor4F c{1, 1, 1, 0.5f};
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(layer->addBrushAt(cpv(i, 0), 0, 1, false, false, c, "round"));
    EXPECT_FALSE(layer->addBrushAt(cpv(0, 0), 0, 1, false, false, c, "round"));
    EXPECT_FALSE(layer->addBrushAt(cpv(0, 0), 0, 1, false, false, c, "no_such_file"));
    EXPECT_EQ(layer->brushCountByFile().at("round"), 300);
    // The boxes: this tick's and the lifetime's; clearing keeps the lifetime's.
    EXPECT_EQ(*layer->currentChangedBB(), BrushBox::of(-64, -64, 299 + 64, 64));
    // Cleaning clears the tick's box and quad count but keeps the lifetime box.
    layer->cleanUpAfterDraw();
    EXPECT_FALSE(layer->currentChangedBB());
    EXPECT_EQ(*layer->overLifetimeChangedBB(), BrushBox::of(-64, -64, 299 + 64, 64));
    EXPECT_EQ(layer->brushCountByFile().at("round"), 0);

    // A stroke whose stamps find the buffer full goes on without them.
    RefPtr<BrushFill> dense = BrushFill::initWithSettings(
        plainStroke({{0, 0}, {2000, 0}}, "BRUSH_FILL", {{"brushSpacing", "0.4"}, {"brushSpeed", "60000"}}), "dense", false,
        BRUSH_LINE_TAG);
    dense->activate();
    RefPtr<BrushLayer> full = layerOf({dense}, BRUSH_FILL);
    full->tick(kTick);
    EXPECT_EQ(full->brushCountByFile().at("round"), 300);
    EXPECT_GT(dense->randomSeed(), 300 * 5);  // it went on drawing for the stamps the layer refused
    const BrushBox box = *dense->boundingBox();
    // The 300 stamps taken, 0.1 units apart, span about 30 units. The bound allows half as much
    // again plus a 64-unit half stamp, so stamps the layer refused must not widen the stroke's
    // box.
    EXPECT_LT(box.maxX, 300 * 0.1 * 1.5 + 64);  // only the stamps the layer took count
}

TEST_F(BrushStroke, QuadCornersAndBoxes) {
    RefPtr<BrushFill> b = BrushFill::initWithSettings(plainStroke({{0, 0}, {1, 0}}), "b", false, BRUSH_LINE_TAG);
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    // Rotated by 90 degrees and mirrored both ways the stamp still covers the same 128 x s square.
    std::optional<BrushBox> box = layer->addBrushAt(cpv(100, 50), float(M_PI / 2), 0.5f, true, true, {1, 1, 1, 1}, "round");
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->minX, 68, 1e-4);
    EXPECT_NEAR(box->maxX, 132, 1e-4);
    EXPECT_NEAR(box->minY, 18, 1e-4);
    EXPECT_NEAR(box->maxY, 82, 1e-4);
    // Unrotated, the six vertices are the two triangles of the quad in texture-coordinate order.
    layer->cleanUpAfterDraw();
    layer->addBrushAt(cpv(0, 0), 0, 1, false, false, {1, 0, 0, 0.25f}, "round");
    const ccVertex2F* v = layer->renderDataForFile("round")->verts();
    const ccTex2F* t = layer->renderDataForFile("round")->texCoords();
    for (int i = 0; i < 6; ++i) {
        // At the origin with scale 1, each vertex is its texture coordinate mapped from 0..1 onto
        // -64..64.
        EXPECT_FLOAT_EQ(v[i].x, t[i].u * 128 - 64) << i;
        EXPECT_FLOAT_EQ(v[i].y, t[i].v * 128 - 64) << i;
        EXPECT_FLOAT_EQ(layer->renderDataForFile("round")->colors()[i].a, 0.25f);
    }
}

// Layer 6 erases and layer 5 does not. A layer with no strokes reports finished on its first tick.
TEST_F(BrushStroke, LayerColoursFinishingAndEmptyLayers) {
    const ccColor4F expected[] = {{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                  {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        const ccColor4F c = BrushLayer::colorForLayer(i);
        EXPECT_EQ(std::vector<float>({c.r, c.g, c.b, c.a}),
                  std::vector<float>({expected[i].r, expected[i].g, expected[i].b, expected[i].a}))
            << i;
    }
    EXPECT_TRUE(BrushLayer::initWithBrushesByFile({}, 6)->isEraser());
    EXPECT_FALSE(BrushLayer::initWithBrushesByFile({}, 5)->isEraser());
    EXPECT_TRUE(BrushLayer::initWithBrushesByFile({}, 2)->tick(kTick));

    RefPtr<BrushFill> b = BrushFill::initWithSettings(plainStroke({{0, 0}, {100, 0}}), "b", false, BRUSH_LINE_TAG);
    b->activate();
    RefPtr<BrushLayer> layer = layerOf({b}, BRUSH_FILL);
    // A forced finish ends the layer without stepping the stroke: it never leaves point 0 and
    // never draws a random number.
    layer->setForcedFinish(true);
    EXPECT_TRUE(layer->tick(kTick));
    EXPECT_EQ(b->prevPointNdx(), 0);
    EXPECT_EQ(b->randomSeed(), 0);
    // Layers that do not care about the index take every stroke.
    BrushLayer::BrushesByFile all{{"round", {b}}};
    RefPtr<BrushLayer> any = BrushLayer::initWithBrushesByFile({}, 0);
    // Passing false skips the index filter, so layer 0 takes a stroke of the fill layer.
    any->setBrushes(all, false);
    EXPECT_EQ(any->brushesByFile().size(), 1u);
}

// Traced values for the fill layer: the default phase gives 1, phase 2 gives 3, phase 5 gives 0
// and phase 13 gives 2. Phase 5 gives 4 on the eraser layer. A drawing stroke of tag 133 at phase
// 2 gives 2, not 3.
TEST_F(BrushStroke, DrawingPhases) {
    RefPtr<BrushLayer> eraser = BrushLayer::initWithBrushesByFile({}, 6), fill = BrushLayer::initWithBrushesByFile({}, 2);
    RefPtr<BrushFill> b = BrushFill::initWithSettings(plainStroke({{0, 0}}), "b", false, BRUSH_LINE_TAG);
    EXPECT_EQ(b->drawPhase(fill.get()), 1);
    b->setPhase(2);
    EXPECT_EQ(b->drawPhase(fill.get()), 3);
    b->setPhase(5);
    EXPECT_EQ(b->drawPhase(fill.get()), 0);
    EXPECT_EQ(b->drawPhase(eraser.get()), 4);
    b->setPhase(13);
    EXPECT_EQ(b->drawPhase(fill.get()), 2);
    RefPtr<BrushFill> detail =
        BrushFill::initWithSettings(plainStroke({{0, 0}}, "BRUSH_FILL", {{"brushDrawing", "d"}}), "d", false, 133);
    detail->setPhase(2);
    EXPECT_EQ(detail->drawPhase(fill.get()), 2);
    // A stroke parked by the opening animation counts as finished and does nothing.
    b->setIsWaitingForPhase(true);
    b->activate();
    EXPECT_TRUE(b->tick(kTick, fill.get()));
}

TEST_F(BrushStroke, TakesPartInAMapState) {
    // Lock lock_f belongs to area F. The opening path holds part T, which the enabled-state cases
    // test against. In the visibility maps, a value of 0 lets a node, line or drawing take part
    // and 1 keeps it out, as the cases show.
    RefPtr<LevelOrder2> order = LevelOrder2::initWithLevelData({}, {}, {}, {});
    RefPtr<LockData> lock = makeRef<LockData>();
    lock->areaKey = "F";
    lock->nodeName = "lock_f";
    order->locksByID["lock_f"] = lock;
    RefPtr<MapVisibilityState> vis = MapVisibilityState::init();
    vis->lineVisibilities = {{"l_draw", 0}, {"l_shown", 1}};
    vis->nodeVisibilities = {{"n_draw", 0}, {"n_shown", 1}};
    vis->detailVisibilities = {{"d_draw", 0}};
    RefPtr<MapOpeningPath> path = MapOpeningPath::initWithFirstLevelUnlocked(true);
    path->unsafeAddPart("T");

    // With gen set, a level node is left out. An unlock of F counts only for strokes that unlock
    // on F. In eraser mode a lock takes part with lock value 0 or 1, or with an unlock of F, but
    // not with no value at all. Without eraser mode it takes part only at 0, unless its level line
    // is still to draw.
    struct Case {
        std::vector<std::pair<const char*, std::string>> keys;
        std::optional<std::string> unlock;
        bool gen;
        int lockValue;  // -1: no lock value for area F
        bool expected;
    } cases[] = {
        {{{"brushLevelNode", "n_draw"}}, std::nullopt, true, -1, false},  // level specifics stay out of pre-rendering
        {{{"brushActivateOnUnlock", "F"}}, std::string("F"), true, -1, true},
        {{{"brushActivateOnUnlock", "F"}}, std::string("M"), false, -1, false},
        {{{"brushActivateOnUnlock", "F"}, {"brushEnabledInState", "T"}}, std::string("F"), false, -1, true},
        {{{"brushActivateOnUnlock", "F"}, {"brushEnabledInState", "C"}}, std::string("F"), false, -1, false},
        {{{"brushLock", "lock_f"}, {"brushLockEraserMode", "true"}}, std::nullopt, false, 1, true},
        {{{"brushLock", "lock_f"}, {"brushLockEraserMode", "true"}}, std::string("F"), false, -1, true},
        {{{"brushLock", "lock_f"}, {"brushLockEraserMode", "true"}}, std::nullopt, false, 0, true},
        {{{"brushLock", "lock_f"}, {"brushLockEraserMode", "true"}}, std::nullopt, false, -1, false},
        {{{"brushLock", "lock_f"}}, std::nullopt, false, 0, true},
        {{{"brushLock", "lock_f"}}, std::nullopt, false, 1, false},
        {{{"brushLock", "lock_f"}, {"brushLevelLine", "l_draw"}}, std::nullopt, false, 1, true},
        {{{"brushDrawing", "d_draw"}}, std::nullopt, false, -1, true},
        {{{"brushDrawing", "d_other"}}, std::nullopt, false, -1, false},
        {{{"brushLevelNode", "n_draw"}, {"brushLevelLine", "l_draw"}}, std::nullopt, false, -1, true},
        {{{"brushLevelNode", "n_shown"}, {"brushLevelLine", "l_draw"}}, std::nullopt, false, -1, false},
        {{{"brushLevelNode", "n_draw"}, {"brushLevelLine", "l_shown"}}, std::nullopt, false, -1, false},
        {{{"brushLevelNode", "n_draw"}}, std::nullopt, false, -1, true},
        {{{"brushLevelLine", "l_shown"}}, std::nullopt, false, -1, false},
        {{}, std::nullopt, false, -1, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        PlistValue s = plainStroke({{0, 0}});
        for (const auto& [k, v] : c.keys) s.set(k, PlistValue(v));
        RefPtr<BrushFill> b = BrushFill::initWithSettings(s, "b", true, BRUSH_LINE_TAG);
        // The lock map is cleared for every case so that a lock value from the previous case does
        // not carry over.
        vis->lockVisibilities.clear();
        if (c.lockValue >= 0) vis->lockVisibilities["F"] = c.lockValue;
        EXPECT_EQ(b->activeInPath(path.get(), c.unlock, nullptr, vis.get(), c.gen), c.expected) << "case " << i;
        ++i;
    }
}
