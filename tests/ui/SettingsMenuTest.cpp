// The sound-settings menu driven by clicks and drags of the mouse through the touch dispatcher:
// sliders set SettingsData and the heard volume the moment they move, snap the music volume to
// 75, click at most every fourth frame, never close the menu on the release of a held control;
// the switch flips ambient mode and restarts the music; closing writes the settings file once
// and tells the host once.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "MenuButtonSupport.h"
#include "app/Localisations.h"
#include "audio/SoundSettings.h"
#include "audio/SoundSourcesHandler.h"
#include "audio/ZentDJ.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/AudioSource.h"
#include "framework/audio/MusicPlayer.h"
#include "platform/Files.h"
#include "progress/SettingsData.h"
#include "ui/SettingsMenu.h"

namespace fs = std::filesystem;
using menutest::MenuFixture;
using menutest::mouse;

namespace {

class CountingHost : public MenuOverlayHost {
public:
    void onSettingsClosed() override { ++closed; }
    int closed = 0;
};

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
    return e;
}

}  // namespace

class SettingsMenuTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        if (skipped) return;
        static int n = 0;
        oldDocuments = Files::documentsDir();
        docs = fs::temp_directory_path() / ("zent_settings_menu_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(docs);
        fs::create_directories(docs);
        Files::setDocumentsDir(docs);
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        // The bundle's sound groups, the slider clicks logged as they are played.
        auto text = Files::readText(testsupport::contentDir() / "sound_settings.txt");
        ASSERT_TRUE(text);
        SoundSettings::setInstance(makeRef<SoundSettings>(*text, false));

        opener = ZentMenuButon::buttonWithDelegate(nullptr, "nappi_sound_iso.png", "musta_nappi_kk.png");
        hostMenu = CCMenu::menuWithItems({opener.get()});
        hostMenu->setPosition(0, 0);
        opener->setAnchorPoint(ccp(0, 0));
        opener->setPosition(460, 60);
        scene->addChild(hostMenu.get());
        menu = makeRef<SettingsMenu>();
        ASSERT_TRUE(menu->initFrom(opener.get(), {}, hostMenu.get(), &host));
        for (auto& [name, group] : menu->soundSource()->soundGroups())
            group->setVolumeClasses(true, group->ambient(), group->music());
    }
    void TearDown() override {
        if (skipped) return;
        menu.reset();
        MenuFixture::TearDown();
        SoundSettings::setInstance(nullptr);
        Localisations::setInstance(nullptr);
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
        Files::setDocumentsDir(oldDocuments);
        fs::remove_all(docs);
    }

    // Opens the menu as a host does and runs the opening fade to its end.
    void open() {
        scene->addChild(menu.get());
        menu->openOverlay();
        frames(30);
    }
    // Frames of the level-end menu: the world's step, also for the menu.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            menu->tick(GameRunner::timeStep());
            SoundSourcesHandler::instance()->tick(GameRunner::timeStep());  // the groups' cooldowns
        }
    }
    // Runs the closing fade and lets the host take the menu out, as a host does.
    void closeFade() {
        const int before = host.closed;
        for (int i = 0; i < 40 && menu->parent(); ++i) {
            menu->tick(GameRunner::timeStep());
            if (host.closed > before) menu->removeFromParent();
        }
    }
    // Game coordinates (y up) to the window (y down).
    static int wy(double y) { return kH - int(std::lround(y)); }
    void down(double x, double y) { feed.send(director, {mouse(SDL_MOUSEBUTTONDOWN, int(x), wy(y))}); }
    void move(double x, double y) { feed.send(director, {motion(int(x), wy(y))}); }
    void up(double x, double y) { feed.send(director, {mouse(SDL_MOUSEBUTTONUP, int(x), wy(y))}); }
    void clickAt(double x, double y) {
        down(x, y);
        up(x, y);
    }

    SliderControl* slider(size_t i) { return dynamic_cast<SliderControl*>(menu->sliders().at(i).get()); }
    // The point of the bar where a drag gives `percent`.
    static double xFor(SliderControl* s, int percent) {
        return s->sliderStartPos().x + std::ceil(percent * SliderControl::kBarLength / 100.0 + 0.01);
    }
    // The gain the last click of the group was started with.
    float lastClickGain(const std::string& group) {
        const auto& voices = menu->soundSource()->soundGroups().at(group)->soundSources();
        return voices.empty() ? -1.0f : voices.back().source->gain();
    }

    fs::path oldDocuments, docs;
    RefPtr<ZentMenuButon> opener;
    RefPtr<CCMenu> hostMenu;
    RefPtr<SettingsMenu> menu;
    CountingHost host;
};

TEST_F(SettingsMenuTest, BuildsTheTitleTheSwitchAndThreeSlidersInScreenOrder) {
    ASSERT_EQ(menu->sliders().size(), 4u);
    EXPECT_EQ(menu->sliders()[0].get(), menu->toggle());
    EXPECT_TRUE(dynamic_cast<DualModeSliderControl*>(menu->sliders()[1].get()));
    EXPECT_EQ(slider(1)->soundTarget(), 0);
    EXPECT_EQ(slider(2)->soundTarget(), 1);
    EXPECT_EQ(slider(3)->soundTarget(), 2);
    EXPECT_TRUE(menu->drawBlack());
    // Values start from the settings (defaults 75, 100, 100).
    EXPECT_EQ(slider(1)->currentVal(), 75);
    EXPECT_EQ(slider(2)->currentValueLabel()->string(), "100%");
    // Every row starts folded into the opening button.
    const CCPoint origin = opener->position();
    for (auto& w : slider(2)->nodeWrappers()) {
        EXPECT_NEAR(w->node->positionInPixels().x, origin.x, 1e-6);
        EXPECT_NEAR(w->node->scale(), 0, 1e-6);
    }
    // The active area spans the four controls.
    const cpBB a = menu->activeArea()->bb();
    EXPECT_NEAR(a.l, slider(3)->sliderStartPos().x - 17.5, 1e-6);
    EXPECT_NEAR(a.b, slider(3)->sliderStartPos().y - 17.5, 1e-6);
    EXPECT_NEAR(a.r, slider(3)->sliderStartPos().x + 326 + 17.5, 1e-6);
    EXPECT_NEAR(a.t, menu->toggle()->toggleStart().y + 20 + 17.5, 1e-6);
}

TEST_F(SettingsMenuTest, DraggingSlidersSetsTheSettingsAndTheHeardVolumesAtOnce) {
    open();
    SliderControl* music = slider(1);
    SliderControl* effects = slider(2);
    SliderControl* ambient = slider(3);

    // Effects: a touch on the handle, then a drag to 40 %.
    const CCPoint h = effects->handlePos();
    down(h.x, h.y);
    EXPECT_EQ(menu->activeSlider(), effects);
    move(xFor(effects, 40), h.y + 6);  // the finger may wander off the bar
    EXPECT_EQ(effects->currentVal(), 40);
    EXPECT_EQ(SettingsData::instance()->effectsVol(), 40);
    EXPECT_EQ(effects->currentValueLabel()->string(), "40%");
    // A move clicks before its value is set; every sound after it is heard at the new volume.
    frames(4);
    move(xFor(effects, 30), h.y);
    EXPECT_NEAR(lastClickGain("MENU_SLIDER_TICK"), 0.4f * 0.6f, 1e-4);
    move(xFor(effects, 40), h.y + 6);
    // The handle stands at the value on the bar.
    EXPECT_NEAR(effects->handle()->positionInPixels().x, effects->sliderStartPos().x + 0.4 * 326, 1e-3);
    up(xFor(effects, 40), h.y + 6);
    EXPECT_EQ(menu->activeSlider(), nullptr);
    EXPECT_TRUE(menu->fadingIn()) << "the release of a held slider never closes the menu";

    // Ambient sounds: the slider's click is an ambient sound and follows the ambient volume.
    frames(4);
    down(ambient->handlePos().x, ambient->handlePos().y);
    move(xFor(ambient, 20), ambient->handlePos().y);
    frames(4);
    move(xFor(ambient, 25), ambient->handlePos().y);
    EXPECT_NEAR(lastClickGain("MENU_SLIDER_TICK_AMBIENT"), 0.2f * 0.6f, 1e-4);
    up(xFor(ambient, 25), ambient->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->ambientVol(), 25);

    // Music: the music player's volume follows at once (0.53 of the setting in music mode).
    down(music->handlePos().x, music->handlePos().y);
    move(xFor(music, 50), music->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->soundVol(), 50);
    EXPECT_NEAR(AudioEngine::instance()->music().volume(), ZentDJ::kNormalModeFactor * 0.5f, 1e-5);
    up(xFor(music, 50), music->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->soundVol(), 50);
}

TEST_F(SettingsMenuTest, MusicVolumeSnapsTo75AndEndsClampToTheBar) {
    open();
    SliderControl* music = slider(1);
    struct Case {
        int dragTo;
        int stored;
    };
    for (Case c : {Case{73, 75}, Case{71, 71}, Case{79, 79}, Case{78, 75}, Case{72, 75}}) {
        down(music->handlePos().x, music->handlePos().y);
        move(xFor(music, c.dragTo), music->handlePos().y);
        up(xFor(music, c.dragTo), music->handlePos().y);
        EXPECT_EQ(SettingsData::instance()->soundVol(), c.stored) << "dragged to " << c.dragTo;
    }
    // A finger left of the bar gives 0, right of its end 100; the effects slider does not snap.
    SliderControl* effects = slider(2);
    down(effects->handlePos().x, effects->handlePos().y);
    move(effects->sliderStartPos().x - 60, effects->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->effectsVol(), 0);
    EXPECT_EQ(effects->currentValueLabel()->string(), "0%");
    move(effects->sliderStartPos().x + 400, effects->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->effectsVol(), 100);
    move(xFor(effects, 74), effects->handlePos().y);
    EXPECT_EQ(SettingsData::instance()->effectsVol(), 74);
    up(xFor(effects, 74), effects->handlePos().y);
}

TEST_F(SettingsMenuTest, ATouchOnTheBarJumpsTheHandleThere) {
    open();
    SliderControl* effects = slider(2);
    // Within 25 pixels of the handle's centre: the bar's end at 100 % is where the handle stands.
    const double x = effects->sliderStartPos().x + 326 - 20;
    clickAt(x, effects->sliderStartPos().y);
    EXPECT_EQ(effects->currentVal(), int((x - effects->sliderStartPos().x) / 326 * 100));
    EXPECT_TRUE(menu->fadingIn());
}

TEST_F(SettingsMenuTest, FastSweepsClickAtMostEveryFourthFrameAndShowTheFinalValue) {
    open();
    SliderControl* effects = slider(2);
    const double y = effects->handlePos().y;
    down(effects->handlePos().x, y);
    sounds->played.clear();
    // Eight moves per frame over 12 frames: 96 changes of value.
    int v = 100;
    for (int frame = 0; frame < 12; ++frame) {
        for (int i = 0; i < 8; ++i) move(xFor(effects, --v), y);
        frames(1);
    }
    up(xFor(effects, v), y);
    EXPECT_EQ(effects->currentVal(), v);
    EXPECT_EQ(effects->currentValueLabel()->string(), std::to_string(v) + "%");
    // The first move clicks, then once every fourth frame: frames 0, 4 and 8.
    EXPECT_EQ(sounds->count("MENU_SLIDER_TICK"), 3);
    EXPECT_EQ(sounds->count("MENU_SLIDER_TICK_MUSIC"), 0);
}

TEST_F(SettingsMenuTest, TheSwitchFlipsAmbientModeOnEveryTouchAndRestartsTheMusic) {
    open();
    ToggleButton* toggle = menu->toggle();
    ASSERT_FALSE(SettingsData::instance()->ambientMode());
    const CCPoint c(toggle->toggleStart().x + 48, toggle->toggleStart().y + 5);
    sounds->played.clear();
    down(c.x, c.y);
    EXPECT_TRUE(SettingsData::instance()->ambientMode());
    EXPECT_EQ(sounds->count("BUTTON_CLICK"), 1);
    EXPECT_TRUE(ZentDJ::instance()->swappingSong()) << "the music swaps to the song of the new mode";
    // Dragging along the switch does not flip it back.
    move(c.x - 40, c.y);
    move(c.x + 40, c.y);
    up(c.x + 40, c.y);
    EXPECT_TRUE(SettingsData::instance()->ambientMode());
    EXPECT_TRUE(menu->fadingIn());

    // The words swap brightness within 0.2 s; the music slider's words follow.
    auto grey = [](CCNode* n) { return dynamic_cast<CCRGBAProtocol*>(n)->color().r; };
    EXPECT_EQ(grey(toggle->leftText()), 255);
    frames(15);  // 15 world steps: 0.2125 s
    EXPECT_EQ(grey(toggle->leftText()), 102);
    EXPECT_EQ(grey(toggle->rightText()), 255);
    auto* dual = dynamic_cast<DualModeSliderControl*>(menu->sliders()[1].get());
    EXPECT_EQ(grey(dual->leftText()), 102);
    EXPECT_EQ(grey(dual->rightText()), 255);
    EXPECT_NEAR(toggle->handle()->positionInPixels().x, toggle->outline()->positionInPixels().x + 48, 1e-4);

    // A new touch flips it again.
    clickAt(c.x, c.y);
    EXPECT_FALSE(SettingsData::instance()->ambientMode());
    EXPECT_EQ(sounds->count("BUTTON_CLICK"), 2);
}

TEST_F(SettingsMenuTest, TouchesFarFromEveryGripChangeNothingAndCloseOutsideTheArea) {
    open();
    const SettingsData before = *SettingsData::instance();
    // 30 pixels above the effects handle: inside the active area, so the menu stays open.
    const CCPoint h = slider(2)->handlePos();
    clickAt(h.x, h.y + 30);
    EXPECT_TRUE(*SettingsData::instance() == before);
    EXPECT_TRUE(menu->fadingIn());
    // Far below the controls: closes.
    clickAt(200, 100);
    EXPECT_TRUE(*SettingsData::instance() == before);
    EXPECT_FALSE(menu->fadingIn());
}

TEST_F(SettingsMenuTest, ClosingWritesTheSettingsOnceAndTellsTheHostOnce) {
    const fs::path file = docs / SettingsData::kFileName;
    // Opening and closing without a change still writes the file.
    open();
    clickAt(200, 100);
    EXPECT_FALSE(fs::exists(file)) << "written when the closing fade ends, not before";
    closeFade();
    EXPECT_EQ(host.closed, 1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(SettingsData::loadFrom(file) == SettingsData());
    frames(30);  // ticks after the close change nothing
    EXPECT_EQ(host.closed, 1);

    // The same menu opens again with its values; changes reach the file at the next close.
    fs::remove(file);
    open();
    SliderControl* effects = slider(2);
    down(effects->handlePos().x, effects->handlePos().y);
    move(xFor(effects, 33), effects->handlePos().y);
    up(xFor(effects, 33), effects->handlePos().y);
    clickAt(menu->toggle()->toggleStart().x + 10, menu->toggle()->toggleStart().y);
    EXPECT_FALSE(fs::exists(file));
    clickAt(200, 100);
    closeFade();
    EXPECT_EQ(host.closed, 2);
    const SettingsData saved = SettingsData::loadFrom(file);
    EXPECT_EQ(saved.effectsVol(), 33);
    EXPECT_TRUE(saved.ambientMode());
    EXPECT_EQ(saved.soundVol(), 75);
}

// A drag cut off by a lost focus lets go of its slider: a later drag that starts away from every
// grip moves nothing, and a tap outside closes the menu again.
TEST_F(SettingsMenuTest, ADragCutOffByALostFocusLetsGoOfTheSlider) {
    open();
    SliderControl* effects = slider(2);
    const CCPoint h = effects->handlePos();
    down(h.x, h.y);
    move(xFor(effects, 40), h.y);
    ASSERT_EQ(effects->currentVal(), 40);
    feed.send(director, {testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_EQ(menu->activeSlider(), nullptr);
    feed.send(director, {testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});

    // Between the effects and ambient rows, far from both grips: inside the menu's area.
    const double y = (h.y + slider(3)->handlePos().y) / 2;
    down(xFor(effects, 90), y);
    move(xFor(effects, 80), y);
    up(xFor(effects, 80), y);
    EXPECT_EQ(effects->currentVal(), 40);
    EXPECT_EQ(SettingsData::instance()->effectsVol(), 40);
    EXPECT_TRUE(menu->fadingIn());
    clickAt(200, 100);
    EXPECT_FALSE(menu->fadingIn()) << "a tap outside closes the menu";
}
