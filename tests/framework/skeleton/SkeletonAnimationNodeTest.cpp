// The skeleton node: loading from files (and what a bad file leaves), stepping by the scheduler
// while running, the listeners, and drawing on the headless GL context against a committed
// picture (tests/framework/skeleton/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <filesystem>
#include <fstream>

#include "SkeletonTestSupport.h"
#include "framework/CCDirector.h"
#include "framework/GLTestSupport.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "support/TestOutput.h"

namespace {

class SkeletonNodeDraw : public GLDrawTest {
protected:
    RefPtr<SkeletonAnimation> load(float scale = 1) {
        auto node = SkeletonAnimation::skeletonWithFile(skeltest::fixture("test_skeleton.json"),
                                                        skeltest::fixture("test_skeleton.atlas"), scale);
        EXPECT_TRUE(node && node->isLoaded());
        return node;
    }

    void expectSkeletonGolden(const std::string& name, const std::vector<uint8_t>& px) {
        const std::string path = std::string(ZENT_SOURCE_DIR) + "/tests/framework/skeleton/golden/" + name + ".png";
        const char* update = std::getenv("ZENT_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(Screenshot::writePng(path, kWidth, kHeight, px));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> expected;
        if (!Screenshot::readPng(path, w, h, expected) || w != kWidth || h != kHeight) {
            Screenshot::writePng(testsupport::testOutputPath("golden_actual_" + name + ".png"), kWidth, kHeight, px);
            FAIL() << "golden image " << path << " missing; run with ZENT_UPDATE_GOLDEN=1";
        }
        if (px != expected) {
            const std::filesystem::path actual = testsupport::testOutputPath("golden_actual_" + name + ".png");
            Screenshot::writePng(actual, kWidth, kHeight, px);
            ADD_FAILURE() << name << " differs; drawn picture written to " << actual;
        }
    }
};

}  // namespace

TEST_F(SkeletonNodeDraw, DrawsRegionsInDrawOrderWithTint) {
    // Left: the setup pose at 1.5x. The body (red, yellow top) stands upright; the arm (green,
    // white hand, stored turned in the atlas) points right from the body's tip and is drawn over
    // it; a blue mesh (the cape) covers the body's middle.
    auto plain = load(1.5f);
    ASSERT_TRUE(plain);
    plain->setPosition(ccp(20, 8));

    // Right: "wave" at 0.5 s (arm straight up, badge shown at half alpha, the cape's upper corners
    // pulled halfway along with the arm), tinted and faded.
    auto waving = load(1.5f);
    ASSERT_TRUE(waving);
    waving->setPosition(ccp(66, 8));
    ASSERT_TRUE(waving->setAnimationForTrack(0, "wave", false));
    for (int i = 0; i < 30; ++i) waving->update(1.0f / 60.0f);
    waving->setColor({255, 160, 160});
    waving->setOpacity(200);

    auto root = CCNode::node();
    root->addChild(plain.get());
    root->addChild(waving.get());
    root->visit();
    auto px = grab();

    auto expectPixel = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = at(px, x, y);
        EXPECT_EQ((int)p[0], r) << x << "," << y;
        EXPECT_EQ((int)p[1], g) << x << "," << y;
        EXPECT_EQ((int)p[2], b) << x << "," << y;
    };
    expectPixel(20, 30, 200, 40, 40);   // body
    expectPixel(20, 15, 40, 40, 220);   // the blue cape mesh over it
    expectPixel(17, 36, 240, 220, 40);  // the body's yellow top, left of the arm
    expectPixel(30, 37, 40, 200, 40);   // arm, over the body's top
    expectPixel(42, 37, 255, 255, 255);  // hand at the arm's far end: the turned region reads right
    expectPixel(20, 45, 64, 64, 64);    // background above
    expectSkeletonGolden("skeleton_drawn", px);
}

TEST_F(SkeletonNodeDraw, BadFilesGiveAnEmptyNode) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zent_skeleton_bad";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    const std::string goodJson = skeltest::fixture("test_skeleton.json");
    const std::string goodAtlas = skeltest::fixture("test_skeleton.atlas");
    struct Case {
        std::string json, atlas;
    };
    const Case cases[] = {
        {goodJson, (dir / "missing.atlas").string()},
        {(dir / "missing.json").string(), goodAtlas},
        {write("broken.json", "{\"bones\": [ {\"name\": 3} ]}"), goodAtlas},
        {goodJson, write("noimage.atlas", "nothing_here.png\nsize: 32,32\nbody\n  xy: 0,0\n  size: 8,20\n")},
        {write("garbage.json", std::string("\x89PNG\r\n\x1a\n\0\0", 10)), goodAtlas},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json + " / " + c.atlas);
        auto node = SkeletonAnimation::skeletonWithFile(c.json, c.atlas);
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->isLoaded());
        // Every operation is harmless on it.
        EXPECT_EQ(node->setAnimationForTrack(0, "wave", true), nullptr);
        EXPECT_EQ(node->addAnimationForTrack(0, "wave", true), nullptr);
        node->clearTracks();
        node->setTimeScale(2);
        node->setEventListener([](int, const skel::Event&) {});
        node->update(1.0f / 60.0f);
        node->visit();
    }
    std::filesystem::remove_all(dir);
}

TEST(SkeletonNode, SchedulerStepsItWhileRunningAndListenersHearIt) {
    auto data = skeltest::fixtureData();
    ASSERT_TRUE(data);
    auto node = SkeletonAnimation::skeletonWithData(data.get());
    ASSERT_TRUE(node->isLoaded());
    std::vector<std::string> heard;
    int frame = 0;
    node->setEventListener([&](int, const skel::Event& e) { heard.push_back(fmt::format("{} {}", frame, e.data->name)); });
    node->setCompleteListener([&](int track, int loops) { heard.push_back(fmt::format("{} end {} {}", frame, track, loops)); });
    ASSERT_TRUE(node->setAnimationForTrack(0, "wave", false));
    // Posed at once: the arm is at the start of the wave.
    EXPECT_NEAR(node->skeleton()->findBone("arm")->rotation, -90, 1e-4);

    CCScheduler* scheduler = node->scheduler();
    ASSERT_TRUE(scheduler);
    // Not in a running scene: the scheduler leaves it alone.
    for (frame = 1; frame <= 10; ++frame) scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(node->currentForTrack(0)->trackTime(), 0);

    node->onEnter();
    for (frame = 1; frame <= 70; ++frame) scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"30 STOMP", "60 STOMP", "60 end 0 1"}));
    // Leaving with a clean-up stops it; entering again starts it again.
    node->onExit();
    node->cleanup();
    ASSERT_TRUE(node->setAnimationForTrack(0, "wave", false));
    heard.clear();
    for (frame = 1; frame <= 40; ++frame) scheduler->update(1.0f / 60.0f);
    EXPECT_TRUE(heard.empty());
    node->onEnter();
    for (frame = 1; frame <= 40; ++frame) scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"30 STOMP"}));
    node->onExit();
    node->cleanup();

    // Time scale doubles the pace; the node keeps itself alive through a listener that drops it.
    auto fast = SkeletonAnimation::skeletonWithData(data.get());
    fast->setTimeScale(2);
    EXPECT_FLOAT_EQ(fast->timeScale(), 2);
    SkeletonAnimation* raw = fast.get();
    RefPtr<SkeletonAnimation> holder = std::move(fast);
    int completions = 0;
    raw->setCompleteListener([&](int, int) {
        ++completions;
        holder.reset();
    });
    raw->retain();  // the test's own reference while it steps the node by hand
    raw->setAnimationForTrack(0, "jump", true);
    for (int i = 0; i < 15; ++i) raw->update(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    raw->release();
}

TEST(SkeletonNode, MeshVerticesFollowTheirWeightedBones) {
    auto data = skeltest::fixtureData();
    ASSERT_TRUE(data);
    auto node = SkeletonAnimation::skeletonWithData(data.get());
    const int cape = data->findSlot("cape");
    std::vector<ccV3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    auto capeCorners = [&] {
        vertices.clear();
        indices.clear();
        EXPECT_EQ(node->slotVertices(cape, vertices, indices), 4u);
        std::vector<std::pair<float, float>> out;
        for (const auto& v : vertices) out.push_back({v.vertices.x, v.vertices.y});
        return out;
    };
    auto expectCorners = [&](const std::vector<std::pair<float, float>>& expected) {
        const auto got = capeCorners();
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, expected[i].first, 1e-4) << i;
            EXPECT_NEAR(got[i].second, expected[i].second, 1e-4) << i;
        }
    };
    // Setup pose: a square from (-4, 2) to (4, 12); both bones agree on the shared corners.
    expectCorners({{-4, 2}, {4, 2}, {4, 12}, {-4, 12}});
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));

    // wave at 0.5: the body moved right by 8/3 and the arm turned up; the upper corners are half
    // the body's place for them and half the arm's.
    ASSERT_TRUE(node->setAnimationForTrack(0, "wave", false));
    for (int i = 0; i < 30; ++i) node->update(1.0f / 60.0f);
    const float bx = 4 - 4 / 3.0f;
    expectCorners({{bx - 4, 2}, {bx + 4, 2}, {bx + 6, 18}, {bx + 2, 14}});

    // Indices count from where the slot's vertices start.
    std::vector<ccV3F_C4B_T2F> more(3);
    indices.clear();
    node->slotVertices(cape, more, indices);
    EXPECT_EQ(indices.front(), 3);
    EXPECT_EQ(node->slotVertices(99, more, indices), 0u);
    EXPECT_EQ(node->slotVertices(data->findSlot("badge"), more, indices), 4u);  // region: 4 corners
}

TEST_F(SkeletonNodeDraw, LoadsByFileNameFromTheBundle) {
    const std::filesystem::path saved = Files::bundleDir();
    Files::setBundleDir(skeltest::fixture(""));
    // Folder parts are ignored: files are looked up by name in the bundle, the page image too.
    auto node = SkeletonAnimation::skeletonWithFile("spinedata/test_skeleton.json", "../test_skeleton.atlas");
    Files::setBundleDir(saved);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isLoaded());
    const skel::Attachment* body = node->skeleton()->findSlot("body")->attachment;
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->texture);
    EXPECT_EQ(body->texture->pixelsWide(), 32);
}
