// The end of the game through the whole application, headless in a small window: the final boss level
// comes in with "Loading" fading with the black. Once the bunny is caught the level's script rolls the
// credits and then fires "THE_END", which silences the level, fades the whole screen (the credits
// too) to black over 3.5 s, waits a second, paints the closing picture with the brush (nothing is
// painted before the black is complete), holds it 5.5 s and after 2 s more shows the world map,
// before the credits have come to their own end.
#include <cmath>
#include <optional>
#include <vector>

#include "audio/EffectGroup.h"
#include "audio/MenuSoundSource.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "framework/CCDirector.h"
#include "tutorial/FinalFadeController.h"
#include "tutorial/TutorialAppFixture.h"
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
    static CreditsScreen* credits() {
        CCNode* scene = CCDirector::sharedDirector()->runningScene();
        if (!scene) return nullptr;
        for (const auto& child : scene->children())
            if (auto* c = dynamic_cast<CreditsScreen*>(child.get())) return c;
        return nullptr;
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
    ASSERT_NO_FATAL_FAILURE(startLevelHeadless(kSmallW, kSmallH, kLevel));
    startRunLoop();
    for (int i = 0; i < 90; ++i) ASSERT_NO_FATAL_FAILURE(step());
    FinalFadeController* f = fade();
    ASSERT_NE(f, nullptr);
    EventSystem::fire("BUNNY_DIED");
    CreditsScreen* roll = credits();
    ASSERT_NE(roll, nullptr);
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

}  // namespace
