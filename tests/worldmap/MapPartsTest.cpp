// The world map's parts that work without drawing: the camera flights' speed profile, the
// controls' camera within the map's borders, the drawing sounds of the brush strokes, the music
// dip, the lock pulse and the highlight's blink.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/EventSystem.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/LevelHighlighter.h"
#include "worldmap/LockButton.h"
#include "worldmap/MapCameraPath.h"
#include "worldmap/MapSoundSource.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class ListenerCount : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& name, Ref*, const EventPayload&) override { names.push_back(name); }
    std::vector<std::string> names;
};

}  // namespace

// A flight speeds up over its acceleration distance, cruises at its top speed, slows down over the
// same distance before its end, never below its minimum speed, and ends.
TEST(MapCameraPathProfile, SpeedsUpCruisesSlowsDownAndEnds) {
    RefPtr<MapCameraPath> p = MapCameraPath::initFrom(cpv(0, 0), cpv(1000, 0), 20, 600, 100);
    struct Row {
        const char* stretch;
        float fromTravelled, toTravelled;
        float minSpeed, maxSpeed;
    };
    const Row rows[] = {
        {"speeding up", 0, 100, 0, 600},
        {"cruise", 100, 900, 600, 600},
        {"slowing down", 900, 1000, 20, 600},
    };
    std::vector<std::pair<float, float>> samples;  // travelled before the tick, speed after it
    float previous = 0;
    for (int i = 0; i < 2000 && !p->endShot(); ++i) {
        const float before = p->path()->lengtTravelled();
        p->tick(kDt);
        samples.push_back({before, p->currentSpeed()});
        previous = p->currentSpeed();
    }
    ASSERT_TRUE(p->endShot());
    for (const Row& r : rows) {
        int n = 0;
        for (auto [s, v] : samples) {
            if (s < r.fromTravelled || s >= r.toTravelled) continue;
            ++n;
            EXPECT_GE(v, r.minSpeed) << r.stretch << " at " << s;
            EXPECT_LE(v, r.maxSpeed) << r.stretch << " at " << s;
        }
        EXPECT_GT(n, 0) << r.stretch;
    }
    // Speeding up rises and slowing down falls.
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].first < 100) { EXPECT_GE(samples[i].second, samples[i - 1].second); }
        if (samples[i - 1].first > 900) { EXPECT_LE(samples[i].second, samples[i - 1].second); }
    }
    EXPECT_EQ(previous, samples.back().second);
    EXPECT_DOUBLE_EQ(p->path()->currentPos().x, 1000);
}

TEST(MapCameraPathProfile, MinimumSpeedIsCappedAtTheTopSpeedAndHeldNearTheEnd) {
    RefPtr<MapCameraPath> capped = MapCameraPath::initFrom(cpv(0, 0), cpv(100, 0), 900, 300, 10);
    EXPECT_EQ(capped->minSpeed(), 300);
    RefPtr<MapCameraPath> p = MapCameraPath::initFrom(cpv(0, 0), cpv(300, 0), 50, 800, 140);
    float lowest = 1e9f;
    for (int i = 0; i < 2000 && !p->endShot(); ++i) {
        p->tick(kDt);
        if (p->path()->lengtTravelled() > 150) lowest = std::min(lowest, p->currentSpeed());
    }
    ASSERT_TRUE(p->endShot());
    EXPECT_GE(lowest, 50) << "slowing down never drops below the minimum";
    EXPECT_LT(lowest, 800) << "a path shorter than two stretches slows before it cruises";
}

TEST(MapCameraPathProfile, TheControlsOwnPathsReportNoEnd) {
    EventSystem::initializeEventSystem();
    RefPtr<ListenerCount> ends = makeRef<ListenerCount>();
    EventSystem::listen(ends.get(), "cam_x_CAMERA_END");
    // A record-like path: the controls' own paths fire nothing, named ones fire their end once.
    RefPtr<MapCameraPath> own = MapCameraPath::initFrom(cpv(0, 0), cpv(30, 0), 20, 1200, 50);
    for (int i = 0; i < 200; ++i) own->tick(kDt);
    EXPECT_TRUE(own->endShot());
    EXPECT_TRUE(ends->names.empty());
    EventSystem::teardown();
}

// The camera offset stays inside the borders, the frame's step is what was actually moved, and a
// point set beyond the borders is still reported as the centre.
TEST(MapControlsCamera, StaysInsideTheBorders) {
    RefPtr<DrawnMapControls> c = DrawnMapControls::node();
    EXPECT_TRUE(c->controlsLocked()) << "made locked";
    EXPECT_EQ(c->cameraCenter().x, 512);
    EXPECT_EQ(c->cameraCenter().y, 384);
    c->updateCameraLimits();
    const int maxX = c->cameraMaxX(), maxY = c->cameraMaxY();
    ASSERT_GT(maxX, 0);
    ASSERT_GT(maxY, 0);
    struct Case {
        cpVect step;
        cpVect offset;
        cpVect moved;
    };
    const Case cases[] = {
        {cpv(100, 50), cpv(100, 50), cpv(100, 50)},
        {cpv(-300, 0), cpv(0, 50), cpv(-100, 0)},
        {cpv(5000, 5000), cpv(maxX, maxY), cpv(maxX, maxY - 50)},
        {cpv(10, 10), cpv(maxX, maxY), cpv(0, 0)},
    };
    for (const Case& k : cases) {
        c->updateCameraPos(k.step);
        EXPECT_EQ(c->offset().x, k.offset.x);
        EXPECT_EQ(c->offset().y, k.offset.y);
        EXPECT_EQ(c->prevDP().x, k.moved.x);
        EXPECT_EQ(c->prevDP().y, k.moved.y);
        EXPECT_EQ(c->cameraCenter().x, c->offset().x + 512);
    }
    c->setCameraPos(cpv(99999, -500));
    EXPECT_EQ(c->offset().x, maxX);
    EXPECT_EQ(c->offset().y, 0);
    EXPECT_EQ(c->cameraCenter().x, 99999) << "the centre is the point asked for";
    EXPECT_EQ(DrawnMapControls::instance(), c.get());
}

// While locked the controls fly the camera along the repan path first, then the current one; a
// return flight is dropped on the frame it arrives and says so once.
TEST(MapControlsCamera, ReturnFlightEndsOnceAndUnlockedControlsDoNotFly) {
    EventSystem::initializeEventSystem();
    RefPtr<ListenerCount> returned = makeRef<ListenerCount>();
    EventSystem::listen(returned.get(), "CAMERA_RETURNED");
    RefPtr<DrawnMapControls> c = DrawnMapControls::node();
    c->updateCameraLimits();
    RefPtr<MapCameraPath> path = MapCameraPath::initFrom(cpv(600, 400), cpv(900, 500), 20, 1200, 50);
    c->setCurrentCameraPath(path.get());
    c->setControlsLocked(false);
    for (int i = 0; i < 30; ++i) c->tick(kDt, false);
    EXPECT_TRUE(path->path()->atStart()) << "paths do not move while the player has the map";
    c->setControlsLocked(true);
    for (int i = 0; i < 120; ++i) c->tick(kDt, false);
    EXPECT_EQ(c->cameraCenter().x, 900);
    c->returnCameraToStart();
    EXPECT_EQ(c->currentCameraPath(), nullptr);
    ASSERT_NE(c->returnCameraPath(), nullptr);
    for (int i = 0; i < 200; ++i) c->tick(kDt, false);
    EXPECT_EQ(c->returnCameraPath(), nullptr);
    EXPECT_EQ(returned->names.size(), 1u);
    EXPECT_EQ(c->cameraCenter().x, 600);
    EventSystem::teardown();
}

// Two strokes of phase 0 start the drawing sound once; it stops one tick after the last one ends,
// and a stroke taking over on the same frame keeps it going. Other phases only count.
TEST(MapDrawingSounds, PhaseCountsAndStopTimers) {
    RefPtr<MapSoundSource> s = MapSoundSource::init();
    EXPECT_EQ(MapSoundSource::drawGroupPhase(0).value_or(""), "CONTINUOUS_MAP_DRAWN");
    EXPECT_FALSE(MapSoundSource::drawGroupPhase(3).has_value());
    s->startDraw(0);
    s->startDraw(0);
    EXPECT_EQ(s->brushCount(0), 2);
    s->stopDraw(0);
    EXPECT_FALSE(s->stopPending(0));
    s->stopDraw(0);
    EXPECT_TRUE(s->stopPending(0));
    s->startDraw(0);  // taken over on the same frame
    EXPECT_FALSE(s->stopPending(0));
    s->stopDraw(0);
    s->tick(kDt);
    EXPECT_FALSE(s->stopPending(0)) << "stopped on the next tick";
    s->stopDraw(0);
    EXPECT_EQ(s->brushCount(0), 0) << "a stop without a start changes nothing";
    s->startDraw(2);
    EXPECT_EQ(s->brushCount(2), 1);
}

TEST(MapDrawingSounds, MusicDipsToThirtyPercentInAThirdOfASecond) {
    const struct {
        float t;
        bool out;
        float factor;
    } rows[] = {{0.3f, true, 1.0f}, {0.15f, true, 0.65f}, {-0.01f, true, 0.3f},
                {0.3f, false, 0.3f}, {0.15f, false, 0.65f}, {-0.01f, false, 1.0f}};
    for (const auto& r : rows) EXPECT_NEAR(MapSoundSource::musicFadeVol(r.t, r.out), r.factor, 1e-5) << r.t << " " << r.out;
}

TEST(MapLocks, PulseRisesToThirtyPercentAndBack) {
    EXPECT_FLOAT_EQ(lockPulseScale(0.2f), 1.0f);
    EXPECT_FLOAT_EQ(lockPulseScale(0.1f), 1.3f);
    EXPECT_FLOAT_EQ(lockPulseScale(0.05f), 1.15f);
    EXPECT_FLOAT_EQ(lockPulseScale(0.0f), 1.0f);
}
