// The end of the game through the whole application, headless in a small window: the final boss level
// comes in with "Loading" fading with the black. Once the bunny is caught the level's script rolls the
// credits and then fires "THE_END", which silences the level, fades the whole screen (the credits
// too) to black over 3.5 s, waits a second, paints the closing picture with the brush (nothing is
// painted before the black is complete), holds it 5.5 s and after 2 s more shows the world map,
// before the credits have come to their own end. A give-up command while the credits roll starts
// the ending at once; the closing picture stands in the middle of the window at every shape.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/EffectGroup.h"
#include "audio/MenuSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "framework/CCDirector.h"
#include "tutorial/FinalFadeController.h"
#include "tutorial/TutorialAppFixture.h"
#include "support/RunningScene.h"
#include "ui/CreditsScreen.h"
#include "worldmap/DrawnMapControls.h"

namespace {

constexpr const char* kLevel = "final_boss_test_4";
constexpr double kStep = 0.85 / 60;  // seconds of one world step
constexpr int kSmallW = 320, kSmallH = 240;  // the window: small, for the run is long

int steps(double seconds) { return int(std::lround(seconds / kStep)); }

// The world steps at which the menu sound group "MENU_TEXT" was played.
class MenuTextHeard : public Ref, public EventListener {
public:
    void notifyEvent(const std::string&, Ref*, const EventPayload& event) override {
        if (event.text() == "MENU_TEXT") at.push_back(SimulationTimer::instance() ? SimulationTimer::instance()->timeStamp() : -1);
    }
    std::vector<int64_t> at;
};

class FinalFadeFlow : public testsupport::TutorialAppFixture {
protected:
    FinalFadeFlow() : TutorialAppFixture("final-fade") {}
    void SetUp() override {
        TutorialAppFixture::SetUp();
        if (IsSkipped()) return;
        if (!std::filesystem::exists(contentDir() / (std::string(kLevel) + ".cpd")) ||
            !std::filesystem::exists(contentDir() / FinalFadeController::kClosingPicture))
            GTEST_SKIP() << "content bundle not generated";
    }
    static FinalFadeController* fade() { return dynamic_cast<FinalFadeController*>(FadeController::instance()); }
    static CreditsScreen* credits() { return testsupport::runningSceneChild<CreditsScreen>(); }
    // The final boss level started headless and played through the run loop for 90 steps, then
    // the catch as the level's bunny reports it: the credits roll. Call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void rollCredits() {
        ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kSmallW, kSmallH, kLevel));
        startRunLoop();
        for (int i = 0; i < 90; ++i) ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_NE(fade(), nullptr);
        EventSystem::fire("BUNNY_DIED");
        ASSERT_NE(credits(), nullptr);
    }
};

TEST_F(FinalFadeFlow, AfterTheCatchTheCreditsRollAndTheEndingPaintsTheClosingPictureAndGoesToTheMap) {
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kSmallW, kSmallH, kLevel));
    FinalFadeController* f = fade();
    ASSERT_NE(f, nullptr) << "the final boss level has the final fade layer";
    EXPECT_FALSE(f->isTouchEnabled());
    ASSERT_NE(f->vignettes(), nullptr);
    EXPECT_NE(f->vignettes()->soundSource(), nullptr) << "its vignettes sound when touched";
    // The level comes in from black with "Loading" showing and fading with the black.
    ASSERT_NE(f->loadingText(), nullptr);
    EXPECT_TRUE(f->fadingIn());
    EXPECT_EQ(f->loadingText()->parent(), f);
    EXPECT_FALSE(f->loadingTextHidden());
    ASSERT_TRUE(framesUntil(60, [&] { return !f->fadingIn(); }));
    EXPECT_EQ(f->loadingText()->parent(), nullptr);

    // Let the level run a little, so that its machine sounds.
    frames(90);
    MenuSoundSource* menu = MenuSoundSource::instance();
    ASSERT_TRUE(menu && menu->soundSource() && menu->soundSource()->groupForName("MENU_TEXT"));
    menu->soundSource()->groupForName("MENU_TEXT")->setVolumeClasses(true, false, false);
    RefPtr<MenuTextHeard> heard = makeRef<MenuTextHeard>();
    EventSystem::listen(heard.get(), "EVENT_PLAYED_ONCE");
    // The catch, as the level's bunny reports it: the script rolls the credits and, later, ends the
    // game.
    const int64_t caught = tick();
    EventSystem::fire("BUNNY_DIED");
    CreditsScreen* roll = credits();
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(framesUntil(steps(60), [&] { return f->theEndStarted(); })) << "the script never ended the game";
    EXPECT_TRUE(roll->enabled()) << "the credits roll first";
    const int64_t start = tick();
    EXPECT_NEAR(start - caught, steps(24), 3) << "24 s after the catch";
    EXPECT_GT(f->zOrder(), roll->zOrder()) << "the ending's black covers the credits";
    EXPECT_TRUE(f->theEndStarted());
    EXPECT_TRUE(f->fadingOut());
    for (ZetSoundSource* s : ZetSoundSource::currentSoundSources())
        if (!s->playInMennu()) { EXPECT_TRUE(s->killed()) << "a level sound source goes on: " << s->groupName(); }

    // Step by step: when the black is complete, when the brush first stamps, when it has finished.
    std::optional<int64_t> black, painting, finished;
    bool mapShown = false;
    int64_t last = 0;  // the level's last step before the map
    for (int i = 0; i < 3000 && !mapShown; ++i) {
        frame();
        if (DrawnMapControls::instance()) {
            mapShown = true;
            break;
        }
        ASSERT_EQ(fade(), f) << "the level's scene stays until the map";
        ASSERT_FALSE(roll->fadeCalled()) << "the credits came to their end before the ending did";
        const int64_t t = tick() - start;
        last = t;
        if (!black && !f->fadingOut() && f->opacity() >= 1) black = t;
        if (!painting && f->paintingStarted()) painting = t;
        if (!finished && f->brushesFinished()) finished = t;
        if (painting) { EXPECT_GE(f->opacity(), 1.0f) << "the black stays under the picture"; }
    }
    ASSERT_TRUE(black) << "the screen never went black";
    EXPECT_NEAR(*black, steps(FinalFadeController::kEndFadeTime), 2) << "3.5 s to black";
    ASSERT_TRUE(painting) << "the brush never painted";
    EXPECT_GE(*painting, *black + steps(FinalFadeController::kPaintWait)) << "nothing is painted before a second of black";
    EXPECT_LE(*painting, *black + steps(FinalFadeController::kPaintWait) + 3);
    ASSERT_EQ(heard->at.size(), 1u) << "\"MENU_TEXT\" plays once, as the brush starts";
    EXPECT_EQ(heard->at[0] - start, *painting);
    ASSERT_TRUE(finished) << "the brush never finished";
    EXPECT_GT(*finished, *painting + steps(1.0)) << "the picture takes its time to paint";
    ASSERT_TRUE(mapShown) << "no world map after the ending";
    EXPECT_NEAR(last + 1 - *finished, steps(FinalFadeController::kImgStayTime + FinalFadeController::kFinalWait), 3)
        << "5.5 s of the picture, then 2 s";
    EventSystem::unlisten(heard.get());
}

// The window loses its focus for 30 s while the credits roll: before the ending has begun, or under
// its fade to black. The level and the credits stand still meanwhile; afterwards the ending paints
// its closing picture, holds it and leads to the map, whatever the credits do at their own end.
struct FocusCase {
    const char* name;
    bool underTheEnding;  // lost 2 s into the ending's fade to black, or 5 s after the catch
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FinalFadeFocus : public FinalFadeFlow, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FinalFadeFocus, TheEndingIsSeenAfterTheWindowLostItsFocusForHalfAMinute) {
    const FocusCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(rollCredits());
    FinalFadeController* f = fade();
    CreditsScreen* roll = credits();
    if (c.underTheEnding) {
        ASSERT_TRUE(stepsUntil(steps(30), [&] { return f->theEndStarted(); }));
        for (int i = 0; i < steps(2.0); ++i) ASSERT_NO_FATAL_FAILURE(step());
    } else {
        for (int i = 0; i < steps(5.0); ++i) ASSERT_NO_FATAL_FAILURE(step());
        ASSERT_FALSE(f->theEndStarted());
    }
    ASSERT_TRUE(roll->enabled()) << "the credits roll";
    ASSERT_FALSE(roll->fadeCalled());
    const float opacity = f->opacity();

    // Half a minute without focus: frames are drawn, but nothing moves.
    push(testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_NO_FATAL_FAILURE(step());
    const int64_t lostAt = tick();
    const float scrolled = roll->totalOffset();
    for (int i = 0; i < 30 * 60; ++i) ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_EQ(tick(), lostAt) << "the level stands still";
    EXPECT_EQ(f->opacity(), opacity) << "and so does its fade";
    EXPECT_EQ(roll->totalOffset(), scrolled) << "the credits stand still";
    push(testsupport::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));

    // The ending, its picture and the map.
    bool painted = false, held = false, mapShown = false;
    for (int i = 0; i < 4000 && !mapShown; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        if (DrawnMapControls::instance()) {
            mapShown = true;
            break;
        }
        ASSERT_EQ(fade(), f) << "the level's scene stays until the map";
        painted = painted || f->brushesFinished();
        held = held || f->brushFadeStarted();
    }
    ASSERT_TRUE(mapShown) << "no world map after the ending";
    EXPECT_TRUE(painted) << "the closing picture was painted";
    EXPECT_TRUE(held) << "and held before the map";
}

INSTANTIATE_TEST_SUITE_P(Credits, FinalFadeFocus,
                         ::testing::Values(FocusCase{"BeforeTheEnding", false}, FocusCase{"UnderTheEnding", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A give-up command while the credits roll after the catch, in each of its forms: the ending starts
// at once and runs as it does by itself (black, the closing picture painted and held, then the map);
// the credits and the level do not leave for the map on their own. A second command changes nothing.
enum class GiveUp { Escape, RightButton, ThreeFingers };
struct GiveUpCase {
    const char* name;
    GiveUp how;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) { *os << c.name; }

class FinalFadeGiveUp : public FinalFadeFlow, public ::testing::WithParamInterface<GiveUpCase> {
protected:
    void giveUp(GiveUp how) {
        const SDL_Point middle{kSmallW / 2, kSmallH / 2};
        switch (how) {
        case GiveUp::Escape:
            key(SDLK_ESCAPE);
            break;
        case GiveUp::RightButton:
            click(middle, SDL_BUTTON_RIGHT);
            break;
        case GiveUp::ThreeFingers:
            for (SDL_FingerID id = 1; id <= 3; ++id)
                push(testsupport::fingerEvent(SDL_FINGERDOWN, id, 0.4f + 0.1f * float(id), 0.5f, 7));
            step();
            for (SDL_FingerID id = 1; id <= 3; ++id)
                push(testsupport::fingerEvent(SDL_FINGERUP, id, 0.4f + 0.1f * float(id), 0.5f, 7));
            step();
            break;
        }
    }
};

TEST_P(FinalFadeGiveUp, DuringTheCreditsGoesToTheClosingPictureAndThenTheMap) {
    const GiveUpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(rollCredits());
    FinalFadeController* f = fade();
    CreditsScreen* roll = credits();
    for (int i = 0; i < steps(4.0); ++i) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(roll->enabled()) << "the credits roll";
    ASSERT_FALSE(f->theEndStarted());

    ASSERT_NO_FATAL_FAILURE(giveUp(c.how));
    EXPECT_TRUE(f->theEndStarted()) << "the give-up starts the ending";
    EXPECT_TRUE(f->fadingOut());
    EXPECT_EQ(DrawnMapControls::instance(), nullptr) << "not straight to the map";
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(giveUp(c.how));  // a second one, under the fade to black

    bool painted = false, held = false, mapShown = false;
    for (int i = 0; i < 3000 && !mapShown; ++i) {
        ASSERT_NO_FATAL_FAILURE(step());
        if (DrawnMapControls::instance()) {
            mapShown = true;
            break;
        }
        ASSERT_EQ(fade(), f) << "the level's scene stays until the map";
        ASSERT_FALSE(roll->fadeCalled()) << "the credits left on their own";
        painted = painted || f->brushesFinished();
        held = held || f->brushFadeStarted();
    }
    EXPECT_TRUE(painted) << "the closing picture was painted";
    EXPECT_TRUE(held) << "and held";
    EXPECT_TRUE(mapShown) << "then the map";
}

INSTANTIATE_TEST_SUITE_P(Credits, FinalFadeGiveUp,
                         ::testing::Values(GiveUpCase{"Escape", GiveUp::Escape},
                                           GiveUpCase{"RightButton", GiveUp::RightButton},
                                           GiveUpCase{"ThreeFingers", GiveUp::ThreeFingers}),
                         [](const auto& info) { return std::string(info.param.name); });

// The closing picture through the whole application at window shapes other than the reference
// one: it stands in the middle of the window, its margins left and right (and above and below)
// equal, and looks as tests/tutorial/golden/final_fade_closing_picture_<W>x<H>.png.
struct ShapeCase {
    int w, h;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class FinalFadePicture : public FinalFadeFlow, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(FinalFadePicture, StandsInTheMiddleOfTheWindow) {
    const ShapeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(c.w, c.h, kLevel));
    FinalFadeController* f = fade();
    ASSERT_NE(f, nullptr);
    EventSystem::fire("THE_END");
    ASSERT_TRUE(framesUntil(steps(30), [&] { return f->brushesFinished(); })) << "the picture was never painted";
    frames(10);
    ASSERT_FALSE(f->brushFadeStarted()) << "held";
    const std::vector<uint8_t> px = grab();
    // The picture's extent: the rows and columns with anything brighter than the black around it.
    int left = c.w, right = -1, top = c.h, bottom = -1;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const uint8_t* p = &px[(size_t(y) * size_t(c.w) + size_t(x)) * 4];
            if (p[0] + p[1] + p[2] < 60) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "nothing painted";
    EXPECT_NEAR(left, c.w - 1 - right, 2) << "margins left " << left << ", right " << c.w - 1 - right;
    EXPECT_NEAR(top, c.h - 1 - bottom, 2) << "margins top " << top << ", bottom " << c.h - 1 - bottom;
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests" / "tutorial" / "golden" /
                                  ("final_fade_closing_picture_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png"),
                              c.w, c.h, px, 8);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FinalFadePicture, ::testing::Values(ShapeCase{1280, 800}, ShapeCase{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
