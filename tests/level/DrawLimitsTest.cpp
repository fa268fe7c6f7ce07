// Levels that ask a frame for more than it draws: chains of tiny links and layers with more sprites
// than one draw call holds. The loader builds what a frame draws, the level plays and draws, and
// what was cut is said in one line.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/CCSpriteBatchNode.h"
#include "framework/CCTextureAtlas.h"
#include "level/LoaderTestSupport.h"
#include "physics/Chain2.h"
#include "render/Chain2Layer.h"
#include "render/ParallaxBatchNode.h"

namespace {

using namespace fixture;

// The lines of a log that contain `text`.
std::vector<std::string> linesWith(const std::string& log, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

// A few world steps, then every layer of the level drawn once; the GL reports no error.
void playAndDraw(LoaderTest& t) {
    for (int i = 0; i < 3; ++i) t.world->tick(0.85f / 60.0f, false);
    for (ParallaxBatchNodeProtocol* layer : ParallaxBatchNode::patchNodesOfLevel()) layer->layerNode()->visit();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LoaderTest, ChainsOfTinyLinksGetWhatAFrameDrawsWithLinksThatSpanTheirRings) {
    StderrCapture capture;
    loadFixtureFile("tiny_chain_links");
    auto* tiny = dynamic_cast<Chain2*>(named("tiny"));
    auto* fine = dynamic_cast<Chain2*>(named("fine"));
    auto* plain = dynamic_cast<Chain2*>(named("plain"));
    ASSERT_TRUE(tiny && fine && plain);

    // A chain that asks for few links keeps them as they are; the two that ask for more than a level
    // draws share what is left, about half each.
    EXPECT_EQ(plain->nLinks(), 9);
    EXPECT_EQ(plain->linkLength(), 10.0f);
    constexpr int kLeft = ZentLevelLoader::kMaxChainLinksPerLevel - 9;
    for (Chain2* chain : {tiny, fine}) {
        SCOPED_TRACE(chain->uniqueName());
        EXPECT_GT(chain->linksAskedFor(), Chain2::kMaxLinks);
        EXPECT_LE(chain->nLinks(), Chain2::kMaxLinks);
        EXPECT_GE(chain->nLinks(), kLeft / 2);
        // The links are lengthened so that the ring is still covered: n links and the free last
        // length make up the ring.
        EXPECT_NEAR(chain->linkLength() * (chain->nLinks() + 1), chain->chainLength(), chain->chainLength() * 1e-5);
    }
    EXPECT_EQ(tiny->nLinks() + fine->nLinks() + plain->nLinks(), ZentLevelLoader::kMaxChainLinksPerLevel);

    // The level runs and draws its chains, each now in one draw call.
    playAndDraw(*this);
    for (Chain2* chain : {tiny, fine, plain}) EXPECT_EQ(chain->renderer()->lastDrawCalls(), 1);
    EXPECT_GT(tiny->totalOffset() + tiny->firstLinkOffset(), 0) << "the links move";

    // One line says what was cut, naming the level; no chain speaks for itself.
    const std::string log = capture.text();
    const std::vector<std::string> said = linesWith(log, "capped");
    ASSERT_EQ(said.size(), 1u) << log;
    EXPECT_NE(said[0].find("level \"tiny_chain_links\": 2 chains capped at 32759 links"), std::string::npos) << said[0];
    EXPECT_TRUE(linesWith(log, "Chain2 \"").empty()) << log;
}

// A chain alone gets the whole cap of a chain; one that asks for exactly the cap keeps its links.
TEST_F(LoaderTest, AChainAloneGetsTheCapOfAChain) {
    auto chain = [](const std::string& id, const std::string& linkLength, double length) {
        return "<key>" + id + "</key><dict>" + texts({{"id", id}, {"type", "CHAIN_TAG"}, {"pos", "{0, 0}"}}) +
               "<key>custom_data</key><dict>" + texts({{"chain_speed", "10"}, {"chain_link_length", linkLength}}) +
               "<key>chain_path</key><array><dict>" +
               texts({{"type", "straight_part"}, {"start_pos", "{0, 0}"}, {"end_pos", "{" + std::to_string(length) + ", 0}"}}) +
               "</dict></array></dict></dict>";
    };
    const struct {
        const char* linkLength;
        double length;
        int links;
        const char* logged;
    } cases[] = {
        {"0.0001", 5000, Chain2::kMaxLinks, "1 chain "},
        {"1", Chain2::kMaxLinks + 1, Chain2::kMaxLinks, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkLength);
        StderrCapture capture;
        loadFixture(level("", "", "<key>chains</key><dict>" + chain("belt", c.linkLength, c.length) + "</dict>"));
        auto* belt = dynamic_cast<Chain2*>(named("belt"));
        ASSERT_TRUE(belt);
        EXPECT_EQ(belt->nLinks(), c.links);
        playAndDraw(*this);
        EXPECT_EQ(belt->renderer()->lastDrawCalls(), 2);
        const std::vector<std::string> said = linesWith(capture.text(), "capped");
        EXPECT_TRUE(linesWith(capture.text(), "Chain2 \"").empty()) << capture.text();
        if (c.logged) {
            ASSERT_EQ(said.size(), 1u) << capture.text();
            EXPECT_NE(said[0].find(c.logged), std::string::npos) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << capture.text();
        }
    }
}

// A layer given more sprites than one draw call holds draws as many as it holds; the records past
// it get no sprite, and one line counts them (not lines for each from the batch).
TEST_F(LoaderTest, SpritesPastALayersCapacityAreLeftOutInOneLine) {
    constexpr unsigned kCapacity = CCTextureAtlas::kMaxCapacity;
    constexpr unsigned kExtra = 40;
    const std::string nodes = "<key>batch_nodes</key><dict>"
                              "<key>tiles</key><dict>" +
                              texts({{"id", "tiles"}, {"sheet_name", "level_tiles"}, {"z_order", "-2000"}}) +
                              "</dict><key>near</key><dict>" +
                              texts({{"id", "near"}, {"sheet_name", "level_tiles"}, {"z_order", "-100"}}) + "</dict></dict>";
    std::string sprites;
    auto sprite = [&](const std::string& id, const std::string& layer, bool dynamic) {
        sprites += record(id, "SPRITE_TAG", "{100, 200}",
                          texts({{"lh_sprite_name", "rock_tile.png"}, {"parent_sheet", layer}, {"zl_dynamic", dynamic ? "true" : "false"}}));
    };
    // Names in the order the loader takes them: the last kExtra of the full layer are left out,
    // among them a moving one, which keeps its construct.
    for (unsigned i = 0; i < kCapacity + kExtra - 1; ++i) sprite(fmt::format("s{:05}", i), "tiles", false);
    sprite("z_moving", "tiles", true);
    sprite("a_near", "near", false);
    StderrCapture capture;
    loadFixture(level("", sprites, nodes));

    auto* tiles = dynamic_cast<CCSpriteBatchNode*>(ParallaxBatchNode::patchNodeWithName("tiles"));
    auto* near = dynamic_cast<CCSpriteBatchNode*>(ParallaxBatchNode::patchNodeWithName("near"));
    ASSERT_TRUE(tiles && near);
    EXPECT_EQ(tiles->descendants().size(), size_t(kCapacity));
    EXPECT_EQ(tiles->textureAtlas()->capacity(), kCapacity) << "the atlas grows to all that 16-bit indices address";
    EXPECT_EQ(near->descendants().size(), 1u);
    EXPECT_EQ(tiles->spritesNotDrawn(), 0u) << "the loader asks before it adds";
    const auto& byName = loader->spritesByName();
    EXPECT_EQ(byName.size(), size_t(kCapacity) + 1);
    EXPECT_TRUE(byName.count(fmt::format("s{:05}", kCapacity - 1)));
    EXPECT_FALSE(byName.count(fmt::format("s{:05}", kCapacity)));
    EXPECT_FALSE(byName.count("z_moving"));
    EXPECT_TRUE(named("z_moving")) << "a moving record left without its sprite still moves";

    playAndDraw(*this);
    const std::string log = capture.text();
    const std::vector<std::string> said = linesWith(log, "sprite");
    ASSERT_EQ(said.size(), 1u) << said.size() << " lines, the first: " << (said.empty() ? "" : said[0]);
    EXPECT_NE(said[0].find(fmt::format("level \"fixture\": {} sprites past batch capacity", kExtra)), std::string::npos)
        << said[0];
    EXPECT_TRUE(linesWith(log, "atlas").empty());
}

}  // namespace
