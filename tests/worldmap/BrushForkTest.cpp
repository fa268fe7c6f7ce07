// Forked brushes and the path walker: walking a polyline by distances, the band's front and its
// spikes, the spacing carried across segments, and bands of too few spikes.
#include <gtest/gtest.h>

#include "core/EventSystem.h"
#include "worldmap/BrushTestSupport.h"
#include "worldmap/brush/BrushFork.h"
#include "worldmap/brush/BrushLayer.h"
#include "worldmap/brush/SimplePathWithCurrentPos.h"

using namespace brushtest;

namespace {

constexpr float kTick = 1.0f / 60.0f;

// The centres of this tick's quads of the layer's file "round".
std::vector<cpVect> stampCentres(BrushLayer* layer) {
    std::vector<cpVect> out;
    const int n = layer->brushCountByFile().at("round");
    const ccVertex2F* v = layer->renderDataForFile("round")->verts();
    for (int i = 0; i < n; ++i) {
        const ccVertex2F a = v[i * 6], c = v[i * 6 + 4];
        out.push_back(cpv((a.x + c.x) / 2, (a.y + c.y) / 2));
    }
    return out;
}

PlistValue band(int spikes, float waveHeight, std::vector<cpVect> points = {{0, 0}, {400, 0}}) {
    return plainStroke(points, "BRUSH_FILL",
                       {{"brushSpeed", "300"}, {"brushScattering", "0"}, {"brushSpacingJitter", "0"}, {"forkNSpikes", std::to_string(spikes)},
                        {"forkWidth", "20"}, {"forkWaveSpeed", "3"}, {"forkWaveHeight", std::to_string(waveHeight)},
                        {"forkWaveLength", "5"}});
}

}  // namespace

TEST(PathWalker, WalksAndTurnsCorners) {
    RefPtr<SimplePathWithCurrentPos> w = SimplePathWithCurrentPos::initWithPoints({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_TRUE(w->atStart());
    EXPECT_EQ(w->currentDir().x, 1);
    w->updatePos(15);
    EXPECT_NEAR(w->currentPos().x, 10, 1e-6);
    EXPECT_NEAR(w->currentPos().y, 5, 1e-6);
    EXPECT_NEAR(w->currentDir().y, 1, 1e-9);
    EXPECT_FLOAT_EQ(w->lengtTravelled(), 15);
    EXPECT_FLOAT_EQ(w->lengthLeft(), 5);
    w->updatePos(10);
    EXPECT_TRUE(w->atEnd());
    EXPECT_EQ(w->currentPos().y, 10);
    EXPECT_FLOAT_EQ(w->lengtTravelled(), 20);

    // Arriving exactly on the last point is not the end yet; the next move is.
    RefPtr<SimplePathWithCurrentPos> exact = SimplePathWithCurrentPos::initWithPoints({{0, 0}, {10, 0}, {10, 10}});
    exact->updatePos(20);
    EXPECT_FALSE(exact->atEnd());
    EXPECT_NEAR(exact->currentPos().y, 10, 1e-6);
    exact->updatePos(0.1f);
    EXPECT_TRUE(exact->atEnd());

    // A repeated point is a segment of no length that is skipped.
    RefPtr<SimplePathWithCurrentPos> twice = SimplePathWithCurrentPos::initWithPoints({{0, 0}, {5, 0}, {5, 0}, {10, 0}});
    twice->updatePos(7);
    EXPECT_NEAR(twice->currentPos().x, 7, 1e-6);
    EXPECT_EQ(twice->prevNdx(), 2);

    // Walking back stays on the line and stops at its start.
    w = SimplePathWithCurrentPos::initWithPoints({{0, 0}, {10, 0}, {10, 10}});
    w->updatePos(15);
    w->updatePos(-10);
    EXPECT_NEAR(w->currentPos().x, 5, 1e-6);
    EXPECT_NEAR(w->currentPos().y, 0, 1e-6);
    EXPECT_FLOAT_EQ(w->lengtTravelled(), 5);
    w->updatePos(-100);
    EXPECT_TRUE(w->atStart());
    EXPECT_EQ(w->lengtTravelled(), 0);
    EXPECT_EQ(w->currentPos().x, 0);

    // Fewer than two points: nothing to walk.
    EXPECT_TRUE(SimplePathWithCurrentPos::initWithPoints({{3, 3}})->atEnd());
    EXPECT_TRUE(SimplePathWithCurrentPos::initWithPoints({})->atEnd());
}

TEST(BrushForks, StraightBandWithoutWaveRunsItsSpikesSideBySide) {
    RefPtr<BrushFork> fork = BrushFork::initWithSettings(band(3, 0), "band", false, nullptr, nullptr, BRUSH_LINE_TAG);
    fork->setBrushStarted(true);
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {fork}}}, BRUSH_FILL);
    std::map<long, int> rows;
    for (int i = 0; i < 10; ++i) {
        layer->tick(kTick);
        for (cpVect c : stampCentres(layer.get())) {
            ++rows[std::lround(c.y)];
            EXPECT_LE(c.x, 300 * kTick * (i + 1) + 1e-3);
        }
        layer->cleanUpAfterDraw();
    }
    // The left edge, the middle and the right edge of the band, each stamped alike.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.begin()->first, -10);
    EXPECT_EQ(rows.rbegin()->first, 10);
    EXPECT_EQ(rows[-10], rows[0]);
    EXPECT_EQ(rows[0], rows[10]);
    ASSERT_TRUE(fork->boundingBox());
    // The band's box holds the left edge's stamps: half a stamp (16 units, less its size jitter,
    // more when turned) above y = 10.
    EXPECT_GT(fork->boundingBox()->maxY, 10 + 16 * 0.8);
    EXPECT_LT(fork->boundingBox()->maxY, 10 + 16 * 1.415);
}

TEST(BrushForks, SpikeCarriesItsSpacingAcrossSegments) {
    PlistValue s = plainStroke({{0, 0}}, "BRUSH_FILL", {{"brushSpacingJitter", "0"}, {"brushScattering", "0"}});
    RefPtr<BrushForkSpike> spike = BrushForkSpike::initWithSettings(s, "spike", BRUSH_LINE_TAG);
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {spike}}}, BRUSH_FILL);
    // Spacing 2.5: a segment of 1 stamps nothing, the next one first stamps 2.5 units from the start.
    spike->tickWithLineFrom(cpv(0, 0), cpv(1, 0), layer.get(), nullptr);
    EXPECT_EQ(layer->brushCountByFile().at("round"), 0);
    spike->tickWithLineFrom(cpv(1, 0), cpv(6, 0), layer.get(), nullptr);
    std::vector<cpVect> c = stampCentres(layer.get());
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].x, 2.5, 1e-4);
    EXPECT_NEAR(c[1].x, 5.0, 1e-4);
    // A segment of no length changes nothing.
    const int32_t seed = spike->randomSeed();
    spike->tickWithLineFrom(cpv(6, 0), cpv(6, 0), layer.get(), nullptr);
    EXPECT_EQ(spike->randomSeed(), seed);
}

TEST(BrushForks, BandsOfTooFewSpikes) {
    for (int spikes : {0, 1}) {
        RefPtr<BrushFork> fork =
            BrushFork::initWithSettings(band(spikes, 4, {{0, 0}, {30, 0}}), "thin", false, nullptr, nullptr, BRUSH_LINE_TAG);
        fork->setBrushStarted(true);
        RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {fork}}}, BRUSH_FILL);
        int stamps = 0, ticks = 0;
        while (!layer->tick(kTick) && ticks < 100) {
            stamps += layer->brushCountByFile().at("round");
            layer->cleanUpAfterDraw();
            ++ticks;
        }
        EXPECT_EQ(stamps, 0) << spikes;
        EXPECT_TRUE(fork->path()->atEnd()) << spikes;
        EXPECT_LT(ticks, 10) << spikes;
    }
}

TEST(BrushForks, ListeningBandEndsLikeAStroke) {
    EventSystem::initializeEventSystem();
    struct Log : EventListener {
        void notifyEvent(const std::string& n, Ref*, const EventPayload&) override { names.push_back(n); }
        std::vector<std::string> names;
    } log;
    EventSystem::instance()->addListenerForAllEvents(&log);
    RecordingMapSounds sounds;
    Owner owner;
    owner.sounds = &sounds;
    RefPtr<BrushFork> fork = BrushFork::initWithSettings(band(4, 3, {{0, 0}, {20, 0}}), "title", true, nullptr, nullptr, 12);
    fork->setParentMDL(&owner);
    fork->activate();
    RefPtr<BrushLayer> layer = BrushLayer::initWithBrushesByFile({{"round", {fork}}}, BRUSH_FILL);
    layer->setParentMDL(&owner);
    for (int i = 0; i < 30 && !layer->tick(kTick); ++i) layer->cleanUpAfterDraw();
    EXPECT_EQ(log.names, (std::vector<std::string>{"title_BRUSH_END", "BRUSH_ENDED"}));
    EXPECT_EQ(sounds.starts, std::vector<int>{1});
    EXPECT_EQ(sounds.stops, std::vector<int>{1});
    // Colour goes to the spikes as well.
    fork->setColor({1, 0, 0, 1});
    EXPECT_EQ(fork->brushes()[2]->color().g, 0);
    EventSystem::teardown();
}
