// Sound groups playing on sources, measured on the engine's loopback device: gains and pitches,
// repeats, stops by cut-off rule, fades, cooldowns, cuts across sources and bounded voice counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SoundTestSupport.h"

using namespace soundtest;

namespace {

using EffectGroupTest = LevelSound;

TEST_F(EffectGroupTest, GainAndPitchStayInsideTheFileBoundsAndAreWhatIsHeard) {
    settings("VARIED:GAIN_VARIANCE=0.2 PITCH_VARIANCE=0.3 MAX_SOUNDS=1:tone.wav*0.5/1.5\n"
             "PLAIN:MAX_SOUNDS=1:tone.wav\n");
    auto s = source({"VARIED", "PLAIN"});

    s->playOnceFromGroup("PLAIN");
    // The plain file at its own gain is the loudness every varied measurement is divided by, so
    // the ratio reads as the heard gain.
    const double full = renderRms(0.2);
    ASSERT_GT(full, 0.1);
    // The reference voice is stopped so that it does not add to the varied voices measured next.
    s->stopAll();

    std::set<float> gains, pitches;
    for (int i = 0; i < 40; ++i) {
        s->playOnceFromGroup("VARIED");
        const auto& voices = s->soundGroups().at("VARIED")->soundSources();
        // MAX_SOUNDS=1 and the stopAll at the end of each round leave exactly one voice, so
        // voices[0] is the one just started.
        ASSERT_EQ(voices.size(), 1u);
        AudioSource* v = voices[0].source.get();
        // The 1e-5 margin lets a value drawn at an end of the range pass despite float rounding.
        EXPECT_GE(v->gain(), 0.3f - 1e-5f);
        EXPECT_LE(v->gain(), 0.7f + 1e-5f);
        EXPECT_GE(v->pitch(), 1.2f - 1e-5f);
        EXPECT_LE(v->pitch(), 1.8f + 1e-5f);
        gains.insert(v->gain());
        pitches.insert(v->pitch());
        // A voice drawn at gain 0.45 should render at about 0.45 of the reference loudness, within
        // 0.02.
        if (i < 3) { EXPECT_NEAR(renderRms(0.15) / full, v->gain(), 0.02) << "the output follows the voice's gain"; }
        s->stopAll();
    }
    // Forty draws with more than ten distinct values show the value is drawn anew for each play.
    EXPECT_GT(gains.size(), 10u) << "the gain varies";
    EXPECT_GT(pitches.size(), 10u) << "the pitch varies";

    // A pitch range whose ends meet gives that pitch.
    SoundSettings::setInstance(makeRef<SoundSettings>("FIXED:PITCH_VARIANCE=0:tone.wav*1/0.75\n"));
    auto f = source({"FIXED"});
    f->playOnceFromGroup("FIXED");
    // With a variance of 0 the range collapses to the file's 0.75, so the pitch must match it
    // exactly.
    EXPECT_FLOAT_EQ(f->soundGroups().at("FIXED")->soundSources().at(0).source->pitch(), 0.75f);
}

// N_SOUNDS=3 makes one request sound three times in turn; the LOOPED group names no SELECT and is
// expected to go round its files.
TEST_F(EffectGroupTest, MultiSoundRequestPlaysItsSoundsOneAfterAnotherThenLeaves) {
    settings("THREE:N_SOUNDS=3:blip.wav\nLOOPED:blip.wav, tone.wav, tone2.wav\n");
    auto s = source({"THREE", "LOOPED"});
    s->playOnceFromGroup("THREE");
    EXPECT_TRUE(s->groupPlaying("THREE"));
    std::vector<RefPtr<AudioSource>> seen;
    // Voices are collected by pointer, so a voice seen on several ticks counts once and the count
    // is the number of sounds started.
    auto collect = [&] {
        for (const auto& v : s->soundGroups().at("THREE")->soundSources())
            if (std::find(seen.begin(), seen.end(), v.source) == seen.end()) seen.push_back(v.source);
    };
    collect();
    EXPECT_EQ(seen.size(), 1u) << "the first sound starts at the request";
    int ticks = 0;
    // The 600-tick bound keeps the loop finite if the group never stops playing.
    while (s->groupPlaying("THREE") && ticks < 600) {
        run(s.get(), 1);
        collect();
        ++ticks;
    }
    EXPECT_EQ(seen.size(), 3u);
    // Thirty more ticks after the request ends check that no further sound starts.
    run(s.get(), 30);
    collect();
    EXPECT_EQ(seen.size(), 3u) << "no fourth sound";
    // At 0.1 s, or 6 ticks, per sound, three sounds take about 18 ticks, well under 30.
    EXPECT_LT(ticks, 30) << "each next sound comes after the previous one's length (0.1 s)";

    // LOOP selection goes round the files in order.
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
        s->playOnceFromGroup("LOOPED");
        // back() is taken as the newest voice, so its file is the one this request chose.
        order.push_back(s->soundGroups().at("LOOPED")->soundSources().back().file);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"blip.wav", "tone.wav", "tone2.wav", "blip.wav"}));
}

// Events are kept in arrival order as the name followed by the payload text, so a test can compare
// the exact sequence.
class EventLog : public Ref, public EventListener {
public:
    void notifyEvent(const std::string& name, Ref*, const EventPayload& e) override {
        events.push_back(name + " " + e.text());
    }
    std::vector<std::string> events;
};

// INITIAL_DELAY=0.1 is 6 ticks at 1/60 s: nothing after 5 ticks, one voice after 7.
TEST_F(EffectGroupTest, InitialDelayRandomChoiceAndLoggedEvents) {
    settings("LATER:INITIAL_DELAY=0.1:blip.wav\n"
             "PAIR:SELECT=RANDOM MAX_SOUNDS=20:blip.wav, tone.wav\n"
             "LOGGED:LOG=YES CONTINUOUS=YES:tone.wav\n");
    auto s = source({"LATER", "PAIR", "LOGGED"});
    s->playOnceFromGroup("LATER");
    EXPECT_TRUE(s->soundGroups().at("LATER")->soundSources().empty());
    run(s.get(), 5);
    EXPECT_TRUE(s->soundGroups().at("LATER")->soundSources().empty()) << "still waiting";
    run(s.get(), 2);
    EXPECT_EQ(s->soundGroups().at("LATER")->soundSources().size(), 1u);

    // RANDOM never plays the same file twice running.
    std::string last;
    // With two files, never repeating means the choices alternate; MAX_SOUNDS=20 leaves room for
    // all ten voices.
    for (int i = 0; i < 10; ++i) {
        s->playOnceFromGroup("PAIR");
        const std::string& file = s->soundGroups().at("PAIR")->soundSources().back().file;
        EXPECT_NE(file, last);
        last = file;
    }

    auto log = makeRef<EventLog>();
    for (const char* e : {"EVENT_PLAYED_ONCE", "EVENT_STARTED_PLAYING", "EVENT_STOPPED"}) EventSystem::listen(log.get(), e);
    // PAIR has no LOG=YES, so this play must add nothing to the log.
    s->playOnceFromGroup("PAIR");
    s->startPlayingFromGroup("LOGGED");
    s->stopAllGroups("LOGGED");
    s->playOnceFromGroup("LOGGED");
    EXPECT_EQ(log->events, (std::vector<std::string>{"EVENT_STARTED_PLAYING LOGGED", "EVENT_STOPPED LOGGED",
                                                     "EVENT_PLAYED_ONCE LOGGED"}));
    s->stopAll();
}

// Each rule is checked for whether the voice still sounds after a plain group stop and after
// stopAll; only NEVER outlasts both.
TEST_F(EffectGroupTest, StopsFollowTheCutOffRule) {
    struct Case {
        const char* cutoff;
        bool soundingAfterStop;   // stopAllGroups, not forced
        bool soundingAfterForce;  // stopAll
    };
    const Case cases[] = {
        {"CUT", false, false},
        {"CONTINUE", true, false},
        {"FADE_OUT", true, false},
        {"NEVER", true, true},
    };
    for (const auto& c : cases) {
        // The settings are replaced for each case, and the source is made afterwards inside the
        // inner loop so it takes the new rule.
        settings(std::string("G:CONTINUOUS=YES CUTOFF=") + c.cutoff + ":tone.wav\n");
        for (bool force : {false, true}) {
            auto s = source({"G"});
            s->startPlayingFromGroup("G");
            ASSERT_EQ(sounding(s.get(), "G"), 1u) << c.cutoff;
            AudioSource* voice = s->soundGroups().at("G")->soundSources()[0].source.get();
            // The extra reference keeps the voice valid to inspect even if the group lets go of it
            // on the stop.
            RefPtr<AudioSource> hold = voice;
            EXPECT_TRUE(voice->looping());
            if (force) s->stopAll(); else s->stopAllGroups("G");
            EXPECT_FALSE(s->groupPlaying("G"));
            // Once looping is off, a voice that keeps sounding plays out its file instead of
            // repeating.
            EXPECT_FALSE(voice->looping()) << "a stop always ends the loop";
            EXPECT_EQ(voice->isPlaying(), force ? c.soundingAfterForce : c.soundingAfterStop) << c.cutoff;
            // Only FADE_OUT under a plain stop is expected to lower the gain, checked over two
            // ticks.
            if (std::string(c.cutoff) == "FADE_OUT" && !force) {
                const float before = voice->gain();
                run(s.get(), 2);
                EXPECT_LT(voice->gain(), before) << "the stopped sound fades";
            }
            s->stopAll();
        }
    }
}

TEST_F(EffectGroupTest, NoVoiceIsLeftSoundingOutOfReach) {
    // A looping sound silenced by a slow fade is stopped, not left looping unheard.
    settings("HUM:CONTINUOUS=YES FADE_OUT_TICKS=10:tone.wav\nTWICE:MAX_SOUNDS=5:tone.wav\n"
             "NO_FADE:CONTINUOUS=YES FADE_OUT_TICKS=0:tone.wav\n");
    auto s = source({"HUM", "TWICE", "NO_FADE"});
    // FADE_OUT_TICKS=10: the gain must not rise over nine ticks, and by tick 12 the voice has
    // stopped rather than looping silently.
    s->startPlayingFromGroup("HUM");
    RefPtr<AudioSource> loop = s->soundGroups().at("HUM")->soundSources().at(0).source;
    s->fadeOutGroup("HUM");
    float last = loop->gain();
    for (int i = 0; i < 9; ++i) {
        run(s.get(), 1);
        EXPECT_LE(loop->gain(), last);
        last = loop->gain();
    }
    run(s.get(), 3);
    EXPECT_FALSE(loop->isPlaying());
    s->stopAll();

    // Two sounds of the same file: a stop reaches both.
    s->playOnceFromGroup("TWICE");
    // MAX_SOUNDS=5 lets the second play add a voice of the same file instead of being refused.
    s->playOnceFromGroup("TWICE");
    std::vector<RefPtr<AudioSource>> both;
    for (const auto& v : s->soundGroups().at("TWICE")->soundSources()) both.push_back(v.source);
    ASSERT_EQ(both.size(), 2u);
    s->stopOneGroup("TWICE");
    for (const auto& v : both) EXPECT_FALSE(v->isPlaying());

    // A fade of no length ends at once instead of dividing by zero.
    s->startPlayingFromGroup("NO_FADE");
    RefPtr<AudioSource> quick = s->soundGroups().at("NO_FADE")->soundSources().at(0).source;
    // With FADE_OUT_TICKS=0 a single tick must stop the voice and leave its gain exactly 0.
    s->fadeOutGroup("NO_FADE");
    run(s.get(), 1);
    EXPECT_FALSE(quick->isPlaying());
    EXPECT_EQ(quick->gain(), 0.0f);
}

TEST_F(EffectGroupTest, VoiceCountsStayBoundedOverALongRun) {
    // Sixty seconds of ticks mixes a group that restarts at once with no delay, clicks every 7
    // ticks and a looped fade started at ticks 0, 50, ... and stopped at 25, 75, ...; the counts
    // must stay bounded throughout.
    settings("RAIN:MAX_SOUNDS=3 MEAN_DELAY=0:blip.wav, tone.wav\n"
             "LOOP:CONTINUOUS=YES CUTOFF=FADE_OUT FADE_OUT_TICKS=4:tone.wav\n"
             "CLICK:MAX_SOUNDS=2:blip.wav\n");
    auto s = source({"RAIN", "LOOP", "CLICK"});
    s->startPlayingFromGroup("RAIN");
    size_t most = 0, mostEngine = 0;
    for (int i = 0; i < 3600; ++i) {
        if (i % 7 == 0) s->playOnceFromGroup("CLICK");
        if (i % 50 == 0) s->startPlayingFromGroup("LOOP");
        if (i % 50 == 25) s->stopAllGroups("LOOP");
        run(s.get(), 1);
        most = std::max(most, s->soundGroups().at("RAIN")->effectTimerCount());
        mostEngine = std::max(mostEngine, engine->liveVoiceCount());
    }
    // RAIN's MAX_SOUNDS=3 caps its pending timers at three.
    EXPECT_LE(most, 3u);
    EXPECT_LE(mostEngine, 12u) << "voices are let go as they end";
    s->stopAll();
    // Two more ticks after stopAll must leave the engine with no live voice.
    run(nullptr, 2);
    EXPECT_EQ(engine->liveVoiceCount(), 0u);
}

TEST_F(EffectGroupTest, CooldownsAndCutsActAcrossSources) {
    // HIT and THUD share the IMPACTS cooldown across two sources; 0.5 s is 30 ticks.
    settings("HIT:COOLDOWN=0.5 COOLDOWN_GROUP=IMPACTS:blip.wav\n"
             "THUD:COOLDOWN=0.5 COOLDOWN_GROUP=IMPACTS:blip.wav\n"
             "FREE:COOLDOWN=0:blip.wav\n"
             "ENGINE:CONTINUOUS=YES GROUPS=(MACHINE):tone.wav\n"
             "SILENCE:GROUPS_TO_CUT=(MACHINE):blip.wav\n");
    auto a = source({"HIT", "FREE", "SILENCE"});
    auto b = source({"THUD", "ENGINE"});
    a->playOnceFromGroup("HIT");
    b->playOnceFromGroup("THUD");
    EXPECT_EQ(b->soundGroups().at("THUD")->soundSources().size(), 0u) << "the shared cooldown blocks the other group";
    for (int i = 0; i < 5; ++i) a->playOnceFromGroup("FREE");
    EXPECT_EQ(a->soundGroups().at("FREE")->soundSources().size(), 5u) << "a cooldown of 0 never blocks";
    // 31 ticks is about 0.517 s, just past the 0.5 s cooldown.
    run(a.get(), 31);
    b->playOnceFromGroup("THUD");
    EXPECT_EQ(b->soundGroups().at("THUD")->soundSources().size(), 1u) << "the cooldown has run out";

    b->startPlayingFromGroup("ENGINE");
    ASSERT_TRUE(b->groupPlaying("ENGINE"));
    // SILENCE cuts every group tagged MACHINE, including ENGINE on the other source.
    a->playOnceFromGroup("SILENCE");
    EXPECT_FALSE(b->groupPlaying("ENGINE")) << "the tagged group of the other source is cut";
    EXPECT_EQ(sounding(b.get(), "ENGINE"), 0u);
}

TEST_F(EffectGroupTest, VolumeClassesMuteAndKilledSources) {
    settings("FX:tone.wav*0.8\nWIND:AMBIENT=YES:tone.wav*0.8\nSONG:MUSIC=YES:tone.wav*0.8\n");
    // The three arguments scale effects, ambient and music groups in that order; the 0.5 master
    // also scales the effects.
    ZetSoundSource::setVolumeSettings(0.5f, 0.25f, 0.0f);
    ZetSoundSource::setMasterEffectsVol(0.5f);
    auto s = source({"FX", "WIND", "SONG"});
    struct Case {
        const char* group;
        float gain;
    };
    // FX gives 0.8 × 0.5 × 0.5 = 0.2, WIND gives 0.8 × 0.25 × 0.5 = 0.1, and SONG, under a music
    // volume of 0, gives 0.
    for (const Case& c : {Case{"FX", 0.8f * 0.5f * 0.5f}, Case{"WIND", 0.8f * 0.25f * 0.5f}, Case{"SONG", 0.0f}}) {
        s->playOnceFromGroup(c.group);
        const auto& voices = s->soundGroups().at(c.group)->soundSources();
        if (c.gain == 0) {
            EXPECT_TRUE(voices.empty()) << "a silent sound is not started";
        } else {
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_FLOAT_EQ(voices[0].source->gain(), c.gain) << c.group;
        }
    }
    s->stopAll();
    // Full volumes are restored so that the mute checks below see only the mute.
    ZetSoundSource::setVolumeSettings(1, 1, 1);
    ZetSoundSource::setMasterEffectsVol(1);

    EventSystem::fire("MUTE");
    s->playOnceFromGroup("FX");
    EXPECT_TRUE(s->soundGroups().at("FX")->soundSources().empty());
    EventSystem::fire("UNMUTE");
    s->playOnceFromGroup("FX");
    EXPECT_EQ(s->soundGroups().at("FX")->soundSources().size(), 1u);

    // After the kill, no voice sounds, and neither a play nor a start creates a voice or marks the
    // group as playing.
    s->killSoundSource();
    EXPECT_EQ(sounding(s.get(), "FX"), 0u);
    s->playOnceFromGroup("FX");
    s->startPlayingFromGroup("FX");
    EXPECT_TRUE(s->soundGroups().at("FX")->soundSources().empty());
    EXPECT_FALSE(s->groupPlaying("FX"));
}

TEST_F(EffectGroupTest, SoundsTheEngineCannotGiveAreNotRetriedWithoutEnd) {
    // A file the bundle lacks must neither keep a request alive nor leave voices in the engine;
    // 120 ticks is two seconds.
    settings("MISSING:N_SOUNDS=3:nothing_here.wav\nSTARTED:nothing_here.wav\nLOOP:CONTINUOUS=YES:nothing_here.wav\n");
    auto s = source({"MISSING", "STARTED", "LOOP"});
    s->playOnceFromGroup("MISSING");
    s->startPlayingFromGroup("STARTED");
    s->startPlayingFromGroup("LOOP");
    for (int i = 0; i < 120; ++i) s->tick(kTick);
    EXPECT_FALSE(s->groupPlaying("MISSING")) << "the request ends although no sound started";
    EXPECT_EQ(engine->liveVoiceCount(), 0u);
    s->stopAll();
}

TEST_F(EffectGroupTest, LevelTeardownStopsEverySourceAndASilentEngineStillPlays) {
    settings("LOOP:CONTINUOUS=YES:tone.wav\n");
    auto s = source({"LOOP"});
    s->startPlayingFromGroup("LOOP");
    RefPtr<AudioSource> voice = s->soundGroups().at("LOOP")->soundSources().at(0).source;
    ASSERT_EQ(ZetSoundSource::currentSoundSources().size(), 1u);
    // Teardown stops the voices of every registered source and empties the list of current
    // sources.
    ZetSoundSource::teardownLevel();
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_TRUE(ZetSoundSource::currentSoundSources().empty());

    // Without a sound device the same calls work, silently.
    voice = nullptr;
    s = nullptr;
    AudioEngine::startSilent();
    // The level is initialised again because the teardown above ended it.
    ZetSoundSource::initializeLevel();
    settings("ONCE:N_SOUNDS=2:blip.wav\n");
    auto quiet = source({"ONCE"});
    quiet->playOnceFromGroup("ONCE");
    for (int i = 0; i < 30; ++i) {
        quiet->tick(kTick);
        // With no device the engine is advanced by hand; 30 ticks (0.5 s) cover two 0.1 s sounds.
        AudioEngine::instance()->update(kTick);
    }
    EXPECT_FALSE(quiet->groupPlaying("ONCE"));
}

}  // namespace
