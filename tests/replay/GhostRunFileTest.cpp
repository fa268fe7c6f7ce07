// The ghost-run file: frames and runs written and read back, the reader's handling of bad frame
// pieces and run entries, the spreading of copies along a run, names, layers and bundle look-up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/RandomHelper.h"
#include "replay/SavedRun.h"
#include "replay/SimpleSavedZentLayer.h"
#include "replay/ZentRunArchive.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "support/WorldFixture.h"

namespace {

// A run entry as the writer makes it, with `frames` as its frame data.
PlistValue runEntry(const std::string& id, const std::string& frames, const std::string& nZents = "1") {
    // Builds an entry with every key the writer produces. All values are text except createdAt,
    // which stays an integer. nZents is also text, so the tests can pass values that are not
    // numbers.
    PlistValue d = PlistValue::dict();
    d.set("targetLayer", "M1 Layer");
    d.set("startFrameNdx", "0");
    d.set("id", id);
    d.set("createdAt", 1700000000LL);
    d.set("nZents", nZents);
    d.set("maxWaitFrames", "0");
    d.set("scale", "1.000000");
    d.set("scaleVar", "0.000000");
    d.set("meanDistance", "3.000000");
    d.set("distanceVar", "1.000000");
    d.set("startFromBeginning", "false");
    d.set("evenDistribution", "false");
    d.set("frameData", frames);
    return d;
}

// `n` air frames moving right from x = 0 along y = 100, one point per frame.
std::string straightFrames(int n) {
    // Frame i lies at x = i, so a run's position can be read back as its frame index.
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += "|";
        s += RunFrame::initAt(cpv(i, 100), cpv(60, 0), RunFrame::kAir)->writeData();
    }
    return s;
}

PlistValue arrayOf(std::initializer_list<PlistValue> items) {
    PlistValue a = PlistValue::array();
    for (const PlistValue& v : items) a.push(v);
    return a;
}

class GhostRunFileTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The random numbers are reset after the world is set up, so the copies' spacing in each
        // test starts from the same numbers.
        RandomHelper::resetUnsafe();
        zlog::setLevel(zlog::Level::Error);
    }
    void TearDown() override {
        zlog::setLevel(zlog::Level::Info);
        ZentRunArchive::releaseCurrentArchive();
        WorldFixture::TearDown();
        RandomHelper::resetUnsafe();  // the runs drew their sizes and spacing from the plain numbers
    }
    // Counts the runs on layers 0 to 2. Each copy is a run of its own, so an entry with nZents 2
    // counts twice.
    static int runCount(ZentRunArchive* a) {
        int n = 0;
        for (int l = 0; l < 3; ++l) n += static_cast<int>(a->savedRunsOfLayer(l).size());
        return n;
    }
};

TEST_F(GhostRunFileTest, FramesOfEveryKindAreWrittenAndReadBack) {
    const RefPtr<RunFrame> frames[] = {
        RunFrame::initAt(cpv(12.5, -3.25), cpv(0, 1), RunFrame::kWalking),
        RopeFrame::initAt(cpv(1, 2), cpv(3, 4), cpv(5, 6), 7.5f),
        RunFrame::initAt(cpv(-100, 200), cpv(-30.125, 45), RunFrame::kAir),
        DeathFrame::initAt(cpv(8, 9), cpv(10, 11), cpv(12, 13), 4),
    };
    // Points are written as "{x, y}" with six decimals after a type digit, with "=" between the
    // fields. A rope adds its anchor and length, and a death adds its place and cause.
    EXPECT_EQ(frames[0]->writeData(), "0={12.500000, -3.250000}={0.000000, 1.000000}");
    EXPECT_EQ(frames[1]->writeData(), "1={1.000000, 2.000000}={3.000000, 4.000000}={5.000000, 6.000000}=7.500000");
    EXPECT_EQ(frames[3]->writeData(), "4={8.000000, 9.000000}={10.000000, 11.000000}={12.000000, 13.000000}=4");
    for (const RefPtr<RunFrame>& f : frames) {
        // Reading the written text back with no offset must give the same text, so nothing is lost
        // or rounded on the way.
        RefPtr<RunFrame> back = RunFrame::createFrame(f->writeData(), 0);
        ASSERT_TRUE(back) << f->writeData();
        EXPECT_EQ(back->writeData(), f->writeData());
        // Only the rope frame reports a rope to draw.
        EXPECT_EQ(back->drawRope(), f->frameType() == RunFrame::kRope);
    }
}

TEST_F(GhostRunFileTest, RunOffsetMovesPositionsAnchorsAndDeathPlacesButNotVelocities) {
    // With an offset of 100, the position (1, 2) becomes (101, 2) and the anchor (5, 6) becomes
    // (105, 6). Only x moves, and the velocity stays (3, 4).
    RefPtr<RunFrame> rope = RunFrame::createFrame("1={1, 2}={3, 4}={5, 6}=7", 100);
    auto* r = dynamic_cast<RopeFrame*>(rope.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pos().x, 101);
    EXPECT_EQ(r->pos().y, 2);
    EXPECT_EQ(r->vel().x, 3);
    EXPECT_EQ(r->ropePos().x, 105);
    EXPECT_EQ(r->ropePos().y, 6);
    RefPtr<RunFrame> death = RunFrame::createFrame("4={1, 2}={3, 4}={5, 6}=2", 100);
    auto* d = dynamic_cast<DeathFrame*>(death.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->deathPos().x, 105);
    EXPECT_EQ(d->deathCause(), 2);
}

TEST_F(GhostRunFileTest, FramePiecesThatAreNotFramesAreRefused) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"2={1, 2}={3, 4}", true},
        {"2={ 1 ,2 }={3,4}", true},           // blanks around the numbers
        {"0={1, 2}={3, 4}=extra", true},      // fields past the type's are ignored
        {"", false},                          // empty piece
        {"3={1, 2}={3, 4}", false},           // the hidden frame is never stored
        {"5={1, 2}={3, 4}", false},           // unknown type
        {"x={1, 2}={3, 4}", false},           // type not a number
        {"0={1, 2}", false},                  // velocity missing
        {"1={1, 2}={3, 4}={5, 6}", false},    // rope length missing
        {"4={1, 2}={3, 4}", false},           // death place missing
        {"4={1, 2}={3, 4}={5, 6}=x", false},  // death cause not a number
        {"2=1, 2={3, 4}", false},             // point without braces
        {"2={1, 2, 3}={3, 4}", false},        // three coordinates
        {"2={nan, 2}={3, 4}", false},         // not finite
        {"2={1e999, 2}={3, 4}", false},       // overflows
        {"2={1e300, 2}={3, 4}", false},       // beyond what is drawn
        {"1={1, 2}={3, 4}={5, 6}=inf", false},
    };
    // createFrame gives null for a refused piece, so the bool of its result is the verdict.
    for (const Case& c : cases) EXPECT_EQ(bool(RunFrame::createFrame(c.text, 0)), c.accepted) << c.text;
}

TEST_F(GhostRunFileTest, RunIsWrittenAsItWasRead) {
    // Three straight frames and one rope frame make a run of 4.
    PlistValue entry = runEntry("saved_run_4", straightFrames(3) + "|" +
                                                   RopeFrame::initAt(cpv(1, 2), cpv(3, 4), cpv(5, 6), 7)->writeData());
    entry.set("targetLayer", "Background");
    entry.set("nZents", "3");
    entry.set("maxWaitFrames", "12");
    entry.set("scale", "0.800000");
    entry.set("scaleVar", "0.100000");
    entry.set("meanDistance", "2.500000");
    entry.set("distanceVar", "0.500000");
    entry.set("startFromBeginning", "true");
    entry.set("startOnEvent", "RUN_2");
    entry.set("finishOnEvent", "BUNNY_DIED");
    entry.set("evenDistribution", "true");
    // Keys in the writer's order: the dictionary written equals the one read, key for key.
    PlistValue ordered = PlistValue::dict();
    // Copies the entry's values in the writer's key order, so written.keys() can be compared in
    // order.
    for (const char* key : {"targetLayer", "startFrameNdx", "id", "createdAt", "nZents", "maxWaitFrames", "scale",
                            "scaleVar", "meanDistance", "distanceVar", "startFromBeginning", "startOnEvent",
                            "finishOnEvent", "evenDistribution", "frameData"})
        ordered.set(key, entry.get(key));
    // An empty archive owns the run being read.
    RefPtr<ZentRunArchive> archive = ZentRunArchive::initWithLevelData("round", PlistValue::array());
    RefPtr<SavedRun> run = SavedRun::initWithData(ordered, archive.get());
    EXPECT_EQ(run->runLength(), 4);
    PlistValue written = run->writeData();
    // The keys must come back in the same order as well as with the same values.
    EXPECT_EQ(written.keys(), ordered.keys());
    EXPECT_EQ(written, ordered);
    // createdAt must stay an integer, not become text.
    EXPECT_TRUE(written.get("createdAt").isInteger());

    // Through a file in the documents folder and the bundle reader.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ghost_round_trip";
    std::filesystem::create_directories(dir);
    // The file name is the level name plus "_sr", the form runFileName gives, so
    // initWithLevel("round") finds it.
    ASSERT_TRUE(Plist::writeFile(dir / "round_sr.xml", arrayOf({written})));
    const std::filesystem::path previous = Files::bundleDir();
    // The bundle folder is switched only for the read and restored right after, so later tests
    // read the usual bundle.
    Files::setBundleDir(dir);
    RefPtr<ZentRunArchive> read = ZentRunArchive::initWithLevel("round");
    Files::setBundleDir(previous);
    // "Background" is layer 0, and nZents 3 gives three copies of the one entry.
    ASSERT_EQ(read->savedRunsOfLayer(0).size(), 3u);
    EXPECT_EQ(read->savedRunsOfLayer(0)[0]->writeData(), ordered);
    // The archive keeps the array exactly as read.
    EXPECT_EQ(read->oldRunData(), arrayOf({written}));
}

TEST_F(GhostRunFileTest, EntriesThatAreNotRunsAreSkipped) {
    PlistValue noCount = runEntry("a", straightFrames(5));
    // An entry without a copy count is skipped altogether.
    noCount.erase("nZents");
    struct Case {
        const char* what;
        PlistValue entry;
        int runs;
    };
    // A count that is missing, not a number, zero or negative gives no runs. A very large count is
    // held at kMaxCopies rather than refused.
    const Case cases[] = {
        {"a text", PlistValue("run"), 0},
        {"a number", PlistValue(4), 0},
        {"no nZents", noCount, 0},
        {"nZents not a number", runEntry("a", straightFrames(5), "many"), 0},
        {"nZents 0", runEntry("a", straightFrames(5), "0"), 0},
        {"nZents negative", runEntry("a", straightFrames(5), "-3"), 0},
        {"two copies", runEntry("a", straightFrames(5), "2"), 2},
        {"a huge count is held", runEntry("a", straightFrames(5), "2000000000"), SavedRun::kMaxCopies},
    };
    for (const Case& c : cases) {
        RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({c.entry}));
        EXPECT_EQ(runCount(a.get()), c.runs) << c.what;
    }
    // A root that is not a list of runs gives no runs, and the layers still exist.
    RefPtr<ZentRunArchive> dict = ZentRunArchive::initWithLevelData("l", runEntry("a", straightFrames(5)));
    // A dictionary as root gives no runs, yet all three layers are still made, with no slots.
    EXPECT_EQ(runCount(dict.get()), 0);
    for (int l = 0; l < 3; ++l) {
        ASSERT_TRUE(dict->layerOfTarget(l));
        EXPECT_EQ(dict->layerOfTarget(l)->nSprites(), 0);
    }
    const char garbage[] = "<plist><array><dict><key>nZents";
    // The XML stops partway through. sizeof minus 1 leaves the terminating zero out of the length.
    EXPECT_FALSE(ZentRunArchive::readRunData(reinterpret_cast<const uint8_t*>(garbage), sizeof garbage - 1, "g"));
}

TEST_F(GhostRunFileTest, BadFramePiecesAreSkippedAndTheRestKept) {
    // There are five pieces: a valid one, an empty one, type 9, a walking frame without a
    // velocity, and a valid one. Only the first and the last are kept.
    PlistValue entry = runEntry("saved_run_1", "2={1, 2}={0, 0}||9={1, 2}={0, 0}|0={3, 4}|2={5, 6}={0, 0}");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    ASSERT_EQ(a->savedRunsOfLayer(1).size(), 1u);
    // The entry names no other layer, so it lands on "M1 Layer", layer 1.
    SavedRun* run = a->savedRunsOfLayer(1)[0].get();
    ASSERT_EQ(run->runLength(), 2);
    // The second frame kept is the last piece, at x = 5.
    EXPECT_EQ(run->frames()[1]->pos().x, 5);
    // No frames at all: the run shows the hidden frame and, running, never reaches an end.
    RefPtr<ZentRunArchive> empty = ZentRunArchive::initWithLevelData("l", arrayOf({runEntry("e", "")}));
    SavedRun* none = empty->savedRunsOfLayer(1)[0].get();
    EXPECT_EQ(none->runLength(), 0);
    EXPECT_EQ(none->currentFrame()->frameType(), RunFrame::kHidden);
    // The run is forced to running so the ticks below actually move it.
    none->setQueueStatus(SavedRun::kRunning);
    for (int i = 0; i < 50; ++i) none->tick();
    EXPECT_EQ(none->queueStatus(), SavedRun::kRunning);
    EXPECT_EQ(none->currentFrame()->frameType(), RunFrame::kHidden);
}

TEST_F(GhostRunFileTest, ValuesAndDefaultsAsRead) {
    // Only a count and an id are given, so everything else comes from the defaults.
    PlistValue bare = PlistValue::dict();
    bare.set("nZents", "1");
    bare.set("id", "x");
    PlistValue odd = runEntry("y", straightFrames(2));
    odd.set("targetLayer", "Foreground");
    odd.set("maxWaitFrames", "-5");
    odd.set("startOnEvent", "");
    odd.set("evenDistribution", "YES");  // only "true" is true
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({bare, odd}));
    // A missing layer name and the unknown "Foreground" both land on layer 2.
    ASSERT_EQ(a->savedRunsOfLayer(2).size(), 2u);
    SavedRun* b = a->savedRunsOfLayer(2)[0].get();
    EXPECT_EQ(b->targetLayer(), 2);
    // With no scale given, the scale is 0, while the spacing defaults to 3 with a variance of 1.
    EXPECT_EQ(b->scale(), 0);
    EXPECT_EQ(b->meanDistanceBetweenRunners(), 3.0f);
    EXPECT_EQ(b->distanceVarianceBetweenRunners(), 1.0f);
    EXPECT_EQ(b->nMaxWaitFrames(), 0);
    SavedRun* o = a->savedRunsOfLayer(2)[1].get();
    // A negative wait is read as 0.
    EXPECT_EQ(o->nMaxWaitFrames(), 0);
    EXPECT_FALSE(o->startOnEvent());
    // An empty start event counts as no event, so the run is treated as already started.
    EXPECT_TRUE(o->startEventReceived());
    EXPECT_FALSE(o->evenDistribution());
    // Copies share one frame list; a run without an id gets a name of its own, not another's frames.
    PlistValue first = runEntry("", straightFrames(4)), second = runEntry("", straightFrames(9));
    // Both entries have an empty id. Each must still keep its own frames, 4 and 9, and get a
    // different name.
    RefPtr<ZentRunArchive> n = ZentRunArchive::initWithLevelData("l", arrayOf({first, second}));
    ASSERT_EQ(n->savedRunsOfLayer(1).size(), 2u);
    EXPECT_EQ(n->savedRunsOfLayer(1)[0]->runLength(), 4);
    EXPECT_EQ(n->savedRunsOfLayer(1)[1]->runLength(), 9);
    EXPECT_NE(n->savedRunsOfLayer(1)[0]->runName(), n->savedRunsOfLayer(1)[1]->runName());
}

TEST_F(GhostRunFileTest, HugeNumbersStayUsable) {
    PlistValue entry = runEntry("big", straightFrames(10), "3");
    // Values at or past the limits of int and float, to check that scaling and spacing never
    // produce infinity or an index outside the run.
    entry.set("maxWaitFrames", "2147483647");
    entry.set("scale", "3e38");
    entry.set("scaleVar", "3e38");
    entry.set("meanDistance", "1e30");
    entry.set("startOffset", "-2147483648");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    for (const RefPtr<SavedRun>& run : a->savedRunsOfLayer(1)) {
        EXPECT_TRUE(std::isfinite(run->effectiveScale()));
        // The wait is held at kMaxWaitFrames, and each start index stays within the 10 frames.
        EXPECT_LE(run->nMaxWaitFrames(), SavedRun::kMaxWaitFrames);
        EXPECT_GE(run->currentNdx(), 0);
        EXPECT_LT(run->currentNdx(), 10);
    }
}

TEST_F(GhostRunFileTest, EvenCopiesStartAtEqualSteps) {
    PlistValue entry = runEntry("e", straightFrames(300), "3");
    entry.set("evenDistribution", "true");
    entry.set("startOffset", "0");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    const auto& runs = a->savedRunsOfLayer(1);
    ASSERT_EQ(runs.size(), 3u);
    // 300 frames split three ways gives steps of 100.
    EXPECT_EQ(runs[0]->currentNdx(), 0);
    EXPECT_EQ(runs[1]->currentNdx(), 100);
    EXPECT_EQ(runs[2]->currentNdx(), 200);
    // Copies hold the same frame storage, not copies of it.
    for (const auto& r : runs) EXPECT_EQ(r->frames().data(), runs[0]->frames().data()) << "copies share frames";
    // An offset shifts them all, held at the last frame.
    entry.set("startOffset", "150");
    // Offset 150 gives 150, 250 and 350. The last is past frame 299, so it is held at 299.
    RefPtr<ZentRunArchive> b = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    EXPECT_EQ(b->savedRunsOfLayer(1)[0]->currentNdx(), 150);
    EXPECT_EQ(b->savedRunsOfLayer(1)[1]->currentNdx(), 250);
    EXPECT_EQ(b->savedRunsOfLayer(1)[2]->currentNdx(), 299);
}

TEST_F(GhostRunFileTest, RandomCopiesFollowEachOtherBy120To239Frames) {
    // Without evenDistribution, each gap is drawn at random.
    PlistValue entry = runEntry("r", straightFrames(1000), "12");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    const auto& runs = a->savedRunsOfLayer(1);
    ASSERT_EQ(runs.size(), 12u);
    // The first copy's step is measured from frame 0, so it too starts between 120 and 239.
    int previous = 0;
    bool pastTheEnd = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i]->queueStatus() == SavedRun::kWaiting) {
            // Past the end: waiting at the first frame, and so are the copies after it.
            pastTheEnd = true;
            // A copy that does not fit waits at frame 0 with a wait of 1.
            EXPECT_EQ(runs[i]->currentNdx(), 0);
            EXPECT_EQ(runs[i]->nWaitFrames(), 1);
            continue;
        }
        EXPECT_FALSE(pastTheEnd) << "copy " << i << " runs after one that started past the end";
        const int step = runs[i]->currentNdx() - previous;
        EXPECT_GE(step, 120) << i;
        EXPECT_LE(step, 239) << i;
        previous = runs[i]->currentNdx();
    }
    // Even at the shortest step, copy i starts at 120(i + 1) or later, so the ninth copy would
    // need frame 1080 and cannot fit.
    EXPECT_TRUE(pastTheEnd) << "12 copies spread 2 s apart do not fit 1000 frames";
}

TEST_F(GhostRunFileTest, LayerTableAndNames) {
    // Layers 0 to 2 have set depths; any other layer number gets 0.
    EXPECT_EQ(ZentRunArchive::zForLayer(0), -1500);
    EXPECT_EQ(ZentRunArchive::zForLayer(1), -70);
    EXPECT_EQ(ZentRunArchive::zForLayer(2), -1);
    EXPECT_EQ(ZentRunArchive::zForLayer(3), 0);
    EXPECT_EQ(ZentRunArchive::zForLayer(-1), 0);
    // Only the exact names match, case included. Any other name, the empty one too, gives layer 2.
    EXPECT_EQ(ZentRunArchive::enumForString("Background"), 0);
    EXPECT_EQ(ZentRunArchive::enumForString("M1 Layer"), 1);
    EXPECT_EQ(ZentRunArchive::enumForString("P1 Layer"), 2);
    EXPECT_EQ(ZentRunArchive::enumForString("background"), 2);
    EXPECT_EQ(ZentRunArchive::enumForString(""), 2);
    EXPECT_EQ(ZentRunArchive::nameForEnum(1), "M1 Layer");
    // Layer 3 has no name.
    EXPECT_FALSE(ZentRunArchive::nameForEnum(3));
    // Any extension is dropped and "_sr" added.
    EXPECT_EQ(ZentRunArchive::runFileName("level01"), "level01_sr");
    EXPECT_EQ(ZentRunArchive::runFileName("level01.cpd"), "level01_sr");

    RefPtr<ZentRunArchive> none = ZentRunArchive::initWithLevelData("l", PlistValue::array());
    // With no runs, the name is saved_run_1.
    EXPECT_EQ(none->nextFreeName(), "saved_run_1");
    RefPtr<ZentRunArchive> some = ZentRunArchive::initWithLevelData(
        "l", arrayOf({runEntry("saved_run_3", straightFrames(2)), runEntry("other_7", straightFrames(2))}));
    // The highest trailing number among the ids, 7 from other_7, plus one gives saved_run_8,
    // whatever the rest of the id.
    EXPECT_EQ(some->nextFreeName(), "saved_run_8");
    RefPtr<ZentRunArchive> unnumbered = ZentRunArchive::initWithLevelData("l", arrayOf({runEntry("plain", "")}));
    // An id with no trailing number gives saved_run_0.
    EXPECT_EQ(unnumbered->nextFreeName(), "saved_run_0");
    EXPECT_EQ(some->uniqueName(), "RUN_ARCHIVE");
    EXPECT_EQ(some->layerOfTarget(1)->name(), "ZentRunLayer_SYS_1");
    EXPECT_EQ(some->layerOfTarget(0)->worldZ(), -1500);
}

TEST_F(GhostRunFileTest, MissingFileGivesAnArchiveWithoutRuns) {
    const std::filesystem::path previous = Files::bundleDir();
    // A folder that does not exist, so no run file can be found.
    Files::setBundleDir(std::filesystem::temp_directory_path() / "ghost_no_such_bundle");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevel("level01");
    Files::setBundleDir(previous);
    EXPECT_EQ(runCount(a.get()), 0);
    // A missing file still gives an empty array as the old data, not a missing value.
    EXPECT_TRUE(a->oldRunData().isArray());
    EXPECT_EQ(a->oldRunData().size(), 0u);
    // Render layers exist for 0 to 2 and not for 3.
    for (int l = 0; l < 3; ++l) EXPECT_TRUE(a->renderLayer(l));
    EXPECT_FALSE(a->renderLayer(3));
}

}  // namespace
