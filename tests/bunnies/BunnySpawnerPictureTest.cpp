// A shot bunny hanging on its ropes as the level scene layers it: the bunny's part pictures and limb
// strips behind the creature, and over them the three textured ropes from the rope layer. Drawn
// headless and compared with a golden picture (tests/bunnies/golden/; ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/CreatureTestSupport.h"
#include "bunnies/BunnyRope.h"
#include "bunnies/BunnySpawner.h"
#include "bunnies/ExplodingBunny.h"
#include "bunnies/MultiSpriteConstruct.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "level/LevelDataReader.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "physics/PhysConstructBase.h"
#include "render/RopeLayer.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"

namespace {

constexpr int kW = 200, kH = 200;

class BunnySpawnerPicture : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        if (!view_) return;
        ZENT_SKIP_WITHOUT_CONTENT();
        bundle_.emplace(std::initializer_list<const char*>{"bunnyparts.plist"});
        previousTemplates_ = ZentLevelLoader::particlesData();
        RefPtr<LevelDataReader> templates = LevelDataReader::readerWithLevel("new_particles");
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()), templates);
        // The world's loader makes the parts' pictures.
        loader_ = ZentLevelLoader::initWithLevelName("new_particles", templates.get(), nullptr, false);
        previousStore_ = TextureStore::instance();
        store_ = makeRef<TextureStore>();
        TextureStore::setInstance(store_.get());
        creaturetest::startLevelSystems();
        PhysConstructBase::initializeLevel();
        world = makeRef<GameRunner>(loader_.get());
        world->setRendererDelegate(&renderer);
        ropes = RopeLayer::node();
    }
    void TearDown() override {
        if (!view_) return;
        spawner.reset();
        ropes.reset();
        world.reset();
        loader_.reset();
        EventSystem::teardown();
        TextureStore::setInstance(previousStore_);
        store_.reset();
        ZentLevelLoader::setTemplateReaders(RefPtr<LevelDataReader>(ZentLevelLoader::particlesTemplatesData()),
                                            previousTemplates_);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    GLView* view_ = nullptr;
    creaturetest::LayerRenderer renderer;
    RefPtr<GameRunner> world;
    RefPtr<RopeLayer> ropes;
    RefPtr<BunnySpawner> spawner;

private:
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<LevelDataReader> previousTemplates_;
    RefPtr<ZentLevelLoader> loader_;
    TextureStore* previousStore_ = nullptr;
    RefPtr<TextureStore> store_;
};

TEST_F(BunnySpawnerPicture, ABunnyOnItsRopes) {
    ASSERT_TRUE(view_) << "no headless GL context";
    std::vector<RefPtr<VectorWrapper>> path;
    // Shot slowly from under the main rope's end, a moment later the bunny swings out on the two leg
    // ropes tied to its feet (limbs 0 and 1).
    for (cpVect p : {cpv(105, 196), cpv(92, 175), cpv(100, 150)}) path.push_back(VectorWrapper::wrap(p));
    spawner = BunnySpawner::initAt(cpv(100, 100), cpv(1, 0), {{"rope", path}});
    spawner->setShootSpeed(30);
    world->spawnPhysConstruct(spawner.get());
    EventSystem::fire("SPAWN_BUNNY");
    ASSERT_TRUE(spawner->spawnedBunny());
    ASSERT_EQ(spawner->spawnedRopes().size(), 3u);
    ASSERT_EQ(ropes->ropes().size(), 3u) << "every rope joins the rope layer";
    for (int i = 0; i < 30; ++i) world->tick(creaturetest::kFrame, false);
    EXPECT_EQ(spawner->spawnedBunny()->partGroups().size(), 1u) << "still whole";

    for (const auto& rope : spawner->spawnedRopes()) {
        ASSERT_TRUE(rope->renderData());
        EXPECT_GT(rope->renderData()->nVerts(), 4);
        EXPECT_NE(rope->verletRope()->texture(), 0u) << "rope_texture.png is in the bundle";
    }
    // The parts' pictures are behind the creature, with the limb strips.
    for (const auto& part : spawner->spawnedBunny()->bodyParts())
        for (const auto& sprite : part->sprites()) EXPECT_EQ(sprite->parent(), world->behindZentLayer());

    testsupport::pixelSpaceState(kW, kH);
    glClearColor(0.22f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    world->behindZentLayer()->visit();
    ropes->visit();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glFinish();
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/bunnies/golden/bunny_on_ropes.png", kW, kH,
                              view_->readPixels(), 2);
}

}  // namespace
