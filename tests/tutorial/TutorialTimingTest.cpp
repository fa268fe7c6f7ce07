// The brush tutorial's film logic without GL: rewind speeds, pause positions and prompt reports,
// the outline film's and the sound track's readers, the bands, the rewind wave and the timeline's geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "replay/SavedZentState.h"

#include "tutorial/BTTiming.h"
#include "tutorial/IntroOutlineLayer.h"
#include "tutorial/RewindEffect.h"
#include "tutorial/TutorialSoundTrack.h"
#include "support/BoundedChild.h"

namespace {

// Makes a rewinder and counts its nextFrame calls until it reports finished; the 100000 cap keeps
// a rewinder that never finishes from hanging the test, and in that case the cap itself is
// returned.
int ticksToRewind(int from, int to) {
    RefPtr<TutorialRewinder> r = TutorialRewinder::initFromFrame(from, to);
    int ticks = 0;
    // isFinished is checked before every tick, so a rewinder that is already finished when made
    // counts zero ticks.
    while (!r->isFinished() && ticks < 100000) {
        r->nextFrame();
        ++ticks;
    }
    return ticks;
}

// Long rewinds take far fewer ticks than frames while one frame takes one tick: 950 frames take
// 185 ticks, 70 take 44 and 30 take 25, which is what a speed that grows during the rewind gives.
TEST(TutorialRewinder, TakesTheTicksOfItsGrowingSpeed) {
    struct Case {
        int from, to, ticks;
    };
    for (const Case& c : {Case{950, 0, 185}, Case{70, 0, 44}, Case{130, 70, 40}, Case{1, 0, 1}, Case{180, 150, 25}})
        EXPECT_EQ(ticksToRewind(c.from, c.to), c.ticks) << c.from << " -> " << c.to;
    // A rewind to the frame it starts on ends on its first tick.
    RefPtr<TutorialRewinder> same = TutorialRewinder::initFromFrame(40, 40);
    // With equal start and target frames the rewinder is finished before any tick, and a tick
    // still returns the target frame.
    EXPECT_TRUE(same->isFinished());
    EXPECT_EQ(same->nextFrame(), 40);
    // Forward rewinds move up.
    RefPtr<TutorialRewinder> up = TutorialRewinder::initFromFrame(0, 10);
    // From 0 towards 10 the first step is one frame upward.
    EXPECT_EQ(up->nextFrame(), 1);
}

// Records what the timing asks of the tutorial.
struct FakeTutorial : BrushTutorialHooks {
    // Hold the last values the timing set; isPaused reports paused back, so the timing reads its
    // own last request.
    bool pauseGraphics = false, paused = false;
    // Every rewind target and tip phase is kept in call order, so a test can check the whole
    // sequence and not only the last call.
    std::vector<int> rewinds, tipPhases;
    void setPauseGraphics(bool on) override { pauseGraphics = on; }
    // The second flag is ignored, since no test here looks at it.
    void setZentRecordingPaused(bool p, bool) override { paused = p; }
    void rewindToFrame(int f) override { rewinds.push_back(f); }
    void setTipPhase(int p, bool) override { tipPhases.push_back(p); }
    // The hooks below are ones no test inspects; they answer with fixed neutral values.
    void onTap(CCPoint) override {}
    float currentPhaseProgress() override { return 0; }
    void startVideo() override {}
    bool isPaused() const override { return paused; }
    bool tutorialSeen() const override { return false; }
};

// Groups {3, 1, 0, 2, 1, 9, -1} give four positions: the repeated 1 and the groups 9 and -1 add
// nothing, and the output is ascending whatever the input order, with group 0 at 0, 1 at 70, 2 at
// 130 and 3 at 220 for the first film; lastFrame is the frame count minus one.
TEST(BTTiming, PausePositionsComeFromDistinctKnownGroups) {
    FakeTutorial t;
    RefPtr<BTTiming> first = BTTiming::initWithTipGroups({3, 1, 0, 2, 1, 9, -1}, &t, true, 400);
    EXPECT_EQ(first->pausePositions(), (std::vector<int>{0, 70, 130, 220}));
    EXPECT_EQ(first->lastFrame(), 399);
    RefPtr<BTTiming> second = BTTiming::initWithTipGroups({6, 2}, &t, false, 800);
    // The second film maps its groups to other frames: 2 to 150 and 6 to 700.
    EXPECT_EQ(second->pausePositions(), (std::vector<int>{150, 700}));
}

// One first film of 400 frames with four pause groups, driven through its first run, every pause,
// an early release and the end.
TEST(BTTiming, FirstRunRewindsThenPausesAtEachTipAndRewindsAnEarlyRelease) {
    FakeTutorial t;
    RefPtr<BTTiming> timing = BTTiming::initWithTipGroups({0, 1, 2, 3}, &t, true, 400);
    // The first run plays through without pausing, then rewinds to 0.
    for (int f = 0; f < 399; ++f) timing->tick(1 / 60.f, false, f, false);
    EXPECT_TRUE(t.rewinds.empty());
    timing->tick(1 / 60.f, false, 399, false);
    EXPECT_EQ(t.rewinds, std::vector<int>{0});
    // The rewind pauses the recording and turns on the pause graphics together.
    EXPECT_TRUE(t.paused && t.pauseGraphics);
    // Tip phase 0 is set only once onRewindFinished is called, so the first prompt waits for the
    // tutorial's report that the rewind is done.
    timing->onRewindFinished();
    EXPECT_TRUE(timing->firstRunDone());
    EXPECT_EQ(t.tipPhases, std::vector<int>{0});
    // A good press resumes; the film pauses at 70 with the next prompt.
    timing->onTapAt(CCPoint(0, 0), true);
    EXPECT_FALSE(t.paused);
    // Phase 0 runs from pause 0 to pause 70, so frame 35 is (35 - 0) / (70 - 0) = 0.5 of it.
    EXPECT_FLOAT_EQ(timing->currentPhaseProgress(35), 0.5f);
    timing->tick(1 / 60.f, false, 70, false);
    EXPECT_TRUE(t.paused);
    EXPECT_EQ(t.tipPhases, (std::vector<int>{0, 1}));
    // Reaching a pause starts the next phase at zero progress.
    EXPECT_FLOAT_EQ(timing->currentPhaseProgress(70), 0.0f);
    // Resumed, then released early at 100: back to 70 and paused.
    timing->onTapAt(CCPoint(0, 0), true);
    // A release (false) before the next pause is reached rewinds to the pause the phase started
    // from, 70, and pauses again.
    timing->onTapAt(CCPoint(0, 0), false);
    EXPECT_EQ(t.rewinds.back(), 70);
    EXPECT_TRUE(t.paused);
    timing->onRewindFinished();
    // The tip shown after that rewind is the same phase 1, not a new one.
    EXPECT_EQ(t.tipPhases.back(), 1);
    // After the last pause the phase runs to the last frame.
    timing->onTapAt(CCPoint(0, 0), true);
    timing->tick(1 / 60.f, false, 130, false);
    timing->onTapAt(CCPoint(0, 0), true);
    timing->tick(1 / 60.f, false, 220, false);
    // After the last pause, at 220, there is no next pause to report.
    EXPECT_EQ(timing->nextPausePos(), -1);
    // The last phase runs from 220 to the last frame 399: (309 - 220) / (399 - 220) = 89 / 179,
    // about 0.497, hence the tolerance.
    EXPECT_NEAR(timing->currentPhaseProgress(309), 0.5f, 0.01f);
    timing->onTapAt(CCPoint(0, 0), true);
    timing->tick(1 / 60.f, false, 399, false);
    EXPECT_TRUE(timing->finished());
}

// Cells {0, 1, 0.5} of size 10: offset 5 lies halfway between the first two cells, 0.5, and offset
// 15 halfway between 1 and 0.5, 0.75.
TEST(SoftRandom, BlendsCellsAndClampsItsEnds) {
    RefPtr<SoftRandom> r = SoftRandom::initWithValues({0.0f, 1.0f, 0.5f}, 10);
    EXPECT_FLOAT_EQ(r->randAtOffset(5), 0.5f);
    EXPECT_FLOAT_EQ(r->randAtOffset(15), 0.75f);
    // Offsets before the first cell give the first cell's value, offsets past the last give the
    // last's, and NaN gives 0.
    EXPECT_FLOAT_EQ(r->randAtOffset(-3), 0.0f);
    EXPECT_FLOAT_EQ(r->randAtOffset(400), 0.5f);
    EXPECT_FLOAT_EQ(r->randAtOffset(NAN), 0.0f);
    RefPtr<SoftRandom> angles = SoftRandom::initWithCellSize(15, 360);
    // A span of 360 in cells of 15 gives 360 / 15 + 1 = 25 cells, each drawn within [0, 1).
    EXPECT_EQ(angles->cellValues().size(), 25u);
    for (float v : angles->cellValues()) EXPECT_TRUE(v >= 0 && v < 1);
}

TEST(IntroOutlineLayer, BandsHaveNineVerticesPerPointAndStraightRunsAreTwiceTheWidth) {
    RefPtr<IntroOutlineLayer> l = IntroOutlineLayer::initWithFrames({});
    // Constant noise 0.5: half-width w = 2 * 0.5 + 0.6 = 1.6.
    l->setNoise(SoftRandom::initWithValues({0.5f}, 30).get(), SoftRandom::initWithValues({0.5f}, 15).get());
    // A loop of only two points makes no band.
    EXPECT_EQ(l->trianglifyLineLoop({{0, 0}, {10, 0}}, false), nullptr);
    const std::vector<cpVect> square = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    RefPtr<SimpleRenderDataWith2TexCoords> band = l->trianglifyLineLoop(square, false);
    ASSERT_NE(band, nullptr);
    // Four points give 36 vertices, nine per point; the same square with the flag set gives twice
    // as many.
    EXPECT_EQ(band->nVerts(), 36);
    EXPECT_EQ(l->trianglifyLineLoop(square, true)->nVerts(), 72);
    EXPECT_FLOAT_EQ(band->colors()[0].a, 1.0f);
    // Second texture coordinates follow the positions over the 1024 tile.
    EXPECT_FLOAT_EQ(band->texCoords2()[5].u, band->verts()[5].x / 1024.0f);
    // A straight run: the corner point s sits w to one side of the middle point, a1 = a2 at w on the other.
    const std::vector<cpVect> line = {{0, 0}, {50, 0}, {100, 0}, {50, 40}};
    RefPtr<SimpleRenderDataWith2TexCoords> b = l->trianglifyLineLoop(line, false);
    // The corner triangle of the visit at (50, 0) is the 4th triangle group: after the first visit's
    // corner (3) and the band into (50, 0) (6).
    const ccVertex2F* v = b->verts();
    // Vertices 9 to 11 form that fourth group of three; they sit at -w, +w and -w across the line,
    // so the band there spans 2w = 3.2.
    EXPECT_NEAR(v[9].y, -1.6, 1e-4);
    EXPECT_NEAR(v[10].y, 1.6, 1e-4);
    EXPECT_NEAR(v[11].y, -1.6, 1e-4);
    // Short outlines fade: a perimeter of 40 gives opacity 0.8.
    EXPECT_FLOAT_EQ(IntroOutlineLayer::opacityForLength(40), 0.8f);
}

// Whatever adjustFrame is asked, the current frame stays within 0 and the last index, here 2.
TEST(IntroOutlineLayer, FilmStaysWithinTheRecording) {
    std::vector<OutlineFrame> frames(3);
    RefPtr<IntroOutlineLayer> l = IntroOutlineLayer::initWithFrames(frames);
    l->adjustFrame(10);
    EXPECT_EQ(l->currentFrame(), 2);
    l->adjustFrame(-50);
    EXPECT_EQ(l->currentFrame(), 0);
}

TEST(IntroOutlineLayer, ReadsRecordingsAndRefusesDamagedOnes) {
    // Wraps a body in a plist header so each case states only the array it tests.
    auto parse = [](const std::string& body, std::string* error) {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
        return IntroOutlineLayer::parseRecording(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
    };
    std::string error;
    // One frame: its first string is the centre and each later string one outline of '|'-separated
    // points, here centre (1, 2) and a three-point outline.
    auto good = parse("<array><array><string>{1, 2}</string><string>{0, 0}|{10, 0}|{5, 8}</string></array></array>", &error);
    ASSERT_TRUE(good) << error;
    ASSERT_EQ(good->size(), 1u);
    EXPECT_EQ((*good)[0].centre.x, 1);
    EXPECT_EQ((*good)[0].outlines[0].size(), 3u);
    // In turn: not an array, no frames, an empty frame, a non-text item, a NaN coordinate, a
    // coordinate too large for a double, and a point that is not a point.
    for (const char* bad : {"<dict/>", "<array/>", "<array><array/></array>", "<array><array><integer>3</integer></array></array>",
                            "<array><array><string>{nan, 2}</string></array></array>",
                            "<array><array><string>{1, 2}</string><string>{0, 0}|{1e400, 0}</string></array></array>",
                            "<array><array><string>{1, 2}</string><string>{0, 0}|oops</string></array></array>"}) {
        // The error is cleared first so a message left by an earlier case cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Two bytes that are not a property list are refused too.
    EXPECT_FALSE(IntroOutlineLayer::parseRecording(reinterpret_cast<const uint8_t*>("xx"), 2, &error));
}

TEST(DistortionFunction, IsPeriodicAndInterpolatesItsPoints) {
    RefPtr<DistortionFunction> f = DistortionFunction::init();
    // The curve takes +50 at 0 and -50 at 1/7 and passes through 0 halfway between, and repeats
    // with period 1.
    EXPECT_FLOAT_EQ(f->relOffsetAtRelPos(0), 50);
    EXPECT_FLOAT_EQ(f->relOffsetAtRelPos(1.0f / 7), -50);
    EXPECT_NEAR(f->relOffsetAtRelPos(0.5f / 7), 0, 1e-3);
    for (float x : {0.1f, 0.33f, 0.8f}) EXPECT_NEAR(f->relOffsetAtRelPos(x), f->relOffsetAtRelPos(x + 1), 1e-3);
    f->tick(0.25f);
    // A tick of 0.25 shifts the curve by 0.25: the value at 0.35 afterwards equals a fresh curve's
    // value at 0.1.
    EXPECT_NEAR(f->relOffsetAtRelPos(0.35f), DistortionFunction::init()->relOffsetAtRelPos(0.1f), 1e-3);
}

}  // namespace

namespace {

// Wraps a body in a plist header so each case states only the dictionary it tests.
std::optional<std::vector<TutorialSoundTrack::Frame>> parseTrack(const std::string& frames, std::string* error) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + frames + "</plist>";
    return TutorialSoundTrack::parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

}  // namespace

// In the good track "4=GROUP" starts that group playing, an empty string and "-" are frames
// without commands, '+' joins commands in one frame, a third field is the gain, and a lone "1"
// stops all.
TEST(TutorialSoundTrack, ReadsTracksAndRefusesDamagedOnes) {
    std::string error;
    auto good = parseTrack(
        "<dict><key>frames</key><array><string>4=CONTINUOUS_ZENT_WALK</string><string></string><string>-</string>"
        "<string>2=CONTINUOUS_ZENT_WALK+5=CONTINUOUS_ZENT_PULL=0.25</string><string>1</string></array></dict>",
        &error);
    ASSERT_TRUE(good) << error;
    ASSERT_EQ(good->size(), 5u);
    EXPECT_EQ((*good)[0].size(), 1u);
    EXPECT_EQ((*good)[0][0].type, TutorialSoundTrack::kStartPlaying);
    EXPECT_EQ((*good)[0][0].group, "CONTINUOUS_ZENT_WALK");
    EXPECT_TRUE((*good)[1].empty());
    EXPECT_TRUE((*good)[2].empty());
    ASSERT_EQ((*good)[3].size(), 2u);
    EXPECT_FLOAT_EQ((*good)[3][1].gain, 0.25f);
    EXPECT_EQ((*good)[4][0].type, TutorialSoundTrack::kStopAll);
    struct Bad {
        const char* why;
        const char* body;
    };
    for (const Bad& b : {Bad{"not a dictionary", "<array><string>3=BTW_PLAY</string></array>"},
                         Bad{"no frames", "<dict><key>lines</key><array/></dict>"},
                         Bad{"a frame that is not a text", "<dict><key>frames</key><array><integer>3</integer></array></dict>"},
                         Bad{"an unknown command type", "<dict><key>frames</key><array><string>9=BTW_PLAY</string></array></dict>"},
                         Bad{"a negative type", "<dict><key>frames</key><array><string>-3=BTW_PLAY</string></array></dict>"},
                         Bad{"a group missing", "<dict><key>frames</key><array><string>3=</string></array></dict>"},
                         Bad{"a group name out of the alphabet", "<dict><key>frames</key><array><string>3=a/b</string></array></dict>"},
                         Bad{"an infinite gain", "<dict><key>frames</key><array><string>5=X=inf</string></array></dict>"},
                         Bad{"a gain that is no number", "<dict><key>frames</key><array><string>5=X=nan</string></array></dict>"},
                         Bad{"a gain without its group", "<dict><key>frames</key><array><string>5=0.5</string></array></dict>"},
                         Bad{"a negative gain", "<dict><key>frames</key><array><string>5=X=-1</string></array></dict>"},
                         Bad{"a gain after a line break", "<dict><key>frames</key><array><string>5=X=\n0.5</string></array></dict>"},
                         Bad{"an empty command", "<dict><key>frames</key><array><string>3=X++3=Y</string></array></dict>"},
                         Bad{"a command with a field too many", "<dict><key>frames</key><array><string>3=X=Y</string></array></dict>"},
                         Bad{"stop all with a group", "<dict><key>frames</key><array><string>1=X</string></array></dict>"}}) {
        // Each refused body must fail and leave a message; the error is cleared first so an
        // earlier one cannot pass for it.
        SCOPED_TRACE(b.why);
        error.clear();
        EXPECT_FALSE(parseTrack(b.body, &error));
        EXPECT_FALSE(error.empty());
    }
    // More commands in a frame than a creature makes.
    std::string many;
    // Joins kMaxCommandsPerFrame + 1 copies of "3=X" with '+', one command over the limit.
    for (size_t i = 0; i <= TutorialSoundTrack::kMaxCommandsPerFrame; ++i) many += (i ? "+" : "") + std::string("3=X");
    EXPECT_FALSE(parseTrack("<dict><key>frames</key><array><string>" + many + "</string></array></dict>", &error));
    // Two bytes that are not a property list are refused.
    EXPECT_FALSE(TutorialSoundTrack::parse(reinterpret_cast<const uint8_t*>("xx"), 2, &error));
}

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The commands the replay player holds, frame by frame.
std::vector<TutorialSoundTrack::Frame> playerCommands() {
    std::vector<TutorialSoundTrack::Frame> out;
    // commandsOf turns each frame the player holds back into the parser's form, so the two sides
    // compare directly.
    for (const RefPtr<SavedZentState>& f : SavedZentState::frames()) out.push_back(TutorialSoundTrack::commandsOf(*f));
    return out;
}

}  // namespace

// What the track's check accepts is exactly what the player plays: the frames it read go to the
// player; a refused or missing track leaves the player empty.
TEST(TutorialSoundTrack, ThePlayerPlaysWhatWasChecked) {
    // Holds the garbage file written below.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "tutorial_sound_track";
    std::filesystem::create_directories(dir);
    const std::filesystem::path corpus = std::filesystem::path(ZENT_SOURCE_DIR) / "fuzz/corpus/tutorial_sound_track";
    // For each corpus track the parser's frames and the player's frames after loadInto must be
    // equal.
    for (const char* name : {"bt_sounds2.xml", "every_command.xml"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = bytesOf(corpus / name);
        std::string error;
        std::optional<std::vector<TutorialSoundTrack::Frame>> checked =
            TutorialSoundTrack::parse(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(checked) << error;
        // The second argument is the name the messages use; the path is what is read.
        ASSERT_TRUE(TutorialSoundTrack::loadInto((corpus / name).string(), name));
        EXPECT_EQ(playerCommands(), *checked);
    }
    // A gain after a line break, which the player never read as a gain: refused, whole.
    const std::filesystem::path disagree = corpus / "gain_after_line_break.xml";
    const std::vector<uint8_t> bytes = bytesOf(disagree);
    std::string error;
    EXPECT_FALSE(TutorialSoundTrack::parse(bytes.data(), bytes.size(), &error));
    // The refusal names the frame that holds the bad command.
    EXPECT_NE(error.find("frame 3"), std::string::npos) << error;
    // Stderr is captured to check the refusal is one line and uses the given name, bt_sounds2.xml,
    // not the file's own name.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TutorialSoundTrack::loadInto(disagree.string(), "bt_sounds2.xml"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("bt_sounds2.xml"), std::string::npos) << log;
    // The refused load empties the player, although the loop just before left every_command.xml
    // loaded in it.
    EXPECT_TRUE(SavedZentState::frames().empty());
    // Not a property list at all: still one line.
    std::ofstream(dir / "garbage.xml") << "<plist><dict><key>frames</key>";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TutorialSoundTrack::loadInto((dir / "garbage.xml").string(), "garbage.xml"));
    const std::string garbageLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(garbageLog.begin(), garbageLog.end(), '\n'), 1) << garbageLog;
    // Missing: no error, nothing to play.
    ASSERT_TRUE(TutorialSoundTrack::loadInto((corpus / "every_command.xml").string(), "every_command.xml"));
    EXPECT_TRUE(TutorialSoundTrack::loadInto((dir / "missing.xml").string(), "missing.xml"));
    EXPECT_TRUE(SavedZentState::frames().empty());
}

// A film that is not a property list is refused with one line of its own.
TEST(IntroOutlineLayer, RefusesADamagedFilmWithOneLine) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "damaged_film";
    std::filesystem::create_directories(dir);
    // A film cut off inside its first frame.
    std::ofstream(dir / "dbg_intro_run2.data") << "<plist><array><array><string>{1, 2}";
    // The bundle directory is swapped so init(false) reads the damaged film, and restored right
    // after init so the later checks run with it already back.
    const std::filesystem::path before = Files::bundleDir();
    Files::setBundleDir(dir);
    testing::internal::CaptureStderr();
    RefPtr<IntroOutlineLayer> l = IntroOutlineLayer::init(false);
    const std::string log = testing::internal::GetCapturedStderr();
    Files::setBundleDir(before);
    // The refused film leaves the layer with no frames.
    EXPECT_EQ(l->frameCount(), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("dbg_intro_run2.data"), std::string::npos) << log;
}

// A FIFO, a link to the zero device or a folder under the film's or the sound track's name is not
// read: one line names the file and the cause, the film is skipped or plays without sounds. Each
// read runs in a child process, so one that waited on the FIFO or read the zero device would show
// as a hang or a crash instead of stopping the tests.
TEST(IntroOutlineLayer, AFilmOrSoundTrackThatIsNotAFileIsRefusedInOneLine) {
    namespace fs = std::filesystem;
    // The process id keeps the folder apart from that of any other process running these tests.
    const fs::path dir = fs::path(testing::TempDir()) / ("not_a_file_" + std::to_string(::getpid()));
    // name labels the trace, make creates the entry of that kind at a path, and says is the cause
    // the messages must contain.
    struct Kind {
        const char* name;
        void (*make)(const fs::path&);
        const char* says;
    } kinds[] = {
        {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO, not a regular file"},
        {"link to the zero device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "a character device, not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, "a folder, not a regular file"},
    };
    const fs::path before = Files::bundleDir();
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // The previous kind left entries of another type under the same names, so the folder is
        // emptied before each kind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        k.make(dir / "dbg_intro_run2.data");
        k.make(dir / "bt_sounds.xml");
        // symlink_status looks at the entry itself, so a link counts as present without following
        // it to the zero device.
        ASSERT_TRUE(fs::exists(fs::symlink_status(dir / "dbg_intro_run2.data")));
        Files::setBundleDir(dir);
        // The child returns its frame count on the first line, then everything it wrote to stderr.
        const testsupport::BoundedChildResult film = testsupport::inBoundedChild([] {
            testing::internal::CaptureStderr();
            RefPtr<IntroOutlineLayer> l = IntroOutlineLayer::init(false);
            const std::string log = testing::internal::GetCapturedStderr();
            return std::to_string(l->frameCount()) + " frames\n" + log;
        });
        const testsupport::BoundedChildResult track = testsupport::inBoundedChild([&] {
            testing::internal::CaptureStderr();
            const bool loaded = TutorialSoundTrack::loadInto((dir / "bt_sounds.xml").string(), "bt_sounds.xml");
            const std::string log = testing::internal::GetCapturedStderr();
            // The frame count comes last with no newline after it, so the text after the final
            // newline is that count.
            return std::string(loaded ? "loaded\n" : "refused\n") + log + std::to_string(SavedZentState::frames().size());
        });
        // Restored before the ASSERTs, which return on failure and would otherwise leave the
        // bundle directory pointing at the temporary folder.
        Files::setBundleDir(before);
        // A child that hung on the FIFO or crashed is reported as not finished, with how it ended.
        ASSERT_TRUE(film.finished) << film.how;
        ASSERT_TRUE(track.finished) << track.how;
        // Two newlines: the frame count line plus exactly one log line.
        EXPECT_EQ(std::count(film.text.begin(), film.text.end(), '\n'), 2) << film.text;
        // rfind with position 0 returns 0 only when the text starts with the given prefix.
        EXPECT_EQ(film.text.rfind("0 frames\n", 0), 0u) << film.text;
        EXPECT_NE(film.text.find(std::string("tutorial film \"dbg_intro_run2.data\" cannot be read (it is ") + k.says +
                                 "): the tutorial is skipped"),
                  std::string::npos)
            << film.text;
        EXPECT_EQ(std::count(track.text.begin(), track.text.end(), '\n'), 2) << track.text;
        EXPECT_EQ(track.text.rfind("refused\n", 0), 0u) << track.text;
        EXPECT_NE(track.text.find(std::string("\"bt_sounds.xml\" refused: it is ") + k.says), std::string::npos)
            << track.text;
        // The player holds no frames after the refusal.
        EXPECT_EQ(track.text.substr(track.text.rfind('\n') + 1), "0") << "nothing to play";
    }
    // Removes the FIFO, link or folder left by the last kind.
    fs::remove_all(dir);
}
