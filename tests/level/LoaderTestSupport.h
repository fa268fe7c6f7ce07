/*
 * Loads levels into a GameRunner that the test holds, either from the bundle by name or from plist
 * text built with the fixture helpers. SetUp makes a headless GL view current, switches to the
 * generated bundle, and readies the texture store and the loader statics. TearDown ends the level
 * and restores the bundle. Each load first ends any earlier level and resets the event system, the
 * event memory and the parallax batch nodes, then builds a ZentLevelLoader and starts a world on
 * it, so one test can load several levels in turn. The fixture namespace writes record, shape and
 * level text for plistDoc to wrap.
 */
#pragma once
// A level loaded through the staged loader into a world, over the bundle in content/ with a headless
// GL context (sheets, batch nodes and sprites are real).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/EventMemory.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "render/ParallaxBatchNode.h"
#include "support/HeadlessGL.h"

class LoaderTest : public testing::Test {
public:
    void SetUp() override {
        // Skipping here leaves ready_ false, so TearDown does nothing for a skipped test.
        if (!hasGeneratedBundle()) GTEST_SKIP() << "the generated bundle is missing: run scripts/content";
        GLView* view = testsupport::headlessView(64, 64);
        ASSERT_TRUE(view) << "no headless GL context";
        // The GL context is made current first, and the texture store and loader statics below are
        // set up on it.
        view->makeCurrent();
        // The bundle path in use before the switch is kept so that TearDown can put it back.
        previousBundle_ = switchToGeneratedBundle();
        TextureStore::initializeTextureStore();
        ZentLevelLoader::initStatics();
        ready_ = true;
    }
    void TearDown() override {
        // There is nothing to undo when SetUp skipped or stopped on a failed assertion before its
        // last line.
        if (!ready_) return;
        endLevel();
        if (TextureStore* s = TextureStore::instance()) s->release();
        restoreBundle(previousBundle_);
    }

    // Per-level state the level scene sets up before a level is built.
    void beginLevel(const std::string& name) {
        // Any earlier level is ended first, so a second load in the same test starts from fresh
        // per-level state and a fresh world.
        endLevel();
        EventSystem::initializeEventSystem();
        // The event memory is started under the level name; the restart test in LoaderStagesTest
        // expects a repeated name to keep the events fired so far.
        EventMemory::initializeLevel(name);
        ParallaxBatchNode::initLevel();
    }
    void endLevel() {
        // The world is dropped before the loader, since the world was built from loader.get().
        world.reset();
        loader.reset();
        ParallaxBatchNode::tearDownLevel();
        EventSystem::teardown();
    }

    // Reads the level with a loader and starts a world with it.
    void load(const std::string& name, const std::set<int>* keys = nullptr, bool videoMode = false) {
        beginLevel(name);
        std::string error;
        // On failure, error receives the reason that is printed by the assertion below.
        loader = ZentLevelLoader::initWithLevel(name, keys, videoMode, &error);
        // When this assertion fails, load returns before start(), so world stays null, because
        // beginLevel already reset it.
        ASSERT_TRUE(loader) << error;
        start();
    }
    // Starts a world with a loader over a fixture reader.
    void loadFixture(const std::string& xmlBody, const std::string& name = "fixture") {
        loadFixtureRoot(parsePlist(plistDoc(xmlBody)), name);
    }
    // Starts a world with a loader over a level file of tests/level/fixtures, named after it.
    void loadFixtureFile(const std::string& name) { loadFixtureRoot(readFixture(name + ".cpd"), name); }
    void loadFixtureRoot(const PlistValue& root, const std::string& name) {
        beginLevel(name);
        auto reader = makeRef<LevelDataReader>();
        // The reader is given the level name plus ".cpd" as its file name.
        ASSERT_TRUE(reader->initWithDict(root, name + ".cpd"));
        loader = ZentLevelLoader::initWithLevelName(name, reader.get(), nullptr, false);
        start();
    }
    void start() {
        // The same loader is passed to the GameRunner constructor and again to
        // startWithLevelLoader.
        world = makeRef<GameRunner>(loader.get());
        world->startWithLevelLoader(loader.get(), nullptr);
    }

    template <class T>
    size_t countOf() const {
        // A construct counts when its dynamic type is T or derives from T.
        size_t n = 0;
        for (const auto& c : world->constructs())
            if (dynamic_cast<T*>(c.get())) ++n;
        return n;
    }
    template <class T>
    size_t tickablesOf() const {
        size_t n = 0;
        for (const auto& t : world->tickables())
            if (dynamic_cast<T*>(t.get())) ++n;
        return n;
    }
    // A null result means no construct carries that ID, and the tests use it to show that a record
    // was skipped.
    PhysConstruct* named(const std::string& id) const { return world->findConstructWithID(id); }

    RefPtr<ZentLevelLoader> loader;
    RefPtr<GameRunner> world;

private:
    std::filesystem::path previousBundle_;
    bool ready_ = false;
};

// Record texts for fixture levels.
namespace fixture {
// For example, texts({{"id", "a"}}) gives "<key>id</key><string>a</string>". Keys come out in the
// order they were given.
inline std::string texts(std::initializer_list<std::pair<std::string, std::string>> kv) {
    std::string s;
    for (auto& [k, v] : kv) s += "<key>" + k + "</key><string>" + v + "</string>";
    return s;
}
inline std::string record(const std::string& id, const std::string& type, const std::string& pos, const std::string& extra = "",
                          const std::string& custom = "") {
    // Every record carries id, type and pos texts. The extra text is spliced raw at the record's
    // dict level, and custom goes into a custom_data dict only when it is non-empty.
    std::string s = "<key>" + id + "</key><dict>" + texts({{"id", id}, {"type", type}, {"pos", pos}}) + extra;
    if (!custom.empty()) s += "<key>custom_data</key><dict>" + custom + "</dict>";
    return s + "</dict>";
}
inline std::string box(double x, double y, double w, double h) {
    // std::to_string writes six decimals, so a corner at 10 is written as "10.000000".
    auto p = [](double a, double b) { return "<string>{" + std::to_string(a) + ", " + std::to_string(b) + "}</string>"; };
    // The corners run top-left, top-right, bottom-right, bottom-left. For example, box(0, 0, 20,
    // 20) gives {-10, 10}, {10, 10}, {10, -10}, {-10, -10} as one polygon nested in the shapes
    // array.
    return "<key>shapes</key><array><array>" + p(x - w / 2, y + h / 2) + p(x + w / 2, y + h / 2) + p(x + w / 2, y - h / 2) +
           p(x - w / 2, y - h / 2) + "</array></array>";
}
inline std::string level(const std::string& constructs, const std::string& sprites, const std::string& more = "") {
    // The constructs and sprites dicts are always written, even when empty. The more text adds
    // top-level keys such as paths, batch_nodes or surface_outlines.
    return "<dict><key>constructs</key><dict>" + constructs + "</dict><key>sprites</key><dict>" + sprites + "</dict>" + more +
           "</dict>";
}
}  // namespace fixture
