// The per-finger record, the touch filter area, the trailer timer's triggers, the hold ripple's
// aim, the swipe replayer, the on-screen touch areas and the frame capture's bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Defaults.h"
#include "core/SimulationTimer.h"
#include "framework/CCDirector.h"
#include "framework/audio/AudioEngine.h"
#include "input/GestureControllerBase.h"
#include "input/HoldRepresentation.h"
#include "replay/ScreenShotLayer.h"
#include "input/SwipeGestureCommand.h"
#include "input/ThreeFingerActions.h"
#include "input/TouchFilterArea.h"
#include "input/TouchHUD.h"
#include "replay/TrailerTimer.h"
#include "platform/Files.h"
#include "support/TouchFeed.h"

namespace {

using testsupport::FakeInput;

class ThreeFingerCounter : public GestureControllerBase {
public:
    void runThreeFingerCommand(ThreeFingerLocationWrapper* w) override { regions.push_back(w->generalDir()); }
    void onTap(TouchData*) override { ++taps; }
    void onTouchCancelled() override { ++cancels; }
    std::vector<int> regions;
    int taps = 0, cancels = 0;
};

void steps(int n) {
    for (int i = 0; i < n; ++i) SimulationTimer::instance()->tick(0);
}

class TouchClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::startDirectorWithoutGL();
        Defaults::initWithDisplaySize(CCSize(1024, 768));
        SimulationTimer::initializeLevel();
        controller = makeRef<ThreeFingerCounter>();
        controller->init();
        controller->postInit();
        controller->setFirstTickCalled(true);
    }
    void TearDown() override {
        controller.reset();
        TrailerTimer::reset();
        TrailerTimer::setClock(nullptr);
        Defaults::clearDisplaySize();
        CCDirector::purgeSharedDirector();
    }
    RefPtr<ThreeFingerCounter> controller;
};

}  // namespace

TEST_F(TouchClassesTest, TouchDataSamplesAndMeasures) {
    RefPtr<FakeInput> finger = FakeInput::at(0, 0);
    RefPtr<TouchData> d = TouchData::initForTouch(finger.get());
    EXPECT_EQ(d->recordedLocations().size(), 1u) << "a record always holds its first sample";
    EXPECT_TRUE(d->touchFinished());
    EXPECT_GT(TouchData::nextID(), d->ID());
    for (double x : {30.0, 60.0, 100.0}) {
        steps(1);
        finger->where = CCPoint(x, 0);
        d->recordMovement(finger.get());
    }
    EXPECT_FLOAT_EQ(d->distanceTravelled(), 100.0f);
    EXPECT_EQ(d->firstPosition(), CCPoint(0, 0));
    EXPECT_EQ(d->latestPosition(), CCPoint(100, 0));
    const auto newest = d->lastNLocations(2, true);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0]->v(), CCPoint(100, 0));
    EXPECT_EQ(newest[1]->v(), CCPoint(60, 0));
    EXPECT_EQ(d->lastNLocations(10, false).size(), 4u);
    EXPECT_FLOAT_EQ(newest[1]->age(), SimulationTimer::timeStep());

    const auto smoothed = TouchData::smooth(d->recordedLocations());
    ASSERT_EQ(smoothed.size(), 7u);
    EXPECT_EQ(smoothed[1]->v(), CCPoint(15, 0));
    EXPECT_FLOAT_EQ(smoothed[1]->timeStamp(), SimulationTimer::timeStep() / 2);

    EXPECT_TRUE(d->isSwipe()) << "100 points over 4 samples";
    d->setHasBeenSwiped(true);
    EXPECT_FALSE(d->isSwipe());
    EXPECT_FALSE(d->isTap());

    // A reused platform touch far away: strictly more than 1000 points.
    EXPECT_FALSE(d->tooMuchVariationForSingleTouch(FakeInput::at(1100, 0).get()));
    EXPECT_TRUE(d->tooMuchVariationForSingleTouch(FakeInput::at(1100.5, 0).get()));

    steps(2);
    d->recordTouchUp(finger.get());
    EXPECT_TRUE(d->touchUpRecorded());
    EXPECT_FLOAT_EQ(d->endTimeStamp(), 5 * SimulationTimer::timeStep());
    EXPECT_EQ(d->description().substr(0, 44), "from:(0.000000, 0.000000) to:(100.000000, 0.");
}

// Inside the circle only taps pass; outside nothing does; the rim itself is inside.
TEST_F(TouchClassesTest, FilterAreaLimits) {
    RefPtr<TouchFilterArea> area = TouchFilterArea::initAt(cpv(500, 300), 50);
    EXPECT_EQ(controller->touchLimiter(), area.get());
    EXPECT_TRUE(area->isTapArea());
    ASSERT_EQ(area->outline().size(), 34u);
    EXPECT_NEAR(area->outline().back().x, 550, 1e-3);
    struct Case {
        double x, y;
        int stepsHeld;
        bool touchUp, tapArea, limited;
    };
    const Case cases[] = {
        {500, 300, 0, false, true, false},      // centre, fresh
        {550, 300, 0, false, true, false},      // on the rim
        {550.01, 300, 0, false, true, true},    // just outside
        {500, 300, 10, true, true, false},      // a tap lifted at the end of its window
        {500, 300, 11, false, true, true},      // held past the tap window
        {500, 300, 0, true, false, true},       // not a tap area: a finished tap is refused
        {500, 300, 0, false, false, false},     // ... a tap still down is not
        {500, 300, 11, true, false, false},     // ... nor a finished hold
        {600, 300, 11, true, false, true},      // outside is outside for either kind
    };
    for (const Case& c : cases) {
        SimulationTimer::initializeLevel();
        area->setIsTapArea(c.tapArea);
        RefPtr<FakeInput> finger = FakeInput::at(c.x, c.y);
        RefPtr<TouchData> d = TouchData::initForTouch(finger.get());
        steps(c.stepsHeld);
        if (c.touchUp) d->recordTouchUp(finger.get());
        EXPECT_EQ(area->limitedTouch(d.get()), c.limited) << c.x << " held " << c.stepsHeld << " up " << c.touchUp
                                                          << " tap area " << c.tapArea;
    }
}

// A refusal flashes the overlay's red up to 0.3 over 0.15 s and back down over the next 0.15 s; a
// second refusal while fading in restarts only the fade-out.
TEST_F(TouchClassesTest, FilterAreaFlash) {
    RefPtr<TouchFilterArea> area = TouchFilterArea::initAt(cpv(0, 0), 10);
    RefPtr<TouchData> outside = TouchData::initForTouch(FakeInput::at(100, 0).get());
    auto red = [&] { return area->overlayRenderColor()[0]; };
    area->tick(0.05f);
    EXPECT_FLOAT_EQ(red(), 0);
    ASSERT_TRUE(area->limitedTouch(outside.get()));
    area->tick(0.075f);
    EXPECT_NEAR(red(), 0.15f, 1e-5);
    area->tick(0.03f);
    ASSERT_TRUE(area->limitedTouch(outside.get()));  // fade-in goes on from 0.045 s left
    EXPECT_NEAR(area->flashFadeInTimer(), 0.045f, 1e-5);
    area->tick(0.045f);
    EXPECT_NEAR(red(), 0.3f, 1e-5);
    area->tick(0.075f);
    EXPECT_NEAR(red(), 0.15f, 1e-5);
    area->tick(0.075f);
    EXPECT_NEAR(red(), 0.0f, 1e-5);
    EXPECT_TRUE(area->isFlashing());
    area->tick(0.01f);
    EXPECT_FALSE(area->isFlashing());
    EXPECT_EQ(area->overlayColor(), (TouchFilterArea::Color{0, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(area->overlayRenderColor()[3], 0.5f);
}

// Through the controller: a start outside is refused silently, a finger that slides out is
// dropped at its first move outside, and one lifted inside within the tap window counts.
TEST_F(TouchClassesTest, FilterAreaInTheTouchPipeline) {
    RefPtr<TouchFilterArea> area = TouchFilterArea::initAt(cpv(500, 300), 50);
    RefPtr<FakeInput> outside = FakeInput::at(600, 300);
    controller->onInputBegan(outside.get());
    EXPECT_TRUE(controller->currentTouchData().empty());

    RefPtr<FakeInput> slider = FakeInput::at(500, 300);
    controller->onInputBegan(slider.get());
    ASSERT_EQ(controller->currentTouchData().size(), 1u);
    slider->where = CCPoint(540, 300);
    controller->onInputMoved(slider.get());
    EXPECT_EQ(controller->currentTouchData().size(), 1u);
    slider->where = CCPoint(560, 300);
    controller->onInputMoved(slider.get());
    EXPECT_TRUE(controller->currentTouchData().empty());
    EXPECT_EQ(controller->cancels, 1);
    EXPECT_TRUE(area->isFlashing());

    RefPtr<FakeInput> tapper = FakeInput::at(510, 290);
    controller->onInputBegan(tapper.get());
    steps(10);
    controller->onInputEnded(tapper.get());
    EXPECT_EQ(controller->taps, 1);
    EXPECT_EQ(controller->cancels, 1);
    EXPECT_TRUE(controller->currentTouches().empty());
}

// The last area made is the limiter; removing another one leaves it, removing it clears it.
TEST_F(TouchClassesTest, FilterAreasShareTheLimiter) {
    RefPtr<TouchFilterArea> first = TouchFilterArea::initAt(cpv(0, 0), 10);
    RefPtr<TouchFilterArea> second = TouchFilterArea::initAt(cpv(100, 0), 10);
    EXPECT_EQ(controller->touchLimiter(), second.get());
    first->onRemoveInWorld(nullptr);
    EXPECT_EQ(controller->touchLimiter(), second.get());
    second->onRemoveInWorld(nullptr);
    EXPECT_EQ(controller->touchLimiter(), nullptr);
    // The controller keeps its limiter alive.
    RefPtr<TouchFilterArea> third = TouchFilterArea::initAt(cpv(0, 0), 10);
    TouchFilterArea* raw = third.get();
    third.reset();
    EXPECT_EQ(controller->touchLimiter(), raw);
    EXPECT_FLOAT_EQ(raw->radius(), 10);
}

// The first trigger fires on the first tick later than 25 s; at most one fires per tick, so late
// ones follow on later ticks; none after the ninth, and none while stopped.
TEST_F(TouchClassesTest, TrailerTimerTriggers) {
    ThreeFingerActions::initializeStatics();
    double now = 1000;
    TrailerTimer::setClock([&] { return now; });
    RefPtr<TrailerTimer> timer = TrailerTimer::node();
    timer->tick(1);
    EXPECT_TRUE(controller->regions.empty()) << "no start time yet";

    TrailerTimer::resetTrailerStartTime();
    EXPECT_TRUE(TrailerTimer::running());
    now = 1025;
    timer->tick(1);
    EXPECT_TRUE(controller->regions.empty()) << "25 s is not later than 25 s";
    now = 1025.01;
    timer->tick(1);
    EXPECT_EQ(controller->regions, (std::vector<int>{1}));
    now = 1100;  // 43, 64 and 81.5 are due
    for (int i = 0; i < 3; ++i) timer->tick(1);
    EXPECT_EQ(controller->regions.size(), 4u);
    EXPECT_EQ(TrailerTimer::nextTriggerIndex(), 4);
    EXPECT_EQ(timer->text(), "100.00");

    TrailerTimer::stopRunning();
    now = 2000;
    timer->tick(1);
    EXPECT_EQ(controller->regions.size(), 4u);
    TrailerTimer::resetTrailerStartTime();
    EXPECT_EQ(TrailerTimer::nextTriggerIndex(), 0);
    now = 3000;
    for (int i = 0; i < 20; ++i) timer->tick(1);
    EXPECT_EQ(controller->regions.size(), 4u + 9u);
    EXPECT_FALSE(timer->timeVisible() || timer->starsVisible());
}

TEST_F(TouchClassesTest, HoldRippleAimsAtTheCreature) {
    struct Case {
        cpVect finger, creature;
        float degrees;
    };
    const Case cases[] = {
        {cpv(10, 0), cpv(10, 50), 0},     // straight below
        {cpv(0, 20), cpv(30, 20), 90},    // to the left
        {cpv(5, 5), cpv(5, 5), 0},        // on the creature
        {cpv(0, 10), cpv(0, 0), 180},     // above
        {cpv(10, 0), cpv(0, 10), -45},    // below and to the right
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HoldRepresentation::angleTowards(c.finger, c.creature), c.degrees)
            << c.finger.x << "," << c.finger.y;
}

// A swipe plays its samples back spread evenly between its start and end times.
TEST_F(TouchClassesTest, SwipeReplayerPassesSamplesInTime) {
    const float step = SimulationTimer::timeStep();
    std::vector<RefPtr<TouchRecording>> samples;
    for (int i = 0; i < 4; ++i) samples.push_back(TouchRecording::initAt(CCPoint(i * 10, 0), 0));
    RefPtr<SwipeGestureCommand> swipe = SwipeGestureCommand::initWithTimeStamp(0, 0, 4.5f * step, samples);
    EXPECT_EQ(swipe->startP(), CCPoint(0, 0));
    EXPECT_EQ(swipe->endP(), CCPoint(30, 0));
    EXPECT_FALSE(swipe->executeWithParent(nullptr));
    RefPtr<RecordedSwipeReplayer> replay = swipe->replayer();
    EXPECT_FLOAT_EQ(replay->timePerTouch(), 1.5f * step);
    EXPECT_FALSE(replay->tickWithTimeStep(0)) << "nothing has elapsed";
    EXPECT_TRUE(replay->passedTouchLocations().empty());
    // Steps elapsed -> samples passed (one sample per 1.5 steps, the first at once).
    const std::pair<int, size_t> expected[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}};
    int elapsed = 0;
    for (const auto& [at, passed] : expected) {
        steps(at - elapsed);
        elapsed = at;
        EXPECT_FALSE(replay->tickWithTimeStep(0)) << at;
        EXPECT_EQ(replay->passedTouchLocations().size(), passed) << at;
    }
    EXPECT_EQ(replay->lastNLocations(1, true)[0]->v(), CCPoint(30, 0));
    steps(1);
    EXPECT_TRUE(replay->tickWithTimeStep(0));
    EXPECT_EQ(replay->identifier(), int64_t(swipe->ID()));
    // A one-sample swipe does not divide by zero: it is over at once.
    RefPtr<SwipeGestureCommand> dot = SwipeGestureCommand::initWithTimeStamp(0, 0, 0, {samples[0]});
    EXPECT_TRUE(dot->replayer()->tickWithTimeStep(0));
}

TEST_F(TouchClassesTest, TouchHudFindsAreasInListOrder) {
    RefPtr<TouchHUD> hud = TouchHUD::node();
    RefPtr<ControlTouchArea> a = ControlTouchArea::initWithData(nullptr, CCPoint(0, 0), nullptr);
    RefPtr<ControlTouchArea> b = ControlTouchArea::initWithData(nullptr, CCPoint(0, 0), nullptr);
    RefPtr<ControlTouchArea> c = ControlTouchArea::initWithData(nullptr, CCPoint(100, 0), nullptr);
    for (auto* area : {a.get(), b.get(), c.get()}) hud->createTouchArea(area);
    EXPECT_EQ(hud->findControlPointAt(CCPoint(0, 0)), a.get());
    EXPECT_EQ(hud->findControlPointAt(CCPoint(1, 0)), nullptr);
    EXPECT_EQ(hud->findControlPointsAt(CCPoint(50, 0), 50).size(), 3u);
    EXPECT_EQ(hud->findControlPointsAt(CCPoint(50, 0), 49.9f).size(), 0u);
    hud->removeTouchArea(a.get());
    EXPECT_EQ(hud->findControlPointAt(CCPoint(0, 0)), b.get());
    hud->resetTouchAreas();
    EXPECT_TRUE(hud->touchAreas().empty());
}

// Frame capture: numbering restarts when capturing starts, and a frame that cannot be written
// (no folder) leaves the counter so the same name is tried again.
TEST_F(TouchClassesTest, ScreenCaptureNumbering) {
    EXPECT_EQ(ScreenShotLayer::screenNameForNdx(7), "zent_frame_0007.png");
    EXPECT_EQ(ScreenShotLayer::screenNameForNdx(12345), "zent_frame_12345.png");
    EXPECT_EQ(ScreenShotLayer::instance(), nullptr);
    const std::filesystem::path previousDocs = Files::documentsDir();
    const std::filesystem::path docs = std::filesystem::temp_directory_path() / "zent-capture-test-docs";
    std::filesystem::create_directories(docs);
    Files::setDocumentsDir(docs);
    {
        RefPtr<ScreenShotLayer> layer = ScreenShotLayer::node();
        EXPECT_EQ(ScreenShotLayer::instance(), layer.get());
        EXPECT_FALSE(ScreenShotLayer::capturing());
        ScreenShotLayer::setCapturing(true);
        layer->draw();
        EXPECT_EQ(ScreenShotLayer::frameCounter(), 0);
        ScreenShotLayer::setCapturing(false);
    }
    EXPECT_EQ(ScreenShotLayer::instance(), nullptr);
    Files::setDocumentsDir(previousDocs);
    std::filesystem::remove_all(docs);
}
