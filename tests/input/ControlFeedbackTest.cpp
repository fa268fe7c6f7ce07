// The control labels at a touch point: which label shows lit or dim in each situation of a real
// creature driven by touches through the level controls, the rules by which a label stays or turns
// dim, the fade after the finger lifts, the give-up icon, a creature that eats, levels that show
// nothing, translated texts, and a picture of the labels as a player sees them at 1024x768
// (ZENT_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Localisations.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/LevelSceneDelegate.h"
#include "core/RandomHelper.h"
#include "core/SimulationTimer.h"
#include "creature/CreatureMotionSupport.h"
#include "creature/Zent2.h"
#include "framework/CCLayer.h"
#include "framework/CCTextureCache.h"
#include "input/ControlFeedback.h"
#include "input/ControlVisualization.h"
#include "input/TapOnlyControls.h"
#include "replay/TapOnlyReplayController.h"
#include "input/TapWorldFixture.h"
#include "platform/Files.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"
#include "support/GoldenImage.h"
#include "support/HeadlessGL.h"

namespace {

using creaturescenario::kFrame;

using testsupport::Finger;

// The level scene as far as the labels ask: the running level's name.
class NamedLevel : public LevelSceneDelegate {
public:
    std::string currentLevel() override { return name; }
    bool runningWithRecordedGestures() override { return false; }
    void showLevelEndMenu(bool) override {}
    void restartLevelShowingStartMenu(bool, bool) override {}
    std::string name = "j_tutorial_01";
};

// What one pair of labels shows: its text and whether the lit look is the one on screen.
struct PairLook {
    std::string text;
    bool lit = false;
    bool operator==(const PairLook& o) const { return text == o.text && lit == o.lit; }
};

std::ostream& operator<<(std::ostream& os, const PairLook& l) {
    return os << '"' << l.text << '"' << (l.lit ? " lit" : " dim");
}

// The look of a pair from the opacities of its two labels; a pair showing both or neither is a fault.
PairLook lookOf(CCLabelBMFont* lit, CCLabelBMFont* dim) {
    EXPECT_TRUE(lit && dim);
    if (!lit || !dim) return {};
    EXPECT_EQ(lit->string(), dim->string()) << "both looks of a pair carry the same text";
    const bool litShown = lit->opacity() == 255 && dim->opacity() == 0;
    const bool dimShown = lit->opacity() == 0 && dim->opacity() == ControlVisualization::kDimOpacity;
    EXPECT_TRUE(litShown || dimShown) << "lit " << int(lit->opacity()) << ", dim " << int(dim->opacity());
    return PairLook{lit->string(), litShown};
}

// Public so that the situations of a table can drive it.
class ControlFeedbackTest : public testsupport::TapWorldFixture {
public:
    static constexpr int kW = 1024, kH = 768;

    void SetUp() override {
        view_ = testsupport::freshHeadlessView(kW, kH);
        ASSERT_TRUE(view_) << "no headless GL context";
        if (!std::filesystem::exists(testsupport::contentDir() / "thin_ring2.png"))
            GTEST_SKIP() << "content bundle not generated (run scripts/content)";
        bundle_.emplace();
        Localisations::setInstance(makeRef<Localisations>(0, std::nullopt));
        LevelSceneDelegate::setCurrent(&level_);
        buildWorld(true);
        visualizer = ControlVisualizer::init();
    }
    void TearDown() override {
        ControlVisualizer::setInstance(nullptr);
        visualizer = nullptr;
        destroyWorld();
        LevelSceneDelegate::setCurrent(nullptr);
        Localisations::setInstance(nullptr);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    // Each world step is followed by the labels' tick, as a level runs them.
    void afterStep() override { visualizer->tick(kFrame); }
    ControlVisualization* shown() { return visualizer->currentVisualization(); }
    PairLook tapLook() { return lookOf(shown()->enabledTapSprite(), shown()->disabledTapSprite()); }
    PairLook pressLook() { return lookOf(shown()->enabledPressSprite(), shown()->disabledPressSprite()); }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    NamedLevel level_;
    RefPtr<ControlVisualizer> visualizer;
};

}  // namespace

TEST_F(ControlFeedbackTest, EachSituationLightsTheLabelOfWhatTheTouchDid) {
    struct Case {
        const char* name;
        std::function<void(ControlFeedbackTest&)> act;
        PairLook tap, press;
    };
    const std::vector<Case> cases = {
        {"a tap on a creature standing still jumps; a press would brake",
         [](ControlFeedbackTest& t) {
             t.settle();
             RefPtr<Finger> f = t.down(200, 10);
             t.steps(3);
             t.controls->onInputEnded(f.get());
         },
         {"JUMP", true}, {"BRAKE", false}},
        {"a finger held beside the creature walks",
         [](ControlFeedbackTest& t) {
             t.settle();
             RefPtr<Finger> f = t.down(300, 10);
             t.steps(30);
         },
         {"JUMP", false}, {"WALK", true}},
        {"a finger held straight above the creature brakes",
         [](ControlFeedbackTest& t) {
             t.settle();
             RefPtr<Finger> f = t.down(t.zent->pos().x, 120);
             t.steps(30);
             EXPECT_TRUE(t.zent->isBraking());
         },
         {"JUMP", false}, {"BRAKE", true}},
        {"a tap in the air throws the rope to the ceiling",
         [](ControlFeedbackTest& t) {
             t.steps(2);
             RefPtr<Finger> f = t.down(0, 170);
             EXPECT_FALSE(t.zent->ropeTentacles().empty());
             t.controls->onInputEnded(f.get());
         },
         {"GRAB", true}, {"PULL", false}},
        {"a tap in the air with nothing in reach misses",
         [](ControlFeedbackTest& t) {
             cpBodySetPosition(t.zent->body(), cpv(0, 900));
             t.steps(2);
             RefPtr<Finger> f = t.down(0, 1300);
             EXPECT_TRUE(t.zent->ropeTentacles().empty());
             t.controls->onInputEnded(f.get());
         },
         {"GRAB", false}, {"PULL", false}},
        {"held on the rope, the finger pulls; the grab stays lit while hanging",
         [](ControlFeedbackTest& t) {
             t.steps(2);
             RefPtr<Finger> f = t.down(0, 170);
             t.steps(20);
             EXPECT_FALSE(t.zent->ropeTentacles().empty());
         },
         {"GRAB", true}, {"PULL", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.act(*this);
        ASSERT_TRUE(shown());
        EXPECT_EQ(tapLook(), c.tap);
        EXPECT_EQ(pressLook(), c.press);
        // The node sits on the HUD at the touch point, labels above it to the left and right.
        EXPECT_EQ(shown()->parent(), hud.get());
        EXPECT_EQ(shown()->children().size(), 5u) << "four labels and the ring in a tutorial level";
        EXPECT_EQ(shown()->ball()->parent(), shown());
        EXPECT_DOUBLE_EQ(shown()->enabledTapSprite()->positionInPixels().x, -60);
        EXPECT_DOUBLE_EQ(shown()->enabledPressSprite()->rotation(), 30);
    }
}

TEST_F(ControlFeedbackTest, LabelRulesOverASequenceOfNotifications) {
    // Each row: a notification with the behaviour state before it acted, and what the pairs show after.
    enum Kind { Jump, Grab, FailedGrab, Walk, Brake, Pull, FailedPull };
    struct Row {
        Kind kind;
        int state;
        PairLook tap, press;
        bool pressCommand;
    };
    const std::vector<Row> rows = {
        {Grab, 4, {"GRAB", true}, {"PULL", false}, false},
        {Pull, 6, {"GRAB", true}, {"PULL", true}, true},          // hanging keeps the grab lit
        {FailedGrab, 6, {"GRAB", true}, {"PULL", true}, true},    // a miss changes no tap label
        {Walk, 1, {"JUMP", false}, {"WALK", true}, true},         // back on the ground: a dim jump
        {FailedPull, 1, {"JUMP", false}, {"WALK", true}, false},  // command cleared, label kept
        {Walk, 1, {"JUMP", false}, {"WALK", true}, true},
        {Brake, 5, {"JUMP", false}, {"BRAKE", true}, true},
        {Jump, 5, {"JUMP", false}, {"BRAKE", true}, true},  // one tap command per touch: the first stays
    };
    const CCPoint p(400, 300);
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(n++));
        switch (r.kind) {
            case Jump: visualizer->onJumpAt(p, r.state); break;
            case Grab: visualizer->onGrabAt(p, r.state); break;
            case FailedGrab: visualizer->onFailedGrabAt(p, r.state); break;
            case Walk: visualizer->onWalkAt(p, r.state); break;
            case Brake: visualizer->onBrakeAt(p, r.state); break;
            case Pull: visualizer->onPullAt(p, r.state); break;
            case FailedPull: visualizer->onFailedPullAt(p, r.state); break;
        }
        EXPECT_EQ(tapLook(), r.tap);
        EXPECT_EQ(pressLook(), r.press);
        EXPECT_EQ(shown()->currentPressCommand().has_value(), r.pressCommand);
        EXPECT_EQ(shown()->currentState(), r.state);
    }
}

TEST_F(ControlFeedbackTest, LiftingTheFingerFadesEverythingOutAndTheNextTouchStartsAfresh) {
    settle();
    RefPtr<Finger> f = down(200, 10);
    steps(3);
    controls->onInputEnded(f.get());
    ControlVisualization* v = shown();
    EXPECT_DOUBLE_EQ(v->positionInPixels().x, 200) << "at the touch point";
    EXPECT_DOUBLE_EQ(v->positionInPixels().y, 10);
    ASSERT_TRUE(v->isFading());
    EXPECT_FLOAT_EQ(v->fadeTimer(), ControlVisualization::kFadeTime);

    // Halfway: the lit label and the ring at half opacity, the dim label at half its dim opacity.
    EXPECT_FALSE(v->tick(ControlVisualization::kFadeTime / 2));
    EXPECT_EQ(int(v->enabledTapSprite()->opacity()), 127);
    EXPECT_EQ(int(v->disabledTapSprite()->opacity()), 0);
    EXPECT_EQ(int(v->enabledPressSprite()->opacity()), 0);
    EXPECT_EQ(int(v->disabledPressSprite()->opacity()), 42);
    EXPECT_EQ(int(v->ball()->opacity()), 127);
    // The end is reported once, with nothing left on screen.
    EXPECT_TRUE(v->tick(ControlVisualization::kFadeTime / 2 + 0.01f));
    EXPECT_TRUE(v->hasFaded());
    EXPECT_FALSE(v->tick(0.1f));
    for (CCNode* n : std::vector<CCNode*>{v->enabledTapSprite(), v->disabledTapSprite(), v->enabledPressSprite(),
                                          v->disabledPressSprite(), v->ball()})
        EXPECT_EQ(int(dynamic_cast<CCRGBAProtocol*>(n)->opacity()), 0);

    // The next touch reuses the node, cleared: a walk shows only its own labels at full look.
    for (int i = 0; i < 400 && !stands(); ++i) steps(1);
    steps(60);
    f = down(300, 10);
    steps(20);
    EXPECT_EQ(shown(), v);
    EXPECT_FALSE(v->isFading());
    EXPECT_EQ(tapLook(), (PairLook{"JUMP", false}));
    EXPECT_EQ(pressLook(), (PairLook{"WALK", true}));
    EXPECT_EQ(int(v->ball()->opacity()), 255);
}

TEST_F(ControlFeedbackTest, ThreeFingersShowTheGiveUpIconThatFadesOverTwoSeconds) {
    settle();
    RefPtr<Finger> a = down(100, 10), b = down(120, 10), c = down(140, 10);
    ControlVisualization* v = shown();
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->hasSuicided());
    ASSERT_TRUE(v->threeFingers());
    EXPECT_EQ(v->threeFingers()->parent(), v);
    EXPECT_DOUBLE_EQ(v->threeFingers()->anchorPoint().y, 0);
    for (CCNode* n : std::vector<CCNode*>{v->enabledTapSprite(), v->disabledTapSprite(), v->enabledPressSprite(),
                                          v->disabledPressSprite(), v->ball()})
        EXPECT_FALSE(n->isVisible());
    EXPECT_FLOAT_EQ(v->fadeTimer(), ControlVisualization::kSuicideFadeTime);
    const CCPoint at = v->positionInPixels();

    // Later notifications move and change nothing; the icon fades from full over the two seconds.
    visualizer->onJumpAt(CCPoint(900, 700), 1);
    visualizer->onTouchEnded();
    EXPECT_EQ(shown(), v);
    EXPECT_TRUE(v->hasSuicided());
    EXPECT_DOUBLE_EQ(v->positionInPixels().x, at.x);
    EXPECT_EQ(v->enabledTapSprite()->string(), "");
    EXPECT_FALSE(v->tick(1.0f));
    EXPECT_EQ(int(v->threeFingers()->opacity()), 127);
    EXPECT_TRUE(v->tick(1.01f));
    EXPECT_EQ(int(v->threeFingers()->opacity()), 0);
    controls->onInputEnded(c.get());
    controls->onInputEnded(b.get());
    controls->onInputEnded(a.get());
}

TEST_F(ControlFeedbackTest, WhileTheCreatureEatsNotificationsChangeNothing) {
    settle();
    zent->setCurrentState(1);
    EXPECT_TRUE(visualizer->visualsDisabled());
    visualizer->onJumpAt(CCPoint(10, 10), 1);
    visualizer->onWalkAt(CCPoint(10, 10), 1);
    visualizer->onSuicideAt(CCPoint(10, 10));
    EXPECT_EQ(shown(), nullptr) << "no notification makes a node while the creature eats";

    // A node that already fades keeps fading: a touch end neither restarts nor restarts its clock.
    zent->setCurrentState(0);
    visualizer->onJumpAt(CCPoint(10, 10), 1);
    visualizer->onTouchEnded();
    shown()->tick(0.3f);
    zent->setCurrentState(1);
    visualizer->onTouchEnded();
    EXPECT_TRUE(shown()->isFading());
    EXPECT_NEAR(shown()->fadeTimer(), ControlVisualization::kFadeTime - 0.3f, 1e-6);
    EXPECT_EQ(shown()->enabledTapSprite()->string(), "JUMP");
}

TEST_F(ControlFeedbackTest, OutsideTheTutorialLevelsOnlyTheGiveUpIconShows) {
    level_.name = "level01";
    settle();
    RefPtr<Finger> f = down(200, 10);
    steps(3);
    controls->onInputEnded(f.get());
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->children().empty()) << "labels and ring are made but not shown";
    EXPECT_EQ(shown()->enabledTapSprite()->string(), "JUMP");
    visualizer->onSuicideAt(CCPoint(50, 50));
    visualizer->tick(0.1f);
    ASSERT_EQ(shown()->children().size(), 1u);
    EXPECT_EQ(shown()->children()[0].get(), shown()->threeFingers());
}

TEST_F(ControlFeedbackTest, LabelsShowTheTranslatedText) {
    const auto table = Files::readText(testsupport::contentDir() / "localisations_escaped.csv");
    ASSERT_TRUE(table);
    const std::vector<std::pair<int, std::vector<std::string>>> languages = {
        // language index, then JUMP, WALK, GRAB, PULL, DROP, BRAKE, EAT
        {3, {"SAUTER", "MARCHER", "ATTRAPER", "TIRER", "LÂCHER", "FREINER", "MANGER"}},
        {4, {"SPRINGEN", "GEHEN", "GREIFEN", "ZIEHEN", "LOSLASSEN", "BREMSEN", "ESSEN"}},
    };
    const std::vector<std::string> english = {"JUMP", "WALK", "GRAB", "PULL", "DROP", "BRAKE", "EAT"};
    for (const auto& [ndx, words] : languages) {
        Localisations::setInstance(makeRef<Localisations>(ndx, *table));
        for (size_t i = 0; i < english.size(); ++i)
            EXPECT_EQ(ControlFeedback::localisedLabelText(english[i]), words[i]) << english[i];
    }
    visualizer->onEatAt(CCPoint(300, 300), 1);
    EXPECT_EQ(tapLook(), (PairLook{"ESSEN", true}));
    EXPECT_EQ(pressLook(), (PairLook{"GEHEN", false}));
    // A text the table lacks stays English rather than showing nothing.
    EXPECT_EQ(ControlFeedback::localisedLabelText("NOT A KNOWN LABEL"), "NOT A KNOWN LABEL");
}

TEST_F(ControlFeedbackTest, OnlyOneVisualizerIsRegisteredAndKept) {
    WeakRef<ControlVisualizer> first = visualizer.get();
    visualizer = nullptr;
    EXPECT_TRUE(first) << "the registration keeps the visualizer";
    EXPECT_EQ(ControlVisualizer::instance(), first.get());
    visualizer = ControlVisualizer::init();
    EXPECT_FALSE(first) << "a new visualizer releases the previous one";
    EXPECT_EQ(ControlVisualizer::instance(), visualizer.get());
    EXPECT_EQ(visualizer->uniqueName(), "CONTROL_VISUALIZER_INSTANCE");
}

TEST_F(ControlFeedbackTest, AReplayedRunShowsTheSameLabelsAndFadesThemWhenAHoldEnds) {
    // Played: a tap that jumps, then, back on the floor, a walk to the right.
    settle();
    RefPtr<Finger> f = down(200, 10);
    steps(3);
    controls->onInputEnded(f.get());
    for (int i = 0; i < 400 && !stands(); ++i) steps(1);
    steps(60);
    f = down(300, 10);
    steps(30);
    const PairLook playedTap = tapLook(), playedPress = pressLook();
    controls->onInputEnded(f.get());
    ASSERT_EQ(controls->recordedGestures().size(), 2u);
    const std::vector<RefPtr<GestureCommand>> run = controls->recordedGestures();

    // Replayed in a fresh world: the same labels, fading once the replayed hold has ended.
    TearDown();
    SetUp();
    RefPtr<TapOnlyReplayController> replay = TapOnlyReplayController::initWithGestures(run, nullptr);
    replay->setFirstTickCalled(true);
    bool walked = false;
    for (int i = 0; i < 2000 && !replay->finished(); ++i) {
        world->tick(kFrame, false);
        replay->tick(kFrame, false);
        replay->actualtick();
        walked = walked || !replay->openGestures().empty();
        if (!replay->finished()) visualizer->tick(kFrame);
    }
    ASSERT_TRUE(replay->finished());
    EXPECT_TRUE(walked);
    ASSERT_TRUE(shown());
    EXPECT_EQ(tapLook(), playedTap);
    EXPECT_EQ(pressLook(), playedPress);
    EXPECT_EQ(playedPress, (PairLook{"WALK", true}));
    EXPECT_TRUE(shown()->isFading()) << "the replayed hold's end starts the fade";
}

TEST_F(ControlFeedbackTest, Picture) {
    RefPtr<CCLayerColor> root = CCLayerColor::layerWithColor(ccColor4B{48, 86, 104, 255});
    root->addChild(hud.get());
    // A jump from the ground; a pull on the rope after a grab; braking, halfway faded; a give-up.
    RefPtr<ControlVisualization> jump = ControlVisualization::node();
    jump->updatePos(CCPoint(220, 420));
    jump->updateState(1);
    jump->updateTapCommand(std::string("JUMP"));
    RefPtr<ControlVisualization> pull = ControlVisualization::node();
    pull->updatePos(CCPoint(520, 420));
    pull->updateState(4);
    pull->updateTapCommand(std::string("GRAB"));
    pull->updateState(6);
    pull->updatePressCommand(std::string("PULL"));
    RefPtr<ControlVisualization> brake = ControlVisualization::node();
    brake->updatePos(CCPoint(820, 420));
    brake->updateState(5);
    brake->updatePressCommand(std::string("BRAKE"));
    brake->startFading();
    brake->tick(ControlVisualization::kFadeTime / 2);
    RefPtr<ControlVisualization> giveUp = ControlVisualization::node();
    giveUp->updatePos(CCPoint(520, 160));
    giveUp->onThreeFingersAt(CCPoint(520, 160));
    ASSERT_EQ(hud->children().size(), 4u);
    root->onEnter();
    std::vector<uint8_t> px = testsupport::drawOnBlack(view_, root.get(), kW, kH);
    root->onExit();
    root->removeChild(hud.get(), false);
    // The window shows colours only: the alpha left by blending is not part of the picture.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    testsupport::expectGolden(std::filesystem::path(ZENT_SOURCE_DIR) / "tests/input/golden/control_labels.png", kW,
                              kH, px, 8);
}
