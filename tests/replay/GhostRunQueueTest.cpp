// The ghost runs' queue state machine, the archive's tick and buffer, the layers' share of shown
// ghosts, start and finish events, restarts, the current archive per level, and recording a run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/EventSystem.h"
#include "core/RandomHelper.h"
#include "replay/SavedRun.h"
#include "replay/SimpleSavedZentLayer.h"
#include "replay/ZentRunArchive.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "support/WorldFixture.h"

namespace {

std::string straightFrames(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += "|";
        s += RunFrame::initAt(cpv(i, 100), cpv(60, 0), RunFrame::kAir)->writeData();
    }
    return s;
}

PlistValue runEntry(const std::string& id, int frames, int copies = 1, const std::string& layer = "M1 Layer") {
    PlistValue d = PlistValue::dict();
    d.set("targetLayer", layer);
    d.set("id", id);
    d.set("nZents", std::to_string(copies));
    d.set("maxWaitFrames", "0");
    d.set("scale", "1.0");
    d.set("scaleVar", "0.0");
    d.set("evenDistribution", "true");
    d.set("frameData", straightFrames(frames));
    return d;
}

PlistValue arrayOf(std::initializer_list<PlistValue> items) {
    PlistValue a = PlistValue::array();
    for (const PlistValue& v : items) a.push(v);
    return a;
}

class GhostRunQueueTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        RandomHelper::resetUnsafe();
        zlog::setLevel(zlog::Level::Error);
        dir_ = std::filesystem::temp_directory_path() / ("ghost_queue_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "bundle");
        std::filesystem::create_directories(dir_ / "documents");
        previousBundle_ = Files::bundleDir();
        previousDocuments_ = Files::documentsDir();
        Files::setBundleDir(dir_ / "bundle");
        Files::setDocumentsDir(dir_ / "documents");
    }
    void TearDown() override {
        ZentRunArchive::releaseCurrentArchive();
        Files::setBundleDir(previousBundle_);
        Files::setDocumentsDir(previousDocuments_);
        std::filesystem::remove_all(dir_);
        zlog::setLevel(zlog::Level::Info);
        WorldFixture::TearDown();
        RandomHelper::resetUnsafe();  // the runs drew their sizes, spacing and waits from the plain numbers
    }
    void writeBundleRuns(const std::string& level, const PlistValue& runs) {
        ASSERT_TRUE(Plist::writeFile(dir_ / "bundle" / (level + "_sr.xml"), runs));
    }
    // The level scene's order: a fresh event bus, then the archive of the level.
    RefPtr<ZentRunArchive> startLevel(const std::string& level, bool record = false) {
        EventSystem::initializeEventSystem();
        RefPtr<ZentRunArchive> a = ZentRunArchive::savedRunsOfLevel(level, record);
        a->onBirthInWorld(world.get());
        return a;
    }

    std::filesystem::path dir_, previousBundle_, previousDocuments_;
};

TEST_F(GhostRunQueueTest, OneRunGoesThroughItsStates) {
    PlistValue entry = runEntry("saved_run_1", 5);
    entry.set("maxWaitFrames", "3");
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    SavedRun* run = a->savedRunsOfLayer(1)[0].get();
    // Made queued and buffered; its layer took it from the buffer and started it at once.
    EXPECT_TRUE(a->runBuffer().empty());
    ASSERT_EQ(a->layerOfTarget(1)->currentlyActiveRuns().size(), 1u);
    EXPECT_EQ(a->layerOfTarget(1)->currentlyActiveRuns()[0].get(), run);
    EXPECT_EQ(run->queueStatus(), SavedRun::kRunning);
    run->start();
    EXPECT_EQ(run->queueStatus(), SavedRun::kRunning) << "start only moves a queued run";
    // Running: one frame per tick to the end, then waiting 1 to maxWaitFrames + 1 ticks.
    for (int i = 1; i < 5; ++i) {
        EXPECT_FALSE(run->tick());
        EXPECT_EQ(run->currentNdx(), i);
        EXPECT_EQ(run->currentFrame()->pos().x, i);
    }
    EXPECT_FALSE(run->tick());
    EXPECT_EQ(run->queueStatus(), SavedRun::kWaiting);
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(run->currentFrame()->frameType(), RunFrame::kHidden) << "past the last frame";
    const int wait = run->nWaitFrames();
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 4);
    // Waiting: queued again (answering YES once) when the wait is over; the path wait is set.
    int ticks = 0;
    while (!run->tick()) ASSERT_LT(++ticks, 10);
    EXPECT_EQ(ticks + 1, wait);
    EXPECT_EQ(run->queueStatus(), SavedRun::kQueued);
    EXPECT_EQ(run->currentNdx(), 0);
    EXPECT_EQ(run->currentFrame()->pos().x, 0);
    EXPECT_GE(a->waitTimeForPath(run), 120);
    EXPECT_LE(a->waitTimeForPath(run), 239);
    EXPECT_FALSE(run->tick()) << "queued runs only wait to be started";
    // Through the archive's tick it lands in the buffer, where only its own layer finds it.
    run->setQueueStatus(SavedRun::kWaiting);
    run->setNWaitFrames(1);
    for (int t = 0; t < 300 && a->runBuffer().empty(); ++t) a->tick(0);
    ASSERT_EQ(a->runBuffer().size(), 1u);
    EXPECT_FALSE(a->nextNewRunInLayer(0));
    EXPECT_EQ(a->nextNewRunInLayer(1).get(), run);
    EXPECT_TRUE(a->runBuffer().empty());
}

TEST_F(GhostRunQueueTest, ArchiveTickCountsDownPathWaitsAndBuffersQueuedRuns) {
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({runEntry("saved_run_1", 3)}));
    SimpleSavedZentLayer* layer = a->layerOfTarget(1);
    ASSERT_EQ(layer->currentlyActiveRuns().size(), 1u) << "the layer takes and starts its runs when made";
    SavedRun* run = layer->currentlyActiveRuns()[0].get();
    EXPECT_EQ(run->queueStatus(), SavedRun::kRunning);
    // The only run leaves at its end; each queueing sets the path wait, which holds the next pass.
    std::vector<int> queuedAt;
    for (int t = 0; t < 800; ++t) {
        const size_t before = a->runBuffer().size();
        a->tick(0);
        if (a->runBuffer().size() > before) queuedAt.push_back(t);
        layer->updateRunQueue();
    }
    ASSERT_GE(queuedAt.size(), 3u);
    for (size_t i = 1; i < queuedAt.size(); ++i) EXPECT_GE(queuedAt[i] - queuedAt[i - 1], 120);
}

TEST_F(GhostRunQueueTest, CopiesOfOneRunLeaveTheWaitAtLeastThePathWaitApart) {
    PlistValue entry = runEntry("saved_run_1", 10, 4);
    entry.set("startFromBeginning", "true");  // every copy waits at frame 0 from the start
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({entry}));
    auto& runs = a->savedRunsOfLayer(1);
    ASSERT_EQ(runs.size(), 4u);
    for (const auto& r : runs) EXPECT_EQ(r->queueStatus(), SavedRun::kWaiting);
    EXPECT_TRUE(a->runBuffer().empty());
    std::vector<std::pair<int, int>> queued;  // tick, path wait drawn
    for (int t = 0; t < 1000 && queued.size() < 4; ++t) {
        const size_t before = a->runBuffer().size();
        a->tick(0);
        if (a->runBuffer().size() > before) queued.emplace_back(t, a->waitTimeForPath(runs[0].get()));
    }
    ASSERT_EQ(queued.size(), 4u);
    for (size_t i = 1; i < queued.size(); ++i)
        EXPECT_GE(queued[i].first - queued[i - 1].first, queued[i - 1].second) << i;
}

TEST_F(GhostRunQueueTest, ALayerShowsAtMostItsShare) {
    struct Case {
        const char* layer;
        int target;
        int shown;
    };
    for (const Case& c : {Case{"Background", 0, 150}, Case{"M1 Layer", 1, 150}, Case{"P1 Layer", 2, 110}}) {
        RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({runEntry("r", 400, 200, c.layer)}));
        SimpleSavedZentLayer* layer = a->layerOfTarget(c.target);
        EXPECT_EQ(layer->maxZentsInLayer(), c.shown) << c.layer;
        EXPECT_EQ(layer->nSprites(), 7 * c.shown);
        EXPECT_EQ(static_cast<int>(layer->currentlyActiveRuns().size()), c.shown);
        EXPECT_EQ(static_cast<int>(a->runBuffer().size()), 200 - c.shown) << "the rest wait in the queue";
        for (int l = 0; l < 3; ++l)
            if (l != c.target) { EXPECT_EQ(a->layerOfTarget(l)->nSprites(), 0); }
    }
    // A shown ghost that finishes makes room for a queued one at the next frame.
    RefPtr<ZentRunArchive> a = ZentRunArchive::initWithLevelData("l", arrayOf({runEntry("r", 400, 200, "P1 Layer")}));
    SimpleSavedZentLayer* layer = a->layerOfTarget(2);
    SavedRun* first = layer->currentlyActiveRuns()[0].get();
    first->setCurrentNdx(399);
    first->tick();
    ASSERT_TRUE(first->isFinished());
    layer->updateSprites();
    EXPECT_EQ(layer->currentlyActiveRuns().size(), 110u);
    EXPECT_NE(layer->currentlyActiveRuns()[0].get(), first);
    EXPECT_EQ(a->runBuffer().size(), 89u);
}

TEST_F(GhostRunQueueTest, StartAndFinishEvents) {
    PlistValue starting = runEntry("saved_run_1", 4);
    starting.set("startOnEvent", "RUN_GO");
    PlistValue finishing = runEntry("saved_run_2", 4);
    finishing.set("finishOnEvent", "RUN_STOP");
    writeBundleRuns("events", arrayOf({starting, finishing}));
    RefPtr<ZentRunArchive> a = startLevel("events");
    SavedRun* s = a->savedRunsOfLayer(1)[0].get();
    SavedRun* f = a->savedRunsOfLayer(1)[1].get();
    EXPECT_EQ(s->queueStatus(), SavedRun::kWaiting);
    for (int t = 0; t < 100; ++t) a->tick(0);
    EXPECT_EQ(s->queueStatus(), SavedRun::kWaiting) << "waits for its event";
    EventSystem::fire("RUN_GO");
    a->tick(0);
    EXPECT_EQ(s->queueStatus(), SavedRun::kQueued);

    // The finish event: the current pass ends, then it waits for good.
    EventSystem::fire("RUN_STOP");
    for (int t = 0; t < 1000; ++t) {
        a->tick(0);
        a->layerOfTarget(1)->updateRunQueue();
    }
    EXPECT_EQ(f->queueStatus(), SavedRun::kWaiting);

    // A restart of the same level: the same archive; the start event is awaited again and the
    // finish event forgotten.
    RefPtr<ZentRunArchive> again = startLevel("events");
    EXPECT_EQ(again.get(), a.get());
    EXPECT_EQ(s->queueStatus(), SavedRun::kWaiting);
    EXPECT_FALSE(s->startEventReceived());
    EXPECT_FALSE(f->finishEventReceived());
    for (int t = 0; t < 300; ++t) a->tick(0);
    EXPECT_EQ(s->queueStatus(), SavedRun::kWaiting);
    EventSystem::fire("RUN_GO");
    for (int t = 0; t < 300 && s->queueStatus() == SavedRun::kWaiting; ++t) a->tick(0);
    EXPECT_EQ(s->queueStatus(), SavedRun::kQueued) << "registered with the new level's events";
    EXPECT_NE(f->queueStatus(), SavedRun::kWaiting);
}

TEST_F(GhostRunQueueTest, RestartKeepsGhostsWhereTheyWereOtherRequestsStartAfresh) {
    writeBundleRuns("keep", arrayOf({runEntry("saved_run_1", 500)}));
    writeBundleRuns("other", arrayOf({runEntry("saved_run_1", 500)}));
    RefPtr<ZentRunArchive> a = startLevel("keep");
    for (int t = 0; t < 50; ++t) a->tick(0);
    SavedRun* run = a->savedRunsOfLayer(1)[0].get();
    EXPECT_EQ(run->currentNdx(), 50);

    EXPECT_EQ(startLevel("keep").get(), a.get());
    EXPECT_EQ(run->currentNdx(), 50);

    ZentRunArchive::forceReRead();
    RefPtr<ZentRunArchive> reread = startLevel("keep");
    EXPECT_NE(reread.get(), a.get());
    EXPECT_EQ(reread->savedRunsOfLayer(1)[0]->currentNdx(), 0);
    EXPECT_EQ(startLevel("keep").get(), reread.get()) << "the flag is used once";

    RefPtr<ZentRunArchive> recording = startLevel("keep", true);
    EXPECT_NE(recording.get(), reread.get());
    EXPECT_TRUE(recording->recording());

    RefPtr<ZentRunArchive> other = startLevel("other");
    EXPECT_NE(other.get(), recording.get());
    EXPECT_EQ(ZentRunArchive::currentArchive(), other.get());
    // The layers are the archive's for as long as it lives.
    EXPECT_EQ(other->renderLayer(2), startLevel("other")->renderLayer(2));
}

TEST_F(GhostRunQueueTest, BunnyDeathIsHeardAndForgottenOnTheNextBirth) {
    RefPtr<ZentRunArchive> a = startLevel("bunny");
    EXPECT_FALSE(a->bunnyDied());
    EventSystem::fire("BUNNY_DIED");
    EXPECT_TRUE(a->bunnyDied());
    a->onBirthInWorld(world.get());
    EXPECT_FALSE(a->bunnyDied());
}

TEST_F(GhostRunQueueTest, ARecordedRunIsAppendedToTheDocumentsFileAndReadsBack) {
    writeBundleRuns("rec", arrayOf({runEntry("saved_run_1", 6)}));
    RefPtr<ZentRunArchive> a = startLevel("rec", true);
    ASSERT_TRUE(a->currentRun());
    EXPECT_EQ(a->currentRun()->runName(), "saved_run_2");
    // No creature in this world: nothing is recorded per tick, the death frame still is.
    for (int t = 0; t < 10; ++t) a->tick(0);
    EXPECT_EQ(a->currentRun()->runLength(), 0);
    a->currentRun()->saveFinalFrameAt(cpv(10, 20), cpv(1, 2), cpv(11, 21), 3);
    EventSystem::fire("EATING_STARTED");
    const std::filesystem::path file = dir_ / "documents" / "rec_sr.xml";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(a->storeCurrentRun()) << "one run is stored once";

    // The next attempt adds to the file rather than starting from the bundle's runs again.
    RefPtr<ZentRunArchive> b = startLevel("rec", true);
    b->currentRun()->saveFinalFrameAt(cpv(30, 40), cpv(0, 0), cpv(30, 40), 1);
    EventSystem::fire("ZENT_DIED");
    std::optional<PlistValue> runs = Plist::readFile(file);
    ASSERT_TRUE(runs && runs->isArray());
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_EQ(runs->at(1).get("id").asString(), "saved_run_2");
    EXPECT_EQ(runs->at(2).get("id").asString(), "saved_run_3");
    RefPtr<ZentRunArchive> read = ZentRunArchive::initWithLevelData("rec", *runs);
    ASSERT_EQ(read->savedRunsOfLayer(1).size(), 5u) << "one copy of the bundled run, two of each recording";
    SavedRun* recorded = read->savedRunsOfLayer(1)[1].get();
    ASSERT_EQ(recorded->runLength(), 1);
    auto* death = dynamic_cast<DeathFrame*>(recorded->frames()[0].get());
    ASSERT_TRUE(death);
    EXPECT_EQ(death->deathPos().x, 11);
    EXPECT_EQ(death->deathCause(), 3);

    // An archive that is not recording writes nothing.
    RefPtr<ZentRunArchive> plain = startLevel("plain");
    EventSystem::fire("ZENT_DIED");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "documents" / "plain_sr.xml"));
}

TEST_F(GhostRunQueueTest, AFileInTheWayIsNotWrittenOver) {
    ASSERT_TRUE(Files::writeAtomically(dir_ / "documents" / "rec_sr.xml", "not a plist", 11));
    RefPtr<ZentRunArchive> a = startLevel("rec", true);
    a->currentRun()->saveFinalFrameAt(cpv(1, 2), cpv(0, 0), cpv(1, 2), 1);
    EXPECT_FALSE(a->storeCurrentRun());
    EXPECT_EQ(Files::readText(dir_ / "documents" / "rec_sr.xml"), "not a plist");
}

}  // namespace

namespace {

// A recorded run is written only as the next start reads the file back: a file the run would take
// past the size a runs file is read with is not written, the runs kept before stay, in one line.
TEST_F(GhostRunQueueTest, ARunThatWouldTakeTheFilePastItsLimitIsNotWritten) {
    // A run kept before, padded to 50 bytes short of the limit.
    PlistValue kept = runEntry("saved_run_1", 6);
    const std::filesystem::path file = dir_ / "documents" / "rec_sr.xml";
    size_t pad = Plist::kMaxFileBytes - 4096;
    for (int i = 0; i < 2; ++i) {
        kept.set("note", std::string(pad, 'n'));
        ASSERT_TRUE(Plist::writeFile(file, arrayOf({kept})));
        pad += Plist::kMaxFileBytes - 50 - std::filesystem::file_size(file);
    }
    const std::string before = Files::readText(file).value_or("");
    ASSERT_EQ(before.size(), Plist::kMaxFileBytes - 50);

    RefPtr<ZentRunArchive> a = startLevel("rec", true);
    ASSERT_TRUE(a->currentRun());
    a->currentRun()->saveFinalFrameAt(cpv(10, 20), cpv(1, 2), cpv(11, 21), 3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(a->storeCurrentRun());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("ghost runs: the recorded run is not kept (" + file.string() + " is not written: it would take "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("bytes, more than the 16 MB it may have)"), std::string::npos) << log;
    EXPECT_EQ(Files::readText(file).value_or(""), before);
}

}  // namespace
