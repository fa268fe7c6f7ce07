// Hint texts placed in levels: where their text stands, their timed fades in the world's tick time,
// the fade at the level's end, and the tap hint. The fades are actions of the framework, advanced here
// by the same time as the world's ticks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "framework/CCActionManager.h"
#include "framework/CCDirector.h"
#include "framework/CCSprite.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "ui/HintTap.h"
#include "ui/HintText.h"

namespace {

// Builds custom data as a dict whose values are all strings, the form the tips take in a level
// file; an empty list gives an empty dict.
PlistValue data(const std::vector<std::pair<std::string, std::string>>& entries) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : entries) d.set(k, PlistValue(v));
    return d;
}

// Each test gets a fresh 64x64 headless view, the content bundle, a new event system and a world
// to tick against; without the generated font the test is skipped before anything else is built.
class HintTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::freshHeadlessView(64, 64)) << "no headless GL context";
        if (!std::filesystem::exists(testsupport::contentDir() / "existence_font.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        // The fades sit on the director's shared action manager, not on the hints, so they are
        // cleared first; otherwise they would outlive their sprites and run in the next test.
        CCDirector::sharedDirector()->actionManager()->removeAllActions();
        // The world is dropped before the event system it was created under is torn down.
        world.reset();
        EventSystem::teardown();
    }

    // One world tick of the hint and the same time of drawn frames for its fades.
    void step(HintText* hint, float dt = GameRunner::timeStep()) {
        // The hint's own timers count in tick time while the fades advance only through the action
        // manager; giving both the same dt keeps the two clocks together.
        hint->tick(dt, world.get(), true);
        CCDirector::sharedDirector()->actionManager()->update(dt);
    }
    // Steps until `seconds` of tick time have passed.
    void run(HintText* hint, float seconds) {
        // Steps while t < seconds, so at least `seconds` passes and float rounding can add one
        // more step; runs add up, e.g. 0.95 then 0.3 puts the hint at 1.25 s.
        for (float t = 0; t < seconds; t += GameRunner::timeStep()) step(hint);
    }
    static int opacity(HintText* hint) { return hint->textSprite()->opacity(); }
    // A hint whose text is shown, as in a running scene (actions of nodes off the scene wait).
    static RefPtr<HintText> placed(cpVect at, const PlistValue& custom) {
        RefPtr<HintText> hint = HintText::initAt(at, custom);
        // Without onEnter the sprite's fade actions would not run, so tests that check opacity
        // over time build hints through here.
        if (hint->textSprite()) hint->textSprite()->onEnter();
        return hint;
    }

    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world;
};

TEST_F(HintTextTest, TextStandsAtItsPointOrCentredAcrossTheScreen) {
    // Centring uses half the window width in pixels and leaves y at the given 200; only x and the
    // x anchor change.
    const float centreX = CCDirector::sharedDirector()->winSizeInPixels().width / 2;
    struct Case {
        const char* name;
        PlistValue custom;
        CCPoint position, anchor;
        int opacity;
        float fadeInTimer, fadeOutTimer;
    } cases[] = {
        {"plain", data({{"text", "Hold on"}}), {300, 200}, {0, 0.5f}, 255, -1, -1},
        {"centred", data({{"text", "Hold on"}, {"centeredX", "YES"}}), {centreX, 200}, {0.5f, 0.5f}, 255, -1, -1},
        {"centred off", data({{"text", "Hold on"}, {"centeredX", "NO"}}), {300, 200}, {0, 0.5f}, 255, -1, -1},
        {"fades in", data({{"text", "Hold on"}, {"fadeIn", "YES"}, {"startFadingInAt", "2.5"}}), {300, 200}, {0, 0.5f}, 0, 2.5f, -1},
        {"fade-in time without the flag", data({{"text", "Hold on"}, {"startFadingInAt", "2.5"}}), {300, 200}, {0, 0.5f}, 255, -1, -1},
        {"fades out", data({{"text", "Hold on"}, {"fadeOut", "true"}, {"startFadingOutAt", "4"}}), {300, 200}, {0, 0.5f}, 255, -1, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with initAt, not placed, so no fade runs here; the cases check only the state
        // right after creation.
        RefPtr<HintText> hint = HintText::initAt(cpv(300, 200), c.custom);
        ASSERT_TRUE(hint->textSprite());
        EXPECT_EQ(hint->textSprite()->string(), "Hold on");
        EXPECT_EQ(hint->textSprite()->fntFile(), "existence_font.fnt");
        EXPECT_FLOAT_EQ(hint->textSprite()->positionInPixels().x, c.position.x);
        EXPECT_FLOAT_EQ(hint->textSprite()->positionInPixels().y, c.position.y);
        EXPECT_FLOAT_EQ(hint->textSprite()->anchorPoint().x, c.anchor.x);
        EXPECT_FLOAT_EQ(hint->textSprite()->anchorPoint().y, c.anchor.y);
        EXPECT_EQ(opacity(hint.get()), c.opacity);
        EXPECT_FLOAT_EQ(hint->fadeInStartTimer(), c.fadeInTimer);
        EXPECT_FLOAT_EQ(hint->fadeOutStartTimer(), c.fadeOutTimer);
        // Every hint has the same body: collision type 62, layer 3, no gravity, and its one sprite
        // is the text.
        EXPECT_EQ(hint->collisionType(), 62u);
        EXPECT_EQ(hint->targetLayer(), 3);
        EXPECT_FALSE(hint->affectedByGravity());
        ASSERT_EQ(hint->sprites().size(), 1u);
        EXPECT_EQ(hint->sprites()[0].get(), hint->textSprite());

        // The text never moves with ticks, centred or not.
        run(hint.get(), 0.5f);
        EXPECT_FLOAT_EQ(hint->textSprite()->positionInPixels().x, c.position.x);
    }
}

TEST_F(HintTextTest, FadesInAndOutAtItsTimesOverTheFadeLength) {
    // Timeline: the fade-in starts at 1 s and takes 0.5 s, and the fade-out starts at 3 s and
    // takes 0.5 s.
    RefPtr<HintText> hint = placed(
        cpv(100, 100), data({{"text", "Swing"}, {"fadeIn", "YES"}, {"startFadingInAt", "1"}, {"fadeOut", "YES"},
                             {"startFadingOutAt", "3"}, {"fadeLength", "0.5"}}));
    run(hint.get(), 0.95f);
    EXPECT_EQ(opacity(hint.get()), 0) << "still waiting to fade in";
    run(hint.get(), 0.3f);  // 1.25 s: half way through the fade-in
    // At 1.25 s the fade-in is about half done, so opacity lies well inside 0..255 rather than at
    // either end.
    EXPECT_GT(opacity(hint.get()), 60);
    EXPECT_LT(opacity(hint.get()), 200);
    EXPECT_FALSE(hint->fadedOut());
    run(hint.get(), 0.5f);  // 1.75 s
    EXPECT_EQ(opacity(hint.get()), 255);
    run(hint.get(), 1.2f);  // 2.95 s
    EXPECT_EQ(opacity(hint.get()), 255) << "not yet fading out";
    EXPECT_FALSE(hint->fadedOut());
    run(hint.get(), 0.3f);
    EXPECT_TRUE(hint->fadedOut());
    EXPECT_LT(opacity(hint.get()), 255);
    EXPECT_GT(opacity(hint.get()), 0);
    run(hint.get(), 0.5f);
    EXPECT_EQ(opacity(hint.get()), 0);
    // Once the fade-out has run, its start timer has counted below zero.
    EXPECT_LT(hint->fadeOutStartTimer(), 0);
}

TEST_F(HintTextTest, WithoutAFadeLengthTheTimedFadesAreInstant) {
    // An empty string leaves fadeLength out of the data; "-2" is given but negative; both must end
    // as a length of 0.
    for (const char* length : {"", "-2"}) {
        SCOPED_TRACE(length);
        auto custom = data({{"text", "Now"}, {"fadeIn", "YES"}, {"startFadingInAt", "0.1"}, {"fadeOut", "YES"},
                            {"startFadingOutAt", "0.3"}});
        if (*length) custom.set("fadeLength", PlistValue(std::string(length)));
        RefPtr<HintText> hint = placed(cpv(0, 0), custom);
        EXPECT_FLOAT_EQ(hint->fadeLength(), 0);
        // With no length the opacity jumps: 0 at 0.05 s, 255 at 0.15 s (past 0.1), and 0 again at
        // 0.35 s (past 0.3).
        run(hint.get(), 0.05f);
        EXPECT_EQ(opacity(hint.get()), 0);
        run(hint.get(), 0.1f);
        EXPECT_EQ(opacity(hint.get()), 255);
        run(hint.get(), 0.2f);
        EXPECT_EQ(opacity(hint.get()), 0);
        EXPECT_TRUE(hint->fadedOut());
    }
}

TEST_F(HintTextTest, StaysUntilTheLevelEndsThenFadesOutOnce) {
    RefPtr<HintText> plain = placed(cpv(0, 0), data({{"text", "Stay"}}));
    run(plain.get(), 10);
    EXPECT_EQ(opacity(plain.get()), 255);

    // Finishing while a timed fade-in runs stops it; the level-end fade takes over.
    RefPtr<HintText> fading = placed(
        cpv(0, 0), data({{"text", "Late"}, {"fadeIn", "YES"}, {"startFadingInAt", "0"}, {"fadeLength", "2"},
                         {"fadeOut", "YES"}, {"startFadingOutAt", "5"}}));
    // Fade-in from 0 over 2 s, so after 1 s it is about half way.
    run(fading.get(), 1.0f);
    const int halfWay = opacity(fading.get());
    EXPECT_GT(halfWay, 60);
    EXPECT_LT(halfWay, 200);

    const float fadeOutTimer = fading->fadeOutStartTimer();
    world->onLevelFinished();
    ASSERT_TRUE(world->playingFinished());
    // One step after the finish is enough for each hint to start its level-end fade.
    step(plain.get());
    step(fading.get());
    EXPECT_TRUE(fading->levelEndFadeStarted());
    EXPECT_LE(opacity(fading.get()), halfWay) << "the fade-in stopped";
    // Half way after 0.15 s and gone after another 0.2 s: the level-end fade takes roughly 0.3 s.
    run(plain.get(), 0.15f);
    EXPECT_GT(opacity(plain.get()), 60);
    EXPECT_LT(opacity(plain.get()), 200);
    // Ticks alone, without updating actions: the hint's tick time passes but no fade moves. The
    // run of plain below updates the shared action manager, which also carries fading's level-end
    // fade to 0.
    for (float t = 0; t < 0.3f; t += GameRunner::timeStep()) fading->tick(GameRunner::timeStep(), world.get(), true);
    run(plain.get(), 0.2f);
    EXPECT_EQ(opacity(plain.get()), 0);
    EXPECT_EQ(opacity(fading.get()), 0);
    // Nothing else happens after the end: the timed fade-out never starts.
    EXPECT_FLOAT_EQ(fading->fadeOutStartTimer(), fadeOutTimer);
    EXPECT_FALSE(fading->fadedOut());
}

TEST_F(HintTextTest, MissingOrOddCustomDataShowsAnEmptyTextThatStays) {
    // No data, a bare string instead of a dict, and an empty dict all fall back to an empty text
    // with no timers.
    for (const PlistValue& custom : {PlistValue(), PlistValue(std::string("text")), data({})}) {
        RefPtr<HintText> hint = placed(cpv(5, 6), custom);
        ASSERT_TRUE(hint->textSprite());
        EXPECT_EQ(hint->textSprite()->string(), "");
        EXPECT_FLOAT_EQ(hint->fadeInStartTimer(), -1);
        EXPECT_FLOAT_EQ(hint->fadeOutStartTimer(), -1);
        run(hint.get(), 0.2f);
        EXPECT_EQ(opacity(hint.get()), 255);
    }
}

TEST_F(HintTextTest, InAnotherLanguageShowsTheTableTextOrElseTheTipAsWritten) {
    RefPtr<Localisations> previous(Localisations::instance());
    // Translation happens in initAt, so the table only has to be current while the two hints are
    // built; the previous instance is put back before any check.
    Localisations::setInstance(makeRef<Localisations>(
        4, std::string("id===en===it===pt===fr===de***0===Hold on===a===b===c===festhalten")));
    RefPtr<HintText> known = HintText::initAt(cpv(0, 0), data({{"text", "Hold on"}}));
    RefPtr<HintText> unknown = HintText::initAt(cpv(0, 0), data({{"text", "Let go"}}));
    Localisations::setInstance(previous);
    ASSERT_TRUE(known->textSprite());
    ASSERT_TRUE(unknown->textSprite());
    // A text found in the table shows its translation in capitals; one not in it keeps the tip's
    // own words and case.
    EXPECT_EQ(known->textSprite()->string(), "FESTHALTEN");
    EXPECT_EQ(unknown->textSprite()->string(), "Let go");
}

TEST_F(HintTextTest, TapHintShowsOneWhiteRingAfterItsDelayAndDies) {
    // The ring goes to the world's front-most layer.
    RefPtr<CCNode> front = CCNode::node();
    world->setFrontMostLayer(front.get());
    RefPtr<HintTap> tap = HintTap::initAt(cpv(40, 50), 0.5f);
    EXPECT_EQ(tap->collisionType(), 90u);
    EXPECT_FLOAT_EQ(tap->mass(), 1);
    // Only the tap's own tick runs here; just short of its 0.5 s delay nothing is added and it is
    // still in state 0.
    for (float t = 0; t < 0.45f; t += GameRunner::timeStep()) tap->tick(GameRunner::timeStep(), world.get(), true);
    EXPECT_EQ(front->childrenCount(), 0u);
    EXPECT_EQ(tap->state(), 0);
    // Ten more steps carry it past the delay: exactly one opaque white ring stands at the tap's
    // point and the tap is in state 2.
    for (int i = 0; i < 10; ++i) tap->tick(GameRunner::timeStep(), world.get(), true);
    ASSERT_EQ(front->childrenCount(), 1u);
    auto* ring = dynamic_cast<CCSprite*>(front->children()[0].get());
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->positionInPixels().x, 40);
    EXPECT_EQ(ring->positionInPixels().y, 50);
    EXPECT_EQ(ring->color().r, 255);
    EXPECT_EQ(ring->color().g, 255);
    EXPECT_EQ(ring->color().b, 255);
    EXPECT_EQ(ring->opacity(), 255);
    EXPECT_EQ(tap->state(), 2);
}

}  // namespace
