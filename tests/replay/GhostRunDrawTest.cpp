// Drawing the ghosts of a target layer: the seven quads of a ghost in the air, the walking sprite and
// its cycle, ropes, hidden ghosts, copies spread along their run, the same placement from the same
// start, and the picture of a flying, a swinging and a walking ghost at two times (golden pictures in
// tests/replay/golden/; ZENT_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "core/RandomHelper.h"
#include "framework/CCLayer.h"
#include "framework/CCScene.h"
#include "framework/CCTextureCache.h"
#include "replay/SavedRun.h"
#include "replay/SimpleSavedZentLayer.h"
#include "replay/ZentRunArchive.h"
#include "level/TextureStore.h"
#include "physics/ChipmunkHelper.h"
#include "platform/Log.h"
#include "render/CustomShaders.h"
#include "support/BufferDraws.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"

namespace {

// The size of the headless view, of every picture drawn from it and of the golden pictures it is
// compared against.
constexpr int kW = 1024, kH = 768;
constexpr double kPi = 3.14159265358979323846;

// Writes each frame and puts "|" between them, the form a run entry's frame data takes; an empty
// list gives an empty string.
std::string joined(const std::vector<RefPtr<RunFrame>>& frames) {
    std::string s;
    for (size_t i = 0; i < frames.size(); ++i) s += (i ? "|" : "") + frames[i]->writeData();
    return s;
}

// Builds a run entry aimed at "M1 Layer", the layer the tests fetch with layerOfTarget(1). Every
// value is written as text, as the reader takes it. Because scaleVar is 0, all copies are drawn at
// 1.6. Because maxWaitFrames is 0, no wait is drawn. The copies are spread at equal steps unless
// `even` is false.
PlistValue runEntry(const std::string& id, const std::string& frames, int copies, bool even = true) {
    PlistValue d = PlistValue::dict();
    d.set("targetLayer", "M1 Layer");
    d.set("id", id);
    d.set("nZents", std::to_string(copies));
    d.set("maxWaitFrames", "0");
    d.set("scale", "1.6");
    d.set("scaleVar", "0.0");
    d.set("evenDistribution", even ? "true" : "false");
    d.set("frameData", frames);
    return d;
}

PlistValue arrayOf(std::initializer_list<PlistValue> items) {
    PlistValue a = PlistValue::array();
    for (const PlistValue& v : items) a.push(v);
    return a;
}

// A leap: up from the left, over the top and down to the right, 240 frames, moving as it goes.
std::string leap() {
    // Frame t = i/240 sits at x = 80 + 860t and y = 330 + 300 sin(pi t). For example, i = 120
    // gives t = 0.5, the top of the arc at (510, 630), with a velocity of (731, 0).
    std::vector<RefPtr<RunFrame>> f;
    for (int i = 0; i < 240; ++i) {
        const double t = i / 240.0;
        const cpVect p = cpv(80 + 860 * t, 330 + 300 * std::sin(kPi * t));
        // The velocity is the derivative of the position with respect to t, scaled by 0.85. Its y
        // part changes sign at the top of the arc, so the ghost's heading turns from rising to
        // falling.
        const cpVect v = cpv(860 * 0.85, 300 * kPi * std::cos(kPi * t) * 0.85);
        f.push_back(RunFrame::initAt(p, v, RunFrame::kAir));
    }
    return joined(f);
}

// A swing on a rope anchored at (300, 700), 200 long, to and fro.
std::string swing() {
    std::vector<RefPtr<RunFrame>> f;
    for (int i = 0; i < 240; ++i) {
        // The angle swings between -0.7 and 0.7 radians with a period of 120 frames, so the 240
        // frames hold two full swings.
        const double a = 0.7 * std::sin(2 * kPi * i / 120.0);
        const double da = 0.7 * 2 * kPi / 2.0 * std::cos(2 * kPi * i / 120.0);
        const cpVect anchor = cpv(300, 700);
        // The position hangs 200 below the anchor at angle 0, at (300, 500), and moves along the
        // circle as the angle grows.
        const cpVect p = cpvadd(anchor, cpv(200 * std::sin(a), -200 * std::cos(a)));
        // The velocity is da times the rope length along the tangent, so it stays at right angles
        // to the rope.
        const cpVect v = cpv(200 * da * std::cos(a), 200 * da * std::sin(a));
        f.push_back(RopeFrame::initAt(p, v, anchor, 200));
    }
    return joined(f);
}

// A walk along the floor at y = 120, from x = 600 to the right, the floor's normal up.
std::string walk() {
    std::vector<RefPtr<RunFrame>> f;
    // The walk moves 1.5 to the right each frame, from x = 600 to x = 958.5. For walking frames
    // the second point holds the floor normal (0, 1), not a velocity.
    for (int i = 0; i < 240; ++i) f.push_back(RunFrame::initAt(cpv(600 + 1.5 * i, 120), cpv(0, 1), RunFrame::kWalking));
    return joined(f);
}

// Each slot is four vertices. Corners 0 and 2 are opposite each other, so their midpoint is the
// centre of the quad.
cpVect centreOfSlot(SimpleSavedZentLayer* layer, int slot) {
    const auto& v = layer->verts();
    const size_t i = static_cast<size_t>(slot) * 4;
    return cpv((v[i].x + v[i + 2].x) / 2.0, (v[i].y + v[i + 2].y) / 2.0);
}

// A slot counts as hidden only when all four corners sit at the hidden coordinate; one corner
// anywhere else means the quad is drawn.
bool slotHidden(SimpleSavedZentLayer* layer, int slot) {
    for (int c = 0; c < 4; ++c) {
        const ccVertex2F& v = layer->verts()[static_cast<size_t>(slot) * 4 + c];
        if (v.x != SimpleSavedZentLayer::kHiddenCoordinate || v.y != SimpleSavedZentLayer::kHiddenCoordinate)
            return false;
    }
    return true;
}

class GhostRunDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips before anything is set up, so TearDown must cope with view_ still being null.
        ZENT_SKIP_WITHOUT_CONTENT();
        zlog::setLevel(zlog::Level::Error);
        // Resets the random numbers, so every test draws the same sizes, spacings and first
        // frames.
        RandomHelper::resetUnsafe();
        view_ = testsupport::freshHeadlessView(kW, kH);
        // Without a GL context the test is skipped. Content, shaders and the texture store are
        // then never touched, which is why TearDown undoes them only when view_ is set.
        if (!view_) GTEST_SKIP() << "no GL context";
        CustomShaders::loadCustomShaders();
        bundle_.emplace(std::initializer_list<const char*>{"game_objects.plist"});
        // The previous global store is kept so that TearDown can put it back. The test's own store
        // must be installed before any archive loads textures.
        previousStore_ = TextureStore::instance();
        store_ = makeRef<TextureStore>();
        TextureStore::setInstance(store_.get());
    }
    void TearDown() override {
        // Releases the archive first, while the texture store and caches it may still use are
        // alive.
        ZentRunArchive::releaseCurrentArchive();
        if (view_) {
            // Puts the old store back before store_ is dropped, so the global never points at a
            // freed store.
            TextureStore::setInstance(previousStore_);
            store_.reset();
            CCTextureCache::sharedTextureCache()->removeAllTextures();
            CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
            bundle_.reset();
        }
        zlog::setLevel(zlog::Level::Info);
        // The ghosts drew their sizes, spacing and first frames from the plain random numbers: a
        // later test in this process starts them fresh.
        RandomHelper::resetUnsafe();
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    TextureStore* previousStore_ = nullptr;
    RefPtr<TextureStore> store_;
};

// There are three copies of the leap, one swing and one walk, five active runs in all.
TEST_F(GhostRunDrawTest, GhostsInFlightOnARopeAndWalkingAtTwoTimes) {
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData(
        "picture", arrayOf({runEntry("saved_run_1", leap(), 3), runEntry("saved_run_2", swing(), 1),
                            runEntry("saved_run_3", walk(), 1)}));
    SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
    // 21 tentacle pictures, matching the 21-picture cycle the resting-ghost test counts.
    ASSERT_EQ(layer->tentacleFrames().size(), 21u);
    ASSERT_EQ(layer->runFrames().size(), 9u);
    ASSERT_EQ(layer->currentlyActiveRuns().size(), 5u);
    RefPtr<CCScene> root = CCScene::node();
    // A coloured backdrop under the ghosts, so their edges and transparency show against a fixed
    // colour rather than black.
    root->addChild(CCLayerColor::layerWithColor(ccColor4B{38, 52, 70, 255}).get());
    root->addChild(layer);

    struct Shot {
        int ticks;
        const char* golden;
    };
    // `done` carries over between shots, so the second shot at 75 ticks adds only 55 more ticks to
    // the first 20.
    int done = 0;
    for (const Shot& shot : {Shot{20, "ghost_runs_early"}, Shot{75, "ghost_runs_later"}}) {
        for (; done < shot.ticks; ++done) {
            // Each tick with 0 moves every active run on by one frame. updateSprites then rebuilds
            // the quads from the new frames.
            archive->tick(0);
            layer->updateSprites();  // the drawn frames between the shots
        }
        // Points the attributes at client memory before drawing. After the draw,
        // attributesOutsideBuffers names any attribute the layer left reading from there, and it
        // should name none.
        testsupport::pointAttributesAtClientMemory();
        const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root.get(), kW, kH);
        EXPECT_EQ(testsupport::attributesOutsideBuffers(), "") << "ghosts are drawn from buffer objects";
        EXPECT_EQ(layer->nCurrentRopeNdx(), 6) << "one ghost on a rope";
        // Compares against the stored picture with a per-channel tolerance of 8. The path is built
        // from the source tree, so rewriting a golden picture lands in the repository.
        testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/replay/golden" / (std::string(shot.golden) + ".png"),
                                  kW, kH, px, 8);
    }
    // Takes the layer out of the scene before the archive that owns it is released in TearDown.
    root->removeAllChildrenWithCleanup(true);
}

TEST_F(GhostRunDrawTest, CopiesAreSpreadAlongTheirRunAndMoveOneFramePerTick) {
    std::vector<RefPtr<RunFrame>> f;
    // Frame i sits at x = i, so a ghost's x equals its frame index.
    for (int i = 0; i < 300; ++i) f.push_back(RunFrame::initAt(cpv(i, 400), cpv(60, 0), RunFrame::kAir));
    // Three copies of a 300-frame run spread at equal steps start at frames 0, 100 and 200.
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData("spread", arrayOf({runEntry("r", joined(f), 3)}));
    SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
    layer->updateSprites();
    for (int k = 0; k < 3; ++k) {
        // Each ghost takes seven slots and its body is the first, so copy k's body is slot 7k.
        const cpVect c = centreOfSlot(layer, 7 * k);  // the body
        EXPECT_NEAR(c.x, 100 * k, 1e-3) << k;
        EXPECT_NEAR(c.y, 400, 1e-3) << k;
    }
    // Ten ticks move each copy ten frames on, and with one point per frame each body moves ten to
    // the right.
    for (int t = 0; t < 10; ++t) archive->tick(0);
    layer->updateSprites();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centreOfSlot(layer, 7 * k).x, 100 * k + 10, 1e-3) << k;
    // Slots past the shown ghosts stay hidden.
    EXPECT_EQ(layer->maxZentsInLayer(), 3);
}

TEST_F(GhostRunDrawTest, TheSameStartPlacesTheSameQuads) {
    auto run = [](std::vector<ccVertex2F>* verts, std::vector<int>* indices) {
        // Resetting inside the lambda gives both calls the same random start. Everything the
        // archive draws from the random numbers then repeats.
        RandomHelper::resetUnsafe();
        RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData(
            "same", arrayOf({runEntry("a", leap(), 4, false), runEntry("b", swing(), 2, false)}));
        SimpleSavedZentLayer* layer = a->layerOfTarget(1);
        // 500 ticks is more than twice the 240-frame runs, so the copies pass their ends and
        // restart before the picture is taken.
        for (int t = 0; t < 500; ++t) {
            a->tick(0);
            layer->updateSprites();
        }
        *verts = layer->verts();
        // Collects the current frame of every run on all three layers, in order, so any difference
        // in spacing or restarts shows up.
        for (int l = 0; l < 3; ++l)
            for (const auto& r : a->savedRunsOfLayer(l)) indices->push_back(r->currentNdx());
    };
    std::vector<ccVertex2F> first, second;
    std::vector<int> firstNdx, secondNdx;
    run(&first, &firstNdx);
    run(&second, &secondNdx);
    EXPECT_EQ(firstNdx, secondNdx);
    ASSERT_EQ(first.size(), second.size());
    // A non-empty vertex list keeps the loop below from passing without comparing anything.
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i) {
        // Exact equality: the same start must give the same floats, not merely close ones.
        ASSERT_EQ(first[i].x, second[i].x) << i;
        ASSERT_EQ(first[i].y, second[i].y) << i;
    }
}

TEST_F(GhostRunDrawTest, WalkingShowsTheWalkSpritesThreeFramesEach) {
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData("walk", arrayOf({runEntry("w", walk(), 1)}));
    SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
    std::vector<int> shown;
    for (int i = 0; i < 48; ++i) {
        // No tick here: only updateSprites advances the walking counter, one step per call.
        layer->updateSprites();
        EXPECT_TRUE(slotHidden(layer, 0)) << "no body while walking";
        // Only slot 1, the walking sprite, is drawn; the body and the other five slots stay at the
        // hidden coordinate.
        for (int s = 2; s < 7; ++s) EXPECT_TRUE(slotHidden(layer, s)) << s;
        // Vertex 4 is the first corner of slot 1. Its left texture coordinate identifies which of
        // the first eight run pictures is shown.
        const float left = layer->texCoords()[4].x;  // slot 1, first corner
        int sprite = -1;
        // When no picture matches, sprite stays -1 and the check below fails for that call.
        for (int k = 0; k < 8; ++k)
            if (layer->runFrames()[static_cast<size_t>(k)].left == left) sprite = k;
        shown.push_back(sprite);
    }
    // Counter 1, 2, ... 23, 0: sprites 0 0 1 1 1 2 2 2 ... 7 7 7 0, and round again.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(shown[static_cast<size_t>(i)], ((i + 1) % 24) / 3) << i;
    // Along the floor: the walking sprite lies along x.
    const auto& v = layer->verts();
    // Vertices 4 and 5 form slot 1's first edge. Equal y and growing x lay the sprite along +x,
    // square to the floor normal (0, 1).
    EXPECT_NEAR(v[5].y - v[4].y, 0, 1e-3);
    EXPECT_GT(v[5].x - v[4].x, 0);
}

TEST_F(GhostRunDrawTest, AGhostAtRestInTheAirFacesUpWithItsWidestFans) {
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData(
        "rest", arrayOf({runEntry("s", RunFrame::initAt(cpv(500, 400), cpvzero, RunFrame::kAir)->writeData(), 1)}));
    SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
    SavedRun* run = layer->currentlyActiveRuns()[0].get();
    // 400 calls let the fan directions ease to where they settle.
    for (int i = 0; i < 400; ++i) layer->updateSprites();
    const auto& v = layer->verts();
    // The body's first edge, from vertex 0 to vertex 1, gives the heading; at rest in the air it
    // should point straight up.
    const cpVect along = cpvnormalize(cpv(v[1].x - v[0].x, v[1].y - v[0].y));
    EXPECT_NEAR(along.x, 0, 1e-4);
    EXPECT_NEAR(along.y, 1, 1e-4) << "heading straight up";
    // The fans settle at 100 degrees either side of the heading, and their outer tentacles 60
    // degrees further out.
    const double left = ChipmunkHelper::angleFrom(cpv(0, 1), run->oldLTDir());
    // angleFrom gives a signed angle, so the two fans must have opposite signs.
    const double right = ChipmunkHelper::angleFrom(cpv(0, 1), run->oldRTDir());
    EXPECT_NEAR(std::fabs(left), 100 * kPi / 180, 0.02);
    EXPECT_NEAR(std::fabs(right), 100 * kPi / 180, 0.02);
    EXPECT_LT(left * right, 0) << "one fan to each side";
    // Tentacle 0 lies 60 degrees round from its fan's middle (its quad points back to the root).
    const cpVect tentacle0 = cpvneg(cpv(v[5].x - v[4].x, v[5].y - v[4].y));
    // The angle is measured from the left fan's middle to tentacle 0.
    EXPECT_NEAR(ChipmunkHelper::angleFrom(run->oldLTDir(), tentacle0), 60 * kPi / 180, 1e-3);
    // Tentacle 1 (divisor 6) goes round its 21 pictures in 126 frames, tentacle 0 (divisor 2) in 42.
    run->frameCounters() = {};
    for (int i = 0; i < 125; ++i) layer->updateSprites();
    // 125 calls stay one short of the 126-frame cycle, which is 21 pictures times divisor 6.
    EXPECT_EQ(run->frameCounters()[1], 125);
    layer->updateSprites();
    EXPECT_EQ(run->frameCounters()[1], 0);
    // 126 is 3 times 42, so tentacle 0 wraps on the same call as tentacle 1.
    EXPECT_EQ(run->frameCounters()[0], 0);
}

TEST_F(GhostRunDrawTest, FansOpenWithSpeedAndHangWiderOnARope) {
    // A ghost holding one frame: its fans settle at the fan angle either side of the heading, and the
    // outer tentacles lie the spread further out.
    struct Case {
        const char* what;
        RefPtr<RunFrame> frame;
        double fanDegrees;
        double spreadDegrees;
    };
    // The widest fan and spread belong to a still ghost in the air. Speed narrows the spread and
    // widens the fan, and a rope widens the fan even at rest.
    const Case cases[] = {
        {"in the air, still", RunFrame::initAt(cpv(500, 400), cpvzero, RunFrame::kAir), 100, 60},
        {"in the air, half speed", RunFrame::initAt(cpv(500, 400), cpv(100, 0), RunFrame::kAir), 135, 40},
        {"in the air, full speed", RunFrame::initAt(cpv(500, 400), cpv(400, -10), RunFrame::kAir), 170, 20},
        {"on a rope, still", RopeFrame::initAt(cpv(500, 400), cpvzero, cpv(500, 600), 200), 130, 40},
        {"on a rope, full speed", RopeFrame::initAt(cpv(500, 400), cpv(300, -100), cpv(500, 600), 200), 170, 20},
    };
    for (const Case& c : cases) {
        RefPtr<ZentRunArchive> archive =
            ZentRunArchive::initWithLevelData("fans", arrayOf({runEntry("f", c.frame->writeData(), 1)}));
        SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
        SavedRun* run = layer->currentlyActiveRuns()[0].get();
        // 600 calls, more than in the resting test, so that the faster cases also settle within
        // the 0.01 tolerance.
        for (int i = 0; i < 600; ++i) layer->updateSprites();
        // The heading is the velocity plus an upward push, 100 on a rope and 10 in the air. In the
        // air at full speed, (400, -10) + (0, 10) gives (400, 0), so the heading is +x. On a rope
        // at full speed, (300, -100) + (0, 100) also gives +x.
        const cpVect heading = cpvnormalize(cpvadd(c.frame->vel(), cpv(0, c.frame->drawRope() ? 100 : 10)));
        const double left = ChipmunkHelper::angleFrom(heading, run->oldLTDir());
        const double right = ChipmunkHelper::angleFrom(heading, run->oldRTDir());
        EXPECT_NEAR(std::fabs(left), c.fanDegrees * kPi / 180, 0.01) << c.what;
        EXPECT_NEAR(std::fabs(right), c.fanDegrees * kPi / 180, 0.01) << c.what;
        EXPECT_LT(left * right, 0) << c.what;
        const auto& v = layer->verts();
        // Tentacle 0's quad points back to its root, so negating its first edge gives its
        // direction out from the body.
        const cpVect tentacle0 = cpvneg(cpv(v[5].x - v[4].x, v[5].y - v[4].y));
        EXPECT_NEAR(ChipmunkHelper::angleFrom(run->oldLTDir(), tentacle0), c.spreadDegrees * kPi / 180, 1e-3) << c.what;
        // The rope index is 6 only when the ghost is on a rope and 0 otherwise.
        EXPECT_EQ(layer->nCurrentRopeNdx(), c.frame->drawRope() ? 6 : 0) << c.what;
    }
}

TEST_F(GhostRunDrawTest, RopesHiddenGhostsAndEmptyLayers) {
    // The ghost hangs at (100, 100), still, on a rope anchored 200 above at (100, 300).
    const std::string rope = RopeFrame::initAt(cpv(100, 100), cpv(0, 0), cpv(100, 300), 200)->writeData();
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData(
        "rope", arrayOf({runEntry("r", rope, 1), runEntry("empty", "", 1)}));
    SimpleSavedZentLayer* layer = archive->layerOfTarget(1);
    layer->updateSprites();
    ASSERT_EQ(layer->nCurrentRopeNdx(), 6);
    const auto& r = layer->ropeVerts();
    // From the body up to the anchor, 1.5 wide.
    EXPECT_NEAR(r[0].x, 99.25, 1e-4);
    EXPECT_NEAR(r[1].x, 100.75, 1e-4);
    // Vertices 0 and 1 lie at the body end (y = 100) and vertex 2 at the anchor (y = 300).
    EXPECT_NEAR(r[0].y, 100, 1e-4);
    EXPECT_NEAR(r[2].y, 300, 1e-4);
    // The run without frames shows the hidden frame: all seven slots off screen.
    ASSERT_EQ(layer->currentlyActiveRuns().size(), 2u);
    // The second run's seven slots are 7 to 13.
    for (int s = 7; s < 14; ++s) EXPECT_TRUE(slotHidden(layer, s)) << s;
    // Layers without runs have no slots and draw nothing.
    EXPECT_EQ(archive->layerOfTarget(0)->nSprites(), 0);
    RefPtr<CCScene> root = CCScene::node();
    root->addChild(archive->layerOfTarget(0));
    const std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root.get(), kW, kH);
    bool black = true;
    // Checks the red, green and blue of every pixel, four bytes each, and ignores alpha; a single
    // lit pixel makes the check fail.
    for (size_t i = 0; i < px.size(); i += 4) black = black && px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
    EXPECT_TRUE(black);
    root->removeAllChildrenWithCleanup(true);
}

}  // namespace
