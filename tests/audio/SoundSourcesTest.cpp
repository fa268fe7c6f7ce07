// The level's sound sources: the event-driven source heard on the loopback device as a script's events
// start and stop its groups, the menu source, the positional sources of level objects (chain travel,
// rotation, path ends, hummers), the boss machine's sounds and the sound-event text display.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "SoundTestSupport.h"
#include "audio/BTTSounds.h"
#include "audio/ChainExtraSoundSource.h"
#include "audio/EventListeningSoundSource.h"
#include "audio/Hummer.h"
#include "audio/MenuSoundSource.h"
#include "audio/PathSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/RadialDynamicSoundSource.h"
#include "audio/SoundEventVisualizer.h"
#include "boss/DizerIzaruzaza.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "physics/PhysConstructBase.h"

using namespace soundtest;

namespace {

// Counts the groups played once (groups with LOG=YES report it) and other events by name.
class EventCounter : public Ref, public EventListener {
public:
    // Registers a new counter for each listed event name; the returned reference keeps it alive
    // while it listens.
    static RefPtr<EventCounter> listenTo(std::initializer_list<const char*> events) {
        auto c = makeRef<EventCounter>();
        for (const char* e : events) EventSystem::listen(c.get(), e);
        return c;
    }
    // Counts are keyed by event name and payload text, for example "EVENT_PLAYED_ONCE:BLIP".
    void notifyEvent(const std::string& name, Ref*, const EventPayload& event) override {
        ++counts[name + ":" + event.text()];
    }
    // Uses operator[], so an event never seen reads 0.
    int count(const std::string& event, const std::string& data) { return counts[event + ":" + data]; }
    std::map<std::string, int> counts;
};

using EventSounds = LevelSound;

TEST_F(EventSounds, ScriptEventsStartAndStopGroups) {
    settings("HUM:CONTINUOUS=YES CUTOFF=CUT:tone.wav\nBLIP:LOG=YES:blip.wav\n");
    RefPtr<EventListeningSoundSource> events = EventListeningSoundSource::init();
    auto counter = EventCounter::listenTo({"EVENT_PLAYED_ONCE"});
    // Ticks the source the given number of times, then measures the rendered output.
    auto heard = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) events->tick(kTick);
        return renderRms(0.1);
    };
    EXPECT_LT(heard(2), 0.001);

    // The first START for an unknown group sets it up and starts it; a second START must not add a
    // second voice.
    EventSystem::fire("START_PLAYING_SOUND", nullptr, "HUM");
    EXPECT_TRUE(events->soundSource()->groupPlaying("HUM")) << "a group never named before is set up and started";
    EventSystem::fire("START_PLAYING_SOUND", nullptr, "HUM");
    EXPECT_EQ(sounding(events->soundSource(), "HUM"), 1u) << "started once";
    EXPECT_GT(heard(2), 0.1);

    EventSystem::fire("STOP_PLAYING_SOUND", nullptr, "HUM");
    EXPECT_FALSE(events->soundSource()->groupPlaying("HUM"));
    EXPECT_LT(heard(2), 0.001);
    // The first STOP does nothing. STOP for an unknown name still sets that group up, which is why
    // NEVER_NAMED appears among the prepared groups, in order of first mention.
    EventSystem::fire("STOP_PLAYING_SOUND", nullptr, "HUM");  // not started: nothing happens
    EventSystem::fire("STOP_PLAYING_SOUND", nullptr, "NEVER_NAMED");

    // PLAY_SOUND plays at once: the count rises and sound is heard without a tick.
    EventSystem::fire("PLAY_SOUND", nullptr, "BLIP");
    EXPECT_EQ(counter->count("EVENT_PLAYED_ONCE", "BLIP"), 1) << "played at once";
    EXPECT_GT(heard(0), 0.01);
    EXPECT_EQ(events->preparedGroups(), (std::vector<std::string>{"HUM", "NEVER_NAMED", "BLIP"}));
    // A PLAY_SOUND with no payload adds no group, so the count stays at three.
    EventSystem::fire("PLAY_SOUND");  // no group name: nothing to play
    EXPECT_EQ(events->registeredSounds().size(), 3u);
}

TEST_F(EventSounds, TheMenuSourceSetsUpItsGroupsAndPlaysWhilePaused) {
    settings("BUTTON_CLICK:tone.wav\n");
    {
        // The menu source is the instance only while it is alive; once the block ends, instance()
        // is null again.
        RefPtr<MenuSoundSource> menu = makeRef<MenuSoundSource>();
        EXPECT_EQ(MenuSoundSource::instance(), menu.get());
        EXPECT_TRUE(menu->tickInPausedMode());
        EXPECT_TRUE(menu->soundSource()->playInMennu()) << "menus shown do not kill it";
        EXPECT_EQ(menu->soundSource()->soundGroups().size(), MenuSoundSource::menuGroups().size());
        menu->soundSource()->playOnceFromGroup("BUTTON_CLICK");
        menu->tick(kTick);
        EXPECT_GT(renderRms(0.1), 0.1);
    }
    EXPECT_EQ(MenuSoundSource::instance(), nullptr);
}

// A chain extra sound without a chain: the travel it is told is its own.
RefPtr<ChainExtraSoundSource> chainSound(const std::string& entries) {
    return ChainExtraSoundSource::initWithParentChain(nullptr, parsePlist(plistDoc("<dict>" + entries + "</dict>")),
                                                      std::nullopt);
}

TEST_F(EventSounds, ChainTravelSoundsOncePerDelimiter) {
    settings("CLICK:LOG=YES:blip.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto counter = EventCounter::listenTo({"EVENT_PLAYED_ONCE"});
    const std::string keys = R"(<key>sound_group</key><string>CLICK</string><key>sound_delimeter</key><string>10</string>
        <key>sound_max_speed</key><string>100</string><key>sound_max_gain_distance</key><string>300</string>)";

    // "yes" is not "true", so the source is inactive, never registers and stays silent when
    // ticked.
    RefPtr<ChainExtraSoundSource> off = chainSound("<key>sound_enabled</key><string>yes</string>" + keys);
    EXPECT_FALSE(off->active()) << "only \"true\" enables the sound";
    off->tickWithChainSpeed(1000, 1);
    EXPECT_TRUE(PositionSensitiveSoundSystem::instance()->sources().empty());

    // An active source registers itself with the system when it is made. A full-gain distance of
    // 300 gives a zero-gain distance of 500.
    RefPtr<ChainExtraSoundSource> s = chainSound("<key>sound_enabled</key><string>true</string>" + keys);
    ASSERT_TRUE(s->active());
    EXPECT_EQ(PositionSensitiveSoundSystem::instance()->sources().size(), 1u);
    EXPECT_EQ(s->zeroGainDistance(), 500) << "200 beyond the full-gain distance";
    s->setSoundsEnabled(true);
    auto clicks = [&](float speed, int ticks) {
        const int before = counter->count("EVENT_PLAYED_ONCE", "CLICK");
        for (int i = 0; i < ticks; ++i) s->tickWithChainSpeed(speed, 0.05f);
        return counter->count("EVENT_PLAYED_ONCE", "CLICK") - before;
    };
    // 1000 units a second counts as 100: 5 units a tick, a click every second tick.
    EXPECT_EQ(clicks(1000, 10), 5);
    // Backwards the travel wraps below 0 and clicks as well.
    EXPECT_EQ(clicks(-100, 10), 5);
    // A disabled source does not click at all.
    s->setSoundsEnabled(false);
    EXPECT_EQ(clicks(100, 10), 0) << "out of range: silent";
    s->setSoundsEnabled(true);
    const int before = counter->count("EVENT_PLAYED_ONCE", "CLICK");
    // Speed 100 for a 10-second tick travels 1000 units, across 100 delimiters of 10, yet it gives
    // only one click.
    s->tickWithChainSpeed(100, 10);
    EXPECT_EQ(counter->count("EVENT_PLAYED_ONCE", "CLICK") - before, 1) << "at most one click a tick";
    // Releasing the last reference removes the source from the system.
    s = nullptr;
    EXPECT_TRUE(PositionSensitiveSoundSystem::instance()->sources().empty()) << "a source that goes leaves the system";
}

// A construct on a body of its own whose angular velocity the test sets.
RefPtr<PhysConstructBase> turningConstruct(cpVect at) {
    // A kinematic body moves with the velocity it is given, so the angular velocity set in the
    // test is the one the source reads.
    auto c = makeRef<PhysConstructBase>(1);
    cpBody* body = cpBodyNewKinematic();
    cpBodySetPosition(body, at);
    c->setBody(body);
    return c;
}

TEST_F(EventSounds, ARotatingBodySoundsAtItsFirstTurnAndThenPerDelimiter) {
    settings("SAW:LOG=YES:blip.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto counter = EventCounter::listenTo({"EVENT_PLAYED_ONCE"});
    RefPtr<PhysConstructBase> wheel = turningConstruct(cpv(100, 0));
    auto s = RadialDynamicSoundSource::initWithSoundName("SAW", 300, 500, 100);
    s->setMinPitchSpeed(0);
    s->setMaxPitchSpeed(180);
    s->setMinPitch(1);
    s->setMaxPitch(2);
    // The extra point (1000, 0) is 100 from (900, 0), while the body at (100, 0) is 800 away, so
    // the nearer distance, 100, counts.
    s->setExtraSoundPoints({"{1000, 0}"});
    s->associateWithParent(wheel.get());
    s->setSoundsEnabled(true);
    EXPECT_EQ(s->soundPoints().size(), 1u);
    EXPECT_FLOAT_EQ(s->distanceFromSource(cpv(900, 0)), 100) << "the nearest of the body and its extra points";
    auto sounds = [&](float degreesPerSecond, int ticks) {
        wheel->setAngularVelocity(static_cast<float>(degreesPerSecond * M_PI / 180));
        const int before = counter->count("EVENT_PLAYED_ONCE", "SAW");
        for (int i = 0; i < ticks; ++i) s->tick(0.1f);
        return counter->count("EVENT_PLAYED_ONCE", "SAW") - before;
    };
    // 30 degrees a tick: the first turn sounds, then every 100 degrees.
    EXPECT_EQ(sounds(300, 1), 1);
    // Six more ticks carry the angle from 30 to 210 degrees, crossing 100 and 200. The counted
    // angle is kept modulo 100, so 10 remains. The pitch is 1 + 300/180, about 2.67, with no
    // clamp.
    EXPECT_EQ(sounds(300, 6), 2);
    EXPECT_NEAR(s->angle(), 10, 1e-3);
    EXPECT_NEAR(s->soundSource()->sourceMasterPitch(), 2.67f, 0.01f) << "the pitch rises past the top speed";
    // Reversing sounds as the counted angle crosses 0, then every 100 degrees.
    EXPECT_EQ(sounds(-300, 5), 2);
    EXPECT_NEAR(s->angle(), -40, 1e-3);
    EXPECT_EQ(sounds(0, 5), 0) << "standing still is silent";
}

TEST_F(EventSounds, APathSoundPlaysAtBothEndsWhateverItsFlag) {
    settings("END:LOG=YES:blip.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto counter = EventCounter::listenTo({"EVENT_PLAYED_ONCE"});
    auto s = PathSoundSource::initWithZeroGainDist(500, 300, "END");
    // Both ends play even though the source was never enabled.
    s->onPathStart();
    s->onPathEnd();
    EXPECT_EQ(counter->count("EVENT_PLAYED_ONCE", "END"), 2);
    EXPECT_FALSE(s->soundsEnabled());
    s->setRelativeGain(0);
    EXPECT_EQ(s->soundSource()->sourceMasterGain(), 0.0f) << "out of range the sound is silent";
}

TEST_F(EventSounds, AHummerHumsWhileInRange) {
    settings("DYNAMIC_HUMMER_1:CONTINUOUS=YES CUTOFF=CUT:tone.wav\nDYNAMIC_HUMMER_2:CONTINUOUS=YES CUTOFF=CUT:tone2.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    sys->setMapMode();
    auto record = SpriteData::initWithData(parsePlist(plistDoc(R"(<dict><key>id</key><string>hum</string>
        <key>pos</key><string>{0, 0}</string><key>custom_data</key><dict><key>hummerType</key><string>ZL_HUMMER_STANDARD</string>
        <key>sound_max_gain_distance</key><string>300</string></dict></dict>)")), nullptr);
    // The standard type maps to the two DYNAMIC_HUMMER groups; a full-gain distance of 300 gives a
    // zero-gain distance of 500.
    RefPtr<Hummer> hummer = Hummer::initWithData(*record, cpBodyNewKinematic());
    EXPECT_EQ(hummer->group1Name(), "DYNAMIC_HUMMER_1");
    EXPECT_EQ(hummer->zeroGainDistance(), 500);
    ZetSoundSource* sound = hummer->hummerSound();
    // Moves the listener, ticks the system and then the sound so that the new gain takes effect,
    // and measures the output.
    auto at = [&](float distance) {
        sys->setListenerPoint(cpv(distance, 0));
        sys->tick(kTick);
        sound->tick(kTick);
        return renderRms(0.1);
    };
    EXPECT_LT(at(800), 0.001);
    const double full = at(100);
    EXPECT_GT(full, 0.1);
    EXPECT_EQ(sounding(sound, "DYNAMIC_HUMMER_1") + sounding(sound, "DYNAMIC_HUMMER_2"), 2u);
    // 400 is inside 300..500, so the gain is 1 - 100/200 = 0.5 of full, applied to the groups
    // already playing.
    EXPECT_NEAR(at(400) / full, 0.5, 0.05) << "the gain follows the distance";
    EXPECT_EQ(sounding(sound, "DYNAMIC_HUMMER_1"), 1u) << "without restarting";
    EXPECT_LT(at(600), 0.001);
    EXPECT_FALSE(sound->groupPlaying("DYNAMIC_HUMMER_1"));

    // An unknown hummer type gets no group names; enabling it and setting its gain still go
    // through.
    auto odd = SpriteData::initWithData(parsePlist(plistDoc(R"(<dict><key>id</key><string>odd</string>
        <key>custom_data</key><dict><key>hummerType</key><string>ZL_HUMMER_NOTHING</string></dict></dict>)")), nullptr);
    RefPtr<Hummer> silent = Hummer::initWithData(*odd, cpBodyNewKinematic());
    EXPECT_TRUE(silent->group1Name().empty());
    silent->setSoundsEnabled(true);
    silent->setRelativeGain(1);
    // Releasing both hummers leaves the system with no sources.
    hummer = nullptr;
    silent = nullptr;
    EXPECT_TRUE(sys->sources().empty());
}

TEST_F(EventSounds, TheBossMachineIsHeardAlongItsAxis) {
    settings("BTT_SHREDDER_SOUND:CONTINUOUS=YES:tone.wav\nBTT_MOVE_SOUND:CONTINUOUS=YES:tone2.wav\n");
    PositionSensitiveSoundSystem::initializeLevel();
    auto* sys = PositionSensitiveSoundSystem::instance();
    sys->setMapMode();
    cpBody* body = cpBodyNewKinematic();
    cpBodySetPosition(body, cpv(0, 0));
    auto machine = makeRef<DizerIzaruzaza>(body);
    auto shredder = BTTShredderSounds::initWithBtt(machine.get());
    auto high = BTTShredderSoundsHigh::initWithBtt(machine.get());
    auto high2 = BTTShredderSoundsHigh2::initWithBtt(machine.get());
    auto move = BTTMovementSounds::initWithBtt(machine.get());
    EXPECT_TRUE(shredder->soundSource()->groupPlaying("BTT_SHREDDER_SOUND")) << "the loop runs from the start";
    EffectGroup* loop = shredder->soundSource()->soundGroups().at("BTT_SHREDDER_SOUND").get();

    struct Case {
        BTTShredderSounds* s;
        float full, zero;
    };
    // Each shredder sound has its own distances while the machine moves horizontally.
    for (const Case& c : {Case{shredder.get(), 400, 1000}, Case{high.get(), 300, 700}, Case{high2.get(), 300, 500}}) {
        EXPECT_EQ(c.s->maxGainDistance(), c.full);
        EXPECT_EQ(c.s->zeroGainDistance(), c.zero);
    }
    // Returns the loop's gain fade after the system has ticked with the listener at the point.
    auto listenAt = [&](cpVect p) {
        sys->setListenerPoint(p);
        sys->tick(kTick);
        return loop->gainFade();
    };
    shredder->startConstantSounds();
    // 700 in 400..1000 gives a distance gain of 0.5, and with the floor of 0.3 that becomes 0.3 +
    // 0.7 * 0.5 = 0.65.
    EXPECT_NEAR(listenAt(cpv(700, 0)), 0.65f, 1e-5) << "half way, above the floor of 0.3";
    EXPECT_NEAR(listenAt(cpv(5000, 0)), 0.3f, 1e-5) << "far away the loop keeps its floor";
    EXPECT_NEAR(listenAt(cpv(0, 700)), 1.0f, 1e-5) << "only the distance along the axis counts";
    shredder->stopConstantSounds();
    EXPECT_NEAR(listenAt(cpv(5000, 0)), 0.0f, 1e-5);

    // Moving vertically, the shredder uses wider distances, and only the vertical offset counts:
    // (700, 200) is 200 away.
    machine->setCurrentDir(cpv(0, 1));  // climbing: not horizontal
    EXPECT_EQ(shredder->maxGainDistance(), 500);
    EXPECT_EQ(shredder->zeroGainDistance(), 1100);
    EXPECT_FLOAT_EQ(shredder->distanceFromSource(cpv(700, 200)), 200);

    // Speed 250 gives pitch 1.0 and speed 1000 gives pitch 1.2.
    machine->setCurrentSpeed(250);
    move->tickWithParent(kTick, machine.get());
    EXPECT_NEAR(move->soundSource()->sourceMasterPitch(), 1.0f, 1e-5);
    machine->setCurrentSpeed(1000);
    move->tickWithParent(kTick, machine.get());
    EXPECT_NEAR(move->soundSource()->sourceMasterPitch(), 1.2f, 1e-5);
    auto shown = EventCounter::listenTo({"SHOW_TEXT"});
    // The start event produces a SHOW_TEXT event whose payload is the event's own name.
    EventSystem::fire("BTT_START_SHREDDER_SOUNDS");
    EXPECT_EQ(shown->count("SHOW_TEXT", "BTT_START_SHREDDER_SOUNDS"), 1);

    // Once the machine is gone the distance is -1, which the gain curve maps to 0.
    machine = nullptr;
    EXPECT_EQ(shredder->distanceFromSource(cpv(0, 0)), -1.0f) << "the machine gone, the sound has no place";
    shredder->soundSource()->stopAll();
}

TEST(SoundEventVisualizer, EntriesAppearFadeAndGo) {
    audiotest::TempBundle bundle;  // no font: the entries work without their labels
    // The event system is set up fresh before the visualizer starts listening, and it is torn down
    // only after the block has released the visualizer.
    EventSystem::initializeEventSystem();
    {
        RefPtr<SoundEventVisualizer> v = SoundEventVisualizer::node();
        // The two started events become continuous entries, and PLAY_SOUND and SHOW_TEXT become
        // simple entries.
        EventSystem::fire("EVENT_STARTED_PLAYING", nullptr, "CONTINUOUS_ZENT_WALK");
        EventSystem::fire("START_PLAYING_SOUND", nullptr, "HUM");
        EventSystem::fire("PLAY_SOUND", nullptr, "BLIP");
        EventSystem::fire("SHOW_TEXT", nullptr, "BTT_START_SHREDDER_SOUNDS");
        ASSERT_EQ(v->continuousEvents().size(), 2u);
        ASSERT_EQ(v->simpleEvents().size(), 2u);
        EXPECT_EQ(v->continuousEvents()[0]->ndx(), -1);

        v->tick(1.0f);
        // After one of its two seconds a simple entry has opacity 255 * 0.5, truncated to 127.
        EXPECT_EQ(v->simpleEvents()[0]->opacity(), 127) << "half way through the 2 s fade";
        EXPECT_EQ(v->continuousEvents()[0]->opacity(), 255) << "started sounds stay until they stop";
        // Only the stopped entry starts fading; HUM keeps sounding.
        EventSystem::fire("EVENT_STOPPED", nullptr, "CONTINUOUS_ZENT_WALK");
        EXPECT_TRUE(v->continuousEvents()[0]->fadingOut());
        EXPECT_FALSE(v->continuousEvents()[1]->fadingOut());
        v->tick(1.0f);
        EXPECT_TRUE(v->simpleEvents().empty()) << "done after 2 s";
        // Two seconds after its stop the walk entry is gone, and HUM remains.
        v->tick(1.0f);
        ASSERT_EQ(v->continuousEvents().size(), 1u);
        EXPECT_EQ(v->continuousEvents()[0]->eventName(), "HUM");
        EXPECT_FALSE(v->isFinished());
        // Unlike the menu source, the visualizer does not tick while the game is paused.
        EXPECT_FALSE(v->tickInPausedMode());
    }
    EventSystem::teardown();
}

}  // namespace
