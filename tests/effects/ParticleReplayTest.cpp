// Particles in a whole level run: a scripted live run on a bundled level, then its recorded gestures
// replayed in the same program, must show the same particles at the same positions at chosen ticks;
// and the level's pooled emitters are the same objects all run long (no emitter is made in play).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MyNavigationController.h"
#include "core/GameRunner.h"
#include "core/SimulationTimer.h"
#include "effects/BetterParticleSystem.h"
#include "effects/ParticleEmitterPool.h"
#include "framework/CCDirector.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "platform/Files.h"
#include "scene/GameSimulationLayer.h"
#include "support/ContentBundle.h"

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(ZENT_SOURCE_DIR) / "content";
const char* const kLevel = "level01";
const std::vector<int64_t> kChosenTicks = {30, 60, 90, 120, 150, 180, 210, 240};

struct ScriptedTouch {
    int64_t downAt, upAt;
    float x, y;
};

// Every particle of every particle system in the layer in front of the creature, in child order.
struct Snapshot {
    std::vector<std::string> groups;
    std::vector<CCPoint> positions;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    Snapshot s;
    GameRunner* world = GameRunner::instance();
    CCNode* layer = world ? world->beforeZentLayer() : nullptr;
    if (!layer) return s;
    for (const auto& child : layer->children()) {
        auto* p = dynamic_cast<BetterParticleSystem*>(child.get());
        if (!p) continue;
        s.groups.push_back(p->particleGroup());
        for (unsigned i = 0; i < p->particleCount(); ++i) s.positions.push_back(p->particles()[i].pos);
    }
    return s;
}

std::set<const BetterParticleSystem*> pooledEmitters() {
    std::set<const BetterParticleSystem*> out;
    for (const auto& [name, group] : ParticleEmitterPool::instance()->emitterGroups()) {
        for (const auto& e : group->freeEmitters()) out.insert(e.get());
        for (const auto& e : group->emittersInUse()) out.insert(e.get());
    }
    return out;
}

}  // namespace

class ParticleReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        root = fs::temp_directory_path() / ("zent-particle-replay-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "docs");
        oldFormat = CCTexture2D::defaultAlphaPixelFormat();
        AudioEngine::startSilent();
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        Files::setBundleDir(kContent);
        Files::setDocumentsDir(root / "docs");
    }
    void TearDown() override {
        if (!testsupport::hasContent()) return;  // skipped before SetUp started anything
        stop();
        GameSimulationLayer::setDirectStartLevel("");
        CCDirector::purgeSharedDirector();
        MyNavigationController::setStartFinished(false);
        // The last level's pooled emitters and the textures, frames and programs of the game's
        // context are not for the next test.
        ParticleEmitterPool::instance()->tearDownLevel();
        CCTexture2D::setDefaultAlphaPixelFormat(oldFormat);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCShaderCache::purgeSharedShaderCache();
        ccGLInvalidateStateCache();
        fs::remove_all(root);
    }
    void stop() {
        if (delegate) delegate->shutdown();
        delegate.reset();
    }
    void frame() {
        delegate->window()->makeCurrent();
        delegate->drawFrame();
        delegate->window()->swapBuffers();
    }
    static int64_t tick() { return SimulationTimer::instance() ? SimulationTimer::instance()->timeStamp() : -1; }

    // The game started headless on the test level, run until the level's first tick is done.
    void start() {
        RunOptions o;
        o.headless = true;
        o.bundleDir = kContent.string();
        GameSimulationLayer::setDirectStartLevel(kLevel);
        delegate = makeRef<AppDelegate>();
        ASSERT_TRUE(delegate->application(o));
        delegate->onLifecycle(LifecycleEvent::DidBecomeActive);
        for (int i = 0; i < 200 && !(GameSimulationLayer::instance() && GameSimulationLayer::instance()->firstTickDone());
             ++i)
            frame();
        ASSERT_TRUE(GameSimulationLayer::instance() && GameSimulationLayer::instance()->firstTickDone());
    }

    fs::path root;
    RefPtr<AppDelegate> delegate;
    int oldFormat = 0;  // the game switches the default texture format
};

TEST_F(ParticleReplay, AReplayedRunShowsTheSameParticlesAndThePoolNeverGrows) {
    // Taps throw the rope, the hold walks: grabs, landings and steps.
    const std::vector<ScriptedTouch> script = {
        {20, 24, 700, 300}, {60, 100, 800, 420}, {130, 131, 300, 260}, {170, 215, 250, 500}};
    const int64_t lastTick = kChosenTicks.back();

    std::map<int64_t, Snapshot> live;
    ASSERT_NO_FATAL_FAILURE(start());
    GameSimulationLayer* layer = GameSimulationLayer::instance();
    const std::set<const BetterParticleSystem*> emitters = pooledEmitters();
    ASSERT_FALSE(emitters.empty());
    size_t mostParticles = 0;
    for (int guard = 0; guard < 2000 && tick() < lastTick; ++guard) {
        const int64_t now = tick();
        for (const ScriptedTouch& t : script) {
            if (now == t.downAt) delegate->onTouches(TouchPhase::Began, {{0, t.x, t.y}});
            if (now == t.upAt) delegate->onTouches(TouchPhase::Ended, {{0, t.x, t.y}});
        }
        frame();
        ASSERT_EQ(GameSimulationLayer::instance(), layer) << "the level changed during the scripted run";
        for (int64_t chosen : kChosenTicks) {
            if (tick() != chosen || live.count(chosen)) continue;
            live[chosen] = snapshot();
            mostParticles = std::max(mostParticles, live[chosen].positions.size());
            EXPECT_EQ(pooledEmitters(), emitters) << "tick " << chosen << ": the pool made or lost emitters";
        }
    }
    ASSERT_EQ(live.size(), kChosenTicks.size());
    EXPECT_GT(mostParticles, 0u) << "the run showed no particles at the chosen ticks";
    const std::vector<RefPtr<GestureCommand>> recorded = layer->defaultController()->recordedGestures();
    ASSERT_FALSE(recorded.empty());
    stop();

    // The replay restarts the level once the first one has run its first step.
    ASSERT_NO_FATAL_FAILURE(start());
    GameSimulationLayer* first = GameSimulationLayer::instance();
    delegate->setReplay(recorded, kLevel, false);
    std::map<int64_t, Snapshot> replayed;
    for (int guard = 0; guard < 3000 && replayed.size() < kChosenTicks.size(); ++guard) {
        frame();
        if (GameSimulationLayer::instance() == first) continue;
        for (int64_t chosen : kChosenTicks)
            if (tick() == chosen && !replayed.count(chosen)) replayed[chosen] = snapshot();
    }
    ASSERT_EQ(replayed.size(), kChosenTicks.size());
    for (int64_t chosen : kChosenTicks) {
        EXPECT_EQ(replayed[chosen].groups, live[chosen].groups) << "tick " << chosen;
        EXPECT_TRUE(replayed[chosen].positions == live[chosen].positions)
            << "tick " << chosen << ": " << replayed[chosen].positions.size() << " particles replayed, "
            << live[chosen].positions.size() << " live";
    }
}
