// The bundle's sounds as the game meets them: every sound group the code plays is a group of the
// bundled settings whose files decode, and every level of the level order starts its own song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/SoundGroup.h"
#include "audio/SoundSettings.h"
#include "audio/SoundSourcesHandler.h"
#include "audio/ZetSoundSource.h"
#include "audio/ZentDJ.h"
#include "core/EventSystem.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "framework/audio/AudioTestSupport.h"
#include "framework/audio/MusicPlayer.h"
#include "level/LevelOrder2.h"
#include "platform/Files.h"
#include "support/ContentBundle.h"
#include "SoundTestSupport.h"
#include "progress/SavedStats.h"

namespace {

using soundtest::kRate;
constexpr float kTick = 1.0f / 60.0f;

// The group names the game plays, by the code that plays them.
const char* const kPlayedGroups[] = {
    // the creature (its own source), its landing, steps and deaths
    "ZENT_JUMP", "ZENT_EAT_STARTED", "ZENT_PART_EATED", "ZENT_TENTACLE_SHOOT", "ZENT_TENTACLE_RELEASE",
    "CONTINUOUS_ZENT_BRAKE", "CONTINUOUS_ZENT_WALK", "CONTINUOUS_ZENT_RUN", "CONTINUOUS_ZENT_PULL", "ZENT_GRABS_BUNNY",
    "ZENT_LANDS", "ZENT_DIES", "ZENT_SUICIDED", "ZENT_STEP", "ZENT_TENTACLE_GRAB_BUNNY_PART", "ZENT_EXPLOSION_DEATH",
    "ZENT_SHREDDER_DEATH",
    // the goal bunnies: white, black and final-level looks, their idles, closeness and hummer
    "BUNNY_GRABBED", "BUNNY_DAMAGED", "BUNNY_DIED", "BUNNY_BLACK_GRABBED", "BUNNY_BLACK_DAMAGED", "BUNNY_BLACK_DIED",
    "BUNNY_BT_GRABBED", "BUNNY_BT_DAMAGED", "BUNNY_BT_DIED", "BUNNY_ROPE_TIGHTEN", "BUNNY_IDLE", "BUNNY_IDLE2",
    "DUMMYBUNNY_IDLE1", "DUMMYBUNNY_IDLE2", "DUMMYBUNNY_IDLE3", "DUMMYBUNNY_IDLE4", "BT_IDLE1", "BT_IDLE2", "BT_IDLE3",
    "BT_IDLE4", "CONTINUOUS_BUNNY_CLOSE", "CONTINUOUS_SECRET_BUNNY_CLOSE", "DUMMYBUNNY_HUMMER",
    // collisions of parts with the ground, slime balls
    "GROUND_COLLISION_ZENT_PART", "GROUND_COLLISION_BUNNY_PART", "GROUND_COLLISION_METAL_BUNNY_PART",
    "SLIME_SMALL_COLLISION", "SLIME_BIG_COLLISION", "SLIME_GROUND_COLLISION",
    // the menu sound source and the menus, the fade layer, overlays
    "BUTTON_CLICK", "BUTTON_DISABLED_CLICK", "DISABLED_CLICK", "MENU_STAR_GOT_BRONZE", "MENU_STAR_GOT_SECRET",
    "MENU_STAR_GOT_SILVER", "MENU_STAR_GOT_GOLD", "MENU_STAR_GOT_BRONZE_DW", "MENU_STAR_GOT_SILVER_DW",
    "MENU_STAR_GOT_GOLD_DW", "MENU_PERSONAL_BEST", "MENU_WORLD_RECORD", "MENU_OPENED", "TRANSITION_TO_DARK_WORLD",
    "TRANSITION_FROM_DARK_WORLD", "SUB_MENU_OPENING", "SUB_MENU_CLOSING", "MENU_CHECK", "MENU_TEXT",
    "MENU_SLIDER_TICK", "MENU_SLIDER_TICK_MUSIC", "MENU_SLIDER_TICK_AMBIENT", "FHM_PASSED", "FHM_NEW_RECORD",
    "FHM_WORLD_RECORD", "FHM_SECRET_FOUND", "BFS_OVERLAY_IN", "BFS_OVERLAY_OUT", "BTW_LOCKED_TOUCH",
    // the machine of the final level and the hummers of the levels' objects
    "BTT_DASH", "BTT_DASH_FIRST", "BTT_DASH_YELL", "BTT_MOVE_SOUND", "BTT_SHREDDER_SOUND", "BTT_SHREDDER_SOUND_HIGH",
    "BTT_SHREDDER_SOUND_HIGH2", "DYNAMIC_HUMMER_1", "DYNAMIC_HUMMER_2", "DYNAMIC_HUMMER_ELEC_1", "DYNAMIC_HUMMER_ELEC_2",
    "DYNAMIC_HUMMER_PISTONS_1", "DYNAMIC_HUMMER_PISTONS_2", "DYNAMIC_HUMMER_FINALBOSS_1", "DYNAMIC_HUMMER_FINALBOSS_2",
    // named by the bundled levels' scripts
    "DWOA_LOCK_OPEN",
};

class BundleSounds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(testsupport::contentDir() / "generated_files.txt"))
            GTEST_SKIP() << "the generated bundle is missing: run scripts/content";
        engine = AudioEngine::startLoopback(kRate);
        if (engine->mode() != AudioEngine::Mode::Loopback) GTEST_SKIP() << "no loopback device";
        EventSystem::initializeEventSystem();
    }
    void TearDown() override {
        EventSystem::teardown();
        AudioEngine::shutdown();
    }
    // Runs the engine for the time; the root mean square of the left channel.
    double render(double seconds) { return audiotest::rms(audiotest::left(soundtest::renderLoopback(engine, seconds))); }

    testsupport::ContentBundle bundle;
    AudioEngine* engine = nullptr;
};

TEST_F(BundleSounds, EveryGroupTheCodePlaysIsInTheSettingsWithFilesThatDecode) {
    auto text = Files::readText((testsupport::contentDir() / "sound_settings.txt").string());
    ASSERT_TRUE(text);
    auto settings = makeRef<SoundSettings>(*text, false);
    std::set<std::string> files;
    for (const char* name : kPlayedGroups) {
        SCOPED_TRACE(name);
        auto it = settings->groupsByDataName().find(name);
        ASSERT_NE(it, settings->groupsByDataName().end()) << "played by the code, but left to the default group";
        EXPECT_FALSE(it->second->soundEffects.empty());
        for (const std::string& f : it->second->soundEffects) {
            EXPECT_FALSE(f.empty());
            files.insert(f);
        }
    }
    // Every file of every group, played or not, decodes from the bundle.
    for (const auto& [name, group] : settings->groupsByDataName())
        for (const std::string& f : group->soundEffects) files.insert(f);
    for (const std::string& f : files) EXPECT_TRUE(engine->preloadEffect(f)) << f;
}

// The creature catching an exploded bunny: in one step it plays its catch, the bunny its own, and each
// of the legs handed to the feast (up to nine) its grab of a body part. With the bundle's settings and
// files at full effects volume the mix of that step stays below full scale.
TEST_F(BundleSounds, AllLegsGrabbingTheBunnyInOneStepStayBelowFullScale) {
    auto text = Files::readText((testsupport::contentDir() / "sound_settings.txt").string());
    ASSERT_TRUE(text);
    SoundSettings::setInstance(makeRef<SoundSettings>(*text));
    ZetSoundSource::initializeLevel();
    ZetSoundSource::setVolumeSettings(1, 1, 1);
    auto creature = makeRef<ZetSoundSource>();
    for (const char* g : {"ZENT_GRABS_BUNNY", "ZENT_TENTACLE_GRAB_BUNNY_PART"}) creature->initGroupOfDataName(g);
    auto bunny = makeRef<ZetSoundSource>();
    bunny->initGroupOfDataName("BUNNY_GRABBED");

    const auto sounding = [](ZetSoundSource* s, const char* group) {
        int n = 0;
        for (const auto& v : s->groupForName(group)->soundSources()) n += v.source && v.source->isPlaying() ? 1 : 0;
        return n;
    };
    creature->playOnceFromGroup("ZENT_GRABS_BUNNY");
    bunny->playOnceFromGroup("BUNNY_GRABBED");
    for (int leg = 0; leg < 9; ++leg) creature->playOnceFromGroup("ZENT_TENTACLE_GRAB_BUNNY_PART");
    EXPECT_GE(sounding(creature.get(), "ZENT_GRABS_BUNNY") + sounding(bunny.get(), "BUNNY_GRABBED"), 1);
    float peak = 0;
    int laterGrabs = 0;
    for (int tick = 0; tick < 30; ++tick) {
        // A leg that grabs a part a few steps later is heard again.
        if (tick == 8) {
            creature->playOnceFromGroup("ZENT_TENTACLE_GRAB_BUNNY_PART");
            laterGrabs = sounding(creature.get(), "ZENT_TENTACLE_GRAB_BUNNY_PART");
        }
        creature->tick(kTick);
        bunny->tick(kTick);
        SoundSourcesHandler::instance()->tick(kTick);
        for (float v : soundtest::renderLoopback(engine, kTick)) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GE(laterGrabs, 1);
    EXPECT_GT(peak, 0.1f) << "the grabs sound";
    EXPECT_LT(peak, 1.0f);
    ZetSoundSource::teardownLevel();
    SoundSettings::setInstance(nullptr);
}

class LevelSongs : public BundleSounds {
protected:
    void SetUp() override {
        BundleSounds::SetUp();
        if (IsSkipped()) return;
        stats.setDontSave(true);
        SavedStats::setInstance(&stats);
        order = LevelOrder2::loadFromWorldMap();
        ASSERT_TRUE(order);
        ZentDJ::resetInstance();
        ZentDJ::setSoundSettings(1, false);
        dj = ZentDJ::instance();
    }
    void TearDown() override {
        ZentDJ::resetInstance();
        ZentDJ::setSoundSettings(1, false);
        if (order) order->inDarkWorld = false;
        order.reset();
        SavedStats::setInstance(nullptr);
        BundleSounds::TearDown();
    }
    // Ticks the music manager and the engine together for the time; the music's loudness after.
    double settle(double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            dj->tick(kTick);
            render(kTick);
        }
        return render(0.25);
    }

    SavedStats stats;
    RefPtr<LevelOrder2> order;
    ZentDJ* dj = nullptr;
};

TEST_F(LevelSongs, EveryNodeNamesItsThreeSongsAndEachIsInTheBundle) {
    const std::set<std::string> nodes = {"node_tutorial", "node_level01", "node_level02", "node_level03",
                                         "node_level04", "node_level05", "node_level06", "node_level07",
                                         "node_level08", "node_level09", "node_tutorial10", "node_boss"};
    std::set<std::string> seen;
    for (const auto& [id, node] : order->nodesByID) {
        SCOPED_TRACE(id);
        seen.insert(id);
        for (const std::string* song : {&node->levelSong, &node->dwLevelSong, &node->ambientSong}) {
            ASSERT_FALSE(song->empty());
            EXPECT_TRUE(ZentDJ::soundFile(*song)) << *song;
        }
    }
    EXPECT_EQ(seen, nodes);
}

TEST_F(LevelSongs, StartingALevelPlaysItsNodesSong) {
    struct Row {
        const char* level;
        bool ambient, darkWorld;
        const char* song;
    };
    const Row rows[] = {
        {"j_tutorial_01", false, false, "zent_tutorial_gm.mp3"}, {"level01", false, false, "zent_forest_gm.mp3"},
        {"level03", false, false, "zent_forest_gm.mp3"},         {"level04", false, false, "zent_cave_gm.mp3"},
        {"level07", false, false, "zent_ruins_gm.mp3"},          {"level01_dw", false, true, "zent_dark_world_gm.mp3"},
        {"level05", true, false, "zent_ambient_gm.mp3"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        ZentDJ::setSoundSettings(1, r.ambient);
        order->inDarkWorld = r.darkWorld;
        dj->onLevelLoaded(r.level);
        const double loudness = settle(1.0);
        EXPECT_EQ(dj->currentSong(), r.song);
        ASSERT_TRUE(engine->music().isPlaying());
        EXPECT_EQ(std::filesystem::path(engine->music().currentFile()).filename(), r.song);
        EXPECT_GT(loudness, 0.01) << "the song sounds";
    }
    // The boss fight waits for its script: its song is named, but the music fades out and stops.
    ZentDJ::setSoundSettings(1, false);
    order->inDarkWorld = false;
    dj->onLevelLoaded("final_boss_test_4");
    settle(1.0);
    EXPECT_FALSE(engine->music().isPlaying());
    EventSystem::fire("START_MUSIC", nullptr, "zent_boss_gm.mp3");
    EXPECT_GT(settle(1.0), 0.01);
    EXPECT_EQ(dj->currentSong(), "zent_boss_gm.mp3");
}

}  // namespace
