#pragma once
// Shared by the menu button and overlay tests: a silent director, a world to tick the buttons, the
// bundled images, and a record of the menu sounds played.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "audio/MenuSoundSource.h"
#include "core/EventListener.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCDirector.h"
#include "framework/CCScene.h"
#include "support/ContentBundle.h"
#include "support/SdlEvents.h"
#include "support/TouchFeed.h"

namespace menutest {

// Collects the names of the sound groups played once with their event logging on.
class SoundLog : public Ref, public EventListener {
public:
    void notifyEvent(const std::string&, Ref*, const EventPayload& event) override {
        if (event.isText()) played.push_back(event.text());
    }
    int count(const std::string& name) const {
        int n = 0;
        for (auto& p : played) n += p == name;
        return n;
    }
    std::vector<std::string> played;
};

inline SDL_Event mouse(Uint32 type, int x, int y) { return testsupport::mouseButtonEvent(type, x, y); }

class MenuFixture : public ::testing::Test {
protected:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        // The images and fonts are made by scripts/content, which the test script runs first.
        if (!std::filesystem::exists(testsupport::contentDir() / "musta_nappi_kk.png")) {
            skipped = true;
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        }
        director = testsupport::startDirectorWithoutGL();
        Defaults::initWithDisplaySize(CCSize(kW, kH));
        bundle.emplace();
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
        menuSound = MenuSoundSource::init();
        sounds = makeRef<SoundLog>();
        for (const char* g : {"BUTTON_CLICK", "BUTTON_DISABLED_CLICK", "SUB_MENU_CLOSING"})
            menuSound->soundSource()->groupForName(g)->setVolumeClasses(true, false, false);
        EventSystem::instance()->registerListener(sounds.get(), "EVENT_PLAYED_ONCE");
        scene = CCScene::node();
        director->runWithScene(scene.get());
        director->drawScene();
    }
    void TearDown() override {
        if (skipped) return;
        feed.clear();
        if (scene) scene->removeAllChildrenWithCleanup(true);
        scene.reset();
        world.reset();
        menuSound.reset();
        EventSystem::teardown();
        sounds.reset();
        bundle.reset();
        Defaults::clearDisplaySize();
        CCDirector::purgeSharedDirector();
    }

    // A click of the mouse at a window point (y down), as the application feeds it.
    void click(int x, int y) { feed.send(director, {mouse(SDL_MOUSEBUTTONDOWN, x, y), mouse(SDL_MOUSEBUTTONUP, x, y)}); }
    // World ticks while paused: only what ticks in paused mode moves.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(0, true);
    }

    bool skipped = false;
    CCDirector* director = nullptr;
    std::optional<testsupport::ContentBundle> bundle;
    RefPtr<GameRunner> world;
    RefPtr<MenuSoundSource> menuSound;
    RefPtr<SoundLog> sounds;
    RefPtr<CCScene> scene;
    testsupport::TouchFeed feed{kW, kH};
};

}  // namespace menutest
