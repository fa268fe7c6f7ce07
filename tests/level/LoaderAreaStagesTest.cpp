// What the area, surface, chain and sprite stages make of small fixture levels.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Defaults.h"
#include "level/BatchNodeData.h"
#include "effects/SlimeAreaConstruct.h"
#include "level/LoaderTestSupport.h"
#include "physics/Chain2.h"
#include "render/Chain2Layer.h"
#include "physics/HingedMetalArea.h"
#include "physics/MetalArea.h"
#include "physics/SpikeArea.h"
#include "physics/TriggerArea.h"
#include "physics/WaterArea.h"
#include "render/GLHelper.h"
#include "render/ParallaxBatchNode.h"

namespace {

using namespace fixture;

// Builds a CHAIN_TAG record with the given custom entries, a speed of 50, a link length of 10 and
// one straight path part from (0, 0) to (100, 0), so every test chain has a path of its own.
std::string chainRecord(const std::string& id, const std::string& custom) {
    return record(id, "CHAIN_TAG", "{0, 0}", box(50, 0, 100, 10),
                  custom + texts({{"chain_speed", "50"}, {"chain_link_length", "10"}}) +
                      "<key>chain_path</key><array><dict>" +
                      texts({{"type", "straight_part"}, {"start_pos", "{0, 0}"}, {"end_pos", "{100, 0}"}}) + "</dict></array>");
}

// belt is given "FALSE" and plain the exact "false", so only plain is hidden. door is a chain
// motor aimed at belt, while plain_hinge only names belt as its path parent. Of the two extra
// sounds, only snd is enabled.
TEST_F(LoaderTest, ChainsHingesAndTheirSounds) {
    const std::string chains =
        "<key>chains</key><dict>" +
        chainRecord("belt", texts({{"chainVisible", "FALSE"}, {"pushSpeedToChain", "other"}, {"linkedChainSpeedMultiplier", "2"}})) +
        chainRecord("plain", texts({{"chainVisible", "false"}, {"maxSpeed", "250"}, {"damping", "0.5"}})) + "</dict>";
    loadFixture(level(record("door", "METAL_AREA_TAG", "{200, 0}", box(200, 0, 40, 10),
                             texts({{"isHinged", "true"}, {"isChainMotor", "true"}, {"targetChain", "belt"}})) +
                          record("plain_hinge", "METAL_AREA_TAG", "{300, 0}", box(300, 0, 40, 10),
                                 texts({{"isHinged", "true"}, {"pathParent", "belt"}})),
                      record("snd", "CHAIN_EXTRA_SOUND_TAG", "{0, 0}", "", texts({{"targetChain", "belt"}, {"sound_enabled", "true"}})) +
                          record("quiet", "CHAIN_EXTRA_SOUND_TAG", "{0, 0}", "", texts({{"targetChain", "plain"}})),
                      chains));
    // Chains are found by record ID. A failed cast yields null, and the ASSERT then stops the test
    // before any null is used.
    auto* belt = dynamic_cast<Chain2*>(named("belt"));
    auto* plain = dynamic_cast<Chain2*>(named("plain"));
    ASSERT_TRUE(belt && plain);
    // Defaults of the key table; only the exact "false" hides a chain.
    EXPECT_EQ(belt->chainMaxSpeed(), 600.0f);
    EXPECT_EQ(belt->chainDamping(), 1.0f);
    EXPECT_TRUE(belt->isVisible());
    EXPECT_EQ(belt->linkedChainID(), "other");
    EXPECT_EQ(belt->linkedChainSpeedMultiplier(), 2.0f);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_EQ(plain->chainMaxSpeed(), 250.0f);
    EXPECT_EQ(plain->chainDamping(), 0.5f);
    // The depth colour of the chain's depth (z 0: black), opaque.
    EXPECT_EQ(belt->color(), (ccColor4F{0, 0, 0, 1}));
    // The chain's renderer is registered as a patch node under its own name.
    EXPECT_TRUE(ParallaxBatchNode::patchNodeWithName(belt->renderer()->name()));
    // The extra sound joins its chain only when enabled.
    EXPECT_EQ(belt->extraSounds().size(), 1u);
    EXPECT_TRUE(plain->extraSounds().empty());

    // A chain motor drives its hinge; a plain hinge has no tick parent whatever its record says.
    auto* door = dynamic_cast<HingedMetalArea*>(named("door"));
    ASSERT_TRUE(door);
    EXPECT_EQ(door->parentChain(), static_cast<FreeSurface*>(belt));
    auto* plainHinge = dynamic_cast<HingedMetalArea*>(named("plain_hinge"));
    ASSERT_TRUE(plainHinge);
    // A plain hinge ignores its pathParent of "belt", so it has neither a tick parent name nor a
    // tick parent.
    EXPECT_TRUE(plainHinge->tickParentUniqueName().empty());
    EXPECT_FALSE(plainHinge->tickParent());
}

// A plain hinge that gives its hinged moment gets a body of that mass and moment, at rest, pinned where
// it stands, so that it can swing; without one it keeps the placed body and is not pinned.
TEST_F(LoaderTest, PlainHingeWithItsMomentSwingsOnItsPin) {
    // Both hinges are alike except that seesaw gives a hingedMoment of 5000.
    loadFixture(level(record("seesaw", "METAL_AREA_TAG", "{300, 100}", box(300, 100, 120, 10),
                             texts({{"isHinged", "true"}, {"hingedMoment", "5000"}})) +
                          record("stiff", "METAL_AREA_TAG", "{600, 100}", box(600, 100, 120, 10), texts({{"isHinged", "true"}})),
                      ""));
    auto* seesaw = dynamic_cast<HingedMetalArea*>(named("seesaw"));
    auto* stiff = dynamic_cast<HingedMetalArea*>(named("stiff"));
    ASSERT_TRUE(seesaw && stiff);
    EXPECT_EQ(seesaw->hingeType(), HingedMetalArea::kPlainHinge);
    ASSERT_NE(seesaw->hinge(), nullptr);
    // The single hingedMoment value sets both the mass and the moment, 5000 each.
    EXPECT_DOUBLE_EQ(cpBodyGetMass(seesaw->body()), 5000);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(seesaw->body()), 5000);
    EXPECT_EQ(cpBodyGetAngularVelocity(seesaw->body()), 0) << "starts at rest";
    EXPECT_EQ(stiff->hinge(), nullptr);
    // Without a moment, stiff keeps its placed body: its mass is not finite and its angular
    // velocity is 0.1, not the rest state of seesaw.
    EXPECT_FALSE(std::isfinite(cpBodyGetMass(stiff->body())));
    EXPECT_DOUBLE_EQ(cpBodyGetAngularVelocity(stiff->body()), 0.1);

    // A push off-centre turns it about the point where it stands, and its picture follows.
    cpBodyApplyImpulseAtWorldPoint(seesaw->body(), cpv(0, -2000), cpv(350, 100));
    for (int i = 0; i < 30; ++i) world->tick(1.0f / 60, false);
    EXPECT_LT(cpBodyGetAngle(seesaw->body()), -0.05);
    EXPECT_NEAR(seesaw->pos().x, 300, 1e-3);
    EXPECT_NEAR(seesaw->pos().y, 100, 1e-3);
    EXPECT_TRUE(seesaw->dirty());
}

// Each record checks one part of the area stage: the screen-border flags of the spikes, the
// trigger lists of the two sensors, water triangles, a coloured fill at z -3000 and a slime area
// with a four-corner crude outline.
TEST_F(LoaderTest, AreasOfTheirRecords) {
    loadFixture(level(record("spikes", "SPIKE_TAG", "{100, 50}", box(100, 50, 20, 20),
                             texts({{"leftBorderRel", "true"}, {"rightBorderRel", "true"}})) +
                          record("sensor", "TRIGGER_AREA_TAG", "{0, 0}", box(0, 0, 20, 20),
                                 texts({{"reactToZent", "0"}, {"reactToTriggers", "crate"}, {"onlyIfZentWalks", "true"}})) +
                          record("plain_trigger", "TRIGGER_AREA_TAG", "{0, 0}", box(0, 0, 20, 20), texts({{"reactToZent", ""}})) +
                          record("pool", "WATER_TAG", "{0, 0}", box(0, 0, 50, 50)) +
                          record("fill", "FILL_TAG", "{0, 0}", box(0, 0, 50, 50) + texts({{"z_order", "-3000"}}),
                                 texts({{"customColorMode", "true"}})) +
                          record("goo", "SLIME_AREA_TAG", "{0, 0}", box(0, 0, 50, 50),
                                 texts({{"slime_group2", "true"}, {"dontShootParticles", "true"}}) +
                                     "<key>crudeOutline</key><array><string>{-25, 25}</string><string>{25, 25}</string>"
                                     "<string>{25, -25}</string><string>{-25, -25}</string></array>"),
                      ""));
    // Stuck to the screen borders, but placed from the reference view: where the record puts it,
    // in any window.
    EXPECT_EQ(named("spikes")->pos(), cpv(100, 50));

    auto* sensor = dynamic_cast<TriggerArea*>(named("sensor"));
    ASSERT_TRUE(sensor);
    // The single reactToTriggers entry becomes a one-item list. plain_trigger sets no
    // reactToTriggers, so its list is empty.
    EXPECT_EQ(sensor->reactToTriggers(), std::vector<std::string>{"crate"});
    EXPECT_TRUE(sensor->onlyIfZentWalks());
    auto* plainTrigger = dynamic_cast<TriggerArea*>(named("plain_trigger"));
    ASSERT_TRUE(plainTrigger);
    EXPECT_TRUE(plainTrigger->reactToTriggers().empty());

    auto* pool = dynamic_cast<WaterArea*>(named("pool"));
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->trianglesRD());

    auto* fill = dynamic_cast<MetalArea*>(named("fill"));
    ASSERT_TRUE(fill);
    // A FILL_TAG record becomes a MetalArea with no physics shapes, since it is only drawn.
    EXPECT_TRUE(fill->customColorMode());
    EXPECT_TRUE(fill->shapes().empty());

    // slime_group2 sets group2, dontShootParticles turns off shredder particles, and the four
    // outline points give four inner edges.
    auto* goo = dynamic_cast<SlimeAreaConstruct*>(named("goo"));
    ASSERT_TRUE(goo);
    EXPECT_TRUE(goo->group2());
    EXPECT_FALSE(goo->shootShredderParticles());
    ASSERT_TRUE(goo->innerEdges());
    EXPECT_EQ(goo->innerEdges()->edges().size(), 4u);
    EXPECT_FALSE(goo->affectedByGravity());
}

// glow asks for colour multiply, the slime test and a stencil, while tiles asks for none of them.
// The sprites check the depth colour, their own colour, hiding, the slime sheet and relative
// placement.
TEST_F(LoaderTest, BatchNodesAndSpritesOfTheirRecords) {
    const std::string nodes =
        "<key>batch_nodes</key><dict>"
        "<key>glow</key><dict>" + texts({{"id", "glow"}, {"sheet_name", "level_tiles"}, {"z_order", "-100"}}) +
        "<key>custom_data</key><dict>" + texts({{"useColorMultiply", "true"}, {"slimeTest", "true"}, {"is_stenciled", "true"}}) +
        "</dict></dict>"
        "<key>tiles</key><dict>" + texts({{"id", "tiles"}, {"sheet_name", "level_tiles"}, {"z_order", "-2000"}}) + "</dict></dict>";
    // A static SPRITE_TAG record at (100, 200) showing rock_tile.png on the given sheet; extra
    // adds entries outside custom_data.
    auto spriteRecord = [](const std::string& id, const std::string& sheet, const std::string& custom, const std::string& extra = "") {
        return record(id, "SPRITE_TAG", "{100, 200}",
                      texts({{"lh_sprite_name", "rock_tile.png"}, {"parent_sheet", sheet}, {"zl_dynamic", "false"}}) + extra, custom);
    };
    loadFixture(level("", spriteRecord("depth", "tiles", "") + spriteRecord("half", "tiles", texts({{"zIndex", "0.5"}})) +
                              spriteRecord("own", "tiles", texts({{"predefinedColors", "true"}}), texts({{"color", "{0, 0, 1, 0.5}"}})) +
                              spriteRecord("hidden", "tiles", texts({{"showSprite", "false"}})) +
                              record("goo", "SPRITE_TAG", "{100, 200}",
                                     texts({{"lh_sprite_name", "slime_drop.png"}, {"parent_sheet", "slime"}, {"zl_dynamic", "false"}})) +
                              record("moving", "SPRITE_TAG", "{300, 200}",
                                     texts({{"lh_sprite_name", "rock_tile.png"}, {"parent_sheet", "tiles"}}),
                                     texts({{"relPositioning", "true"}, {"parentRelPos", "{512, 384}"}})),
                      nodes));
    auto* glow = dynamic_cast<ParallaxBatchNode*>(ParallaxBatchNode::patchNodeWithName("glow"));
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->stencilMode(), 3);  // the shredder stencil wins over the slime test
    auto* tiles = dynamic_cast<ParallaxBatchNode*>(ParallaxBatchNode::patchNodeWithName("tiles"));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->stencilMode(), 0);

    auto& sprites = loader->spritesByName();
    // Unpacks colorForZ's packed value: the low byte is red, the next byte green, the third blue.
    auto colour = [](uint32_t packed) {
        return ccColor3B{static_cast<uint8_t>(packed & 0xff), static_cast<uint8_t>((packed >> 8) & 0xff),
                         static_cast<uint8_t>((packed >> 16) & 0xff)};
    };
    // depth takes the colour of its layer's z of -2000. half, with a zIndex of 0.5, takes the
    // colour of z 50.
    EXPECT_EQ(sprites.at("depth")->color(), colour(ZentLevelLoader::colorForZ(-2000)));
    EXPECT_EQ(sprites.at("half")->color(), colour(ZentLevelLoader::colorForZ(50)));
    // The record's own colour and opacity.
    EXPECT_EQ(sprites.at("own")->color(), (ccColor3B{0, 0, 255}));
    // An alpha of 0.5 becomes opacity 127, by the same cut scaling as colours.
    EXPECT_EQ(sprites.at("own")->opacity(), 127);
    // showSprite false keeps the sprite out of spritesByName altogether.
    EXPECT_EQ(sprites.count("hidden"), 0u);
    // The slime layer keeps the frame's colours.
    EXPECT_EQ(sprites.at("goo")->color(), (ccColor3B{255, 255, 255}));
    // parent_sheet names the batch node, so the sprite hangs under the tiles layer.
    EXPECT_EQ(sprites.at("depth")->parent(), static_cast<CCNode*>(tiles));

    // A screen-relative moving sprite is placed from the reference view: at the record's position
    // in any window.
    PhysConstruct* moving = named("moving");
    ASSERT_TRUE(moving);
    // relPositioning with a parentRelPos still leaves the body at the record's (300, 200), and the
    // sprite sits on the body.
    EXPECT_EQ(moving->pos(), cpv(300, 200));
    EXPECT_EQ(sprites.at("moving")->position(), CCPoint(moving->pos().x, moving->pos().y));
}

// a_tiles names no format and b_tiles asks for RGBA_8888 on the same sheet, and only one format is
// kept per sheet file.
TEST_F(LoaderTest, ALayersSheetIsLoadedInTheFormatOfTheLastLayerThatNamesIt) {
    auto layer = [](const std::string& id, const std::string& format) {
        return "<key>" + id + "</key><dict>" + texts({{"id", id}, {"sheet_name", "level_tiles"}}) +
               (format.empty() ? "" : texts({{"pixelFormat", format}})) + "</dict>";
    };
    loadFixture(level("", "", "<key>batch_nodes</key><dict>" + layer("a_tiles", "") + layer("b_tiles", "RGBA_8888") + "</dict>"));
    // Formats are keyed by the sheet's file name with ".plist" added, so both layers map to a
    // single entry.
    const auto& formats = TextureStore::instance()->pixelFormats();
    ASSERT_EQ(formats.count("level_tiles.plist"), 1u);
    EXPECT_EQ(formats.at("level_tiles.plist"), BatchNodeData::kPixelFormatRGBA8888);
}

}  // namespace
