// Visual replay frames as text lines and files: the writer's exact line, the reader's shift of
// positions, list and sound items, lines that are not frame lines (each skipped, its neighbours
// kept), the bounds on what a file can make the reader hold, the index operations of the player and
// the recorder's hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GameRunner.h"
#include "replay/SavedSoundState.h"
#include "replay/SavedZentState.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// Added to the x of every position read from a line. Velocities and directions are kept as
// written.
constexpr double kShift = SavedZentState::kOffsetX;

// The line of a frame without lists, with the given eye position x.
std::string bareLine(double x = 1) {
    // The line has nineteen '|'-ended fields: three vectors, six flags, the trajectory time, rope
    // tentacle index 2, rope length, the pull flag, and then six '-' for the empty step, grab,
    // landing, sound, tail and tentacle lists.
    std::string line = "{";
    line += std::to_string(x);
    line += ", 2.000000}|{3.000000, 4.000000}|{5.000000, 6.000000}|1|0|1|0|1|0|0.250000|2|80.500000|1|-|-|-|-|-|-|";
    return line;
}

// A tentacle item after its index: state, points, knee data.
const char* const kTentacleRest =
    "=0=1=7=1={1.000000, 1.000000};{2.000000, 2.000000};{3.000000, 3.000000}={10.000000, 11.000000}="
    "{12.000000, 13.000000}={0.000000, -1.000000}=0.628319=2.000000={4.000000, 4.000000}";

std::string tentacleItem(int ndx) {
    std::string item = std::to_string(ndx);
    item += kTentacleRest;
    return item;
}
// A complete tentacle item with index 3.
const std::string kTentacle = tentacleItem(3);

std::string lineWithLists() {
    // The line has one step item, one grab item and one landing item, three sound items (a lone
    // "1", a group item and a gain item), two tail items and two tentacles. Items within a list
    // are joined by '+', and the parts of an item by '='.
    return "{1.000000, 2.000000}|{3.000000, 4.000000}|{5.000000, 6.000000}|1|0|0|0|0|1|0.500000|0|100.000000|1|"
           "{7.000000, 8.000000}={0.000000, 1.000000}=300.000000=1=5|"
           "{9.000000, 10.000000}={11.000000, 12.000000}={0.000000, 1.000000}|"
           "{13.000000, 14.000000}={0.000000, 1.000000}={0.000000, -400.000000}={5.000000, -420.000000}|"
           "1+3=ZENT_JUMP+5=CONTINUOUS_ZENT_RUN=0.500000|"
           "{15.000000, 16.000000}=0.750000=4+{17.000000, 18.000000}=1.000000=8|" +
           kTentacle + "+" + kTentacle;
}

RefPtr<SavedZentState> read(const std::string& line) {
    RefPtr<SavedZentState> f = SavedZentState::init();
    // Returns null when the line is rejected, so callers can ASSERT on the result.
    if (!f->initFromString(line)) return nullptr;
    return f;
}

class VisualReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // cancelRecording clears the static frame list and index that every SavedZentState call
        // shares, so no test starts on another test's frames.
        SavedZentState::cancelRecording();
        dir_ = fs::temp_directory_path() / ("zent-visual-replay-" + std::to_string(getpid()));
        // The directory is named by process id and removed first, in case an earlier run left it
        // behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        SavedZentState::cancelRecording();
        fs::remove_all(dir_);
    }
    fs::path writeLines(const std::vector<PlistValue>& lines, const std::string& name = "replay.xml") {
        // Wraps the lines as a "frames" array in a root dictionary, the shape loadFromFile reads.
        // A "frames" entry that is not an array gives no frames.
        PlistValue array = PlistValue::array();
        for (const PlistValue& l : lines) array.push(l);
        PlistValue root = PlistValue::dict();
        root.set("frames", std::move(array));
        const fs::path p = dir_ / name;
        EXPECT_TRUE(Plist::writeFile(p, root));
        return p;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(VisualReplay, FrameLineReadsEveryFieldAndShiftsOnlyPositions) {
    RefPtr<SavedZentState> f = read(lineWithLists());
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->zentPos().x, 1 + kShift);
    EXPECT_DOUBLE_EQ(f->zentPos().y, 2);
    EXPECT_DOUBLE_EQ(f->v().x, 3);  // velocities are not shifted
    EXPECT_DOUBLE_EQ(f->relV().x, 5);
    EXPECT_TRUE(f->onGround());
    EXPECT_FALSE(f->ropeConnected());
    EXPECT_TRUE(f->blink());
    EXPECT_FLOAT_EQ(f->trajTime(), 0.5f);
    EXPECT_EQ(f->ropeTentacleNdx(), 0);
    EXPECT_FLOAT_EQ(f->ropeLength(), 100);
    EXPECT_TRUE(f->pullVisible());

    ASSERT_EQ(f->stepParticles().size(), 1u);
    const StepParticlesState& step = f->stepParticles()[0];
    EXPECT_DOUBLE_EQ(step.pos.x, 7 + kShift);
    EXPECT_DOUBLE_EQ(step.normal.y, 1);
    EXPECT_FLOAT_EQ(step.speed, 300);
    EXPECT_TRUE(step.clockwise);
    EXPECT_EQ(step.stepNdx, 5);

    ASSERT_EQ(f->grabParticles().size(), 1u);
    // Both points of a grab item are shifted; its normal keeps its value.
    EXPECT_DOUBLE_EQ(f->grabParticles()[0].grabPos.x, 9 + kShift);
    EXPECT_DOUBLE_EQ(f->grabParticles()[0].zentPos.x, 11 + kShift);
    EXPECT_DOUBLE_EQ(f->grabParticles()[0].normal.x, 0);

    ASSERT_EQ(f->crashParticles().size(), 1u);
    const CrashParticlesState& crash = f->crashParticles()[0];
    EXPECT_DOUBLE_EQ(crash.pos.x, 13 + kShift);
    EXPECT_DOUBLE_EQ(crash.crashV.y, -400);
    EXPECT_DOUBLE_EQ(crash.vBeforeCollision.x, 5);

    // Sound items keep their order: the lone 1, the group item 3 and the gain item 5, of which
    // only the last is a SetRelativeGainState.
    ASSERT_EQ(f->soundStates().size(), 3u);
    EXPECT_EQ(f->soundStates()[0]->ssType(), 1);
    EXPECT_EQ(f->soundStates()[1]->ssType(), 3);
    auto* gain = dynamic_cast<SetRelativeGainState*>(f->soundStates()[2].get());
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->groupName(), "CONTINUOUS_ZENT_RUN");
    EXPECT_FLOAT_EQ(gain->relGain(), 0.5f);

    ASSERT_EQ(f->tailStates().size(), 2u);
    // A tail item is position, relative alpha and tentacle index; only the position is shifted.
    EXPECT_DOUBLE_EQ(f->tailStates()[1].pos.x, 17 + kShift);
    EXPECT_EQ(f->tailStates()[1].tentacleNdx, 8);
    EXPECT_FLOAT_EQ(f->tailStates()[0].relAlpha, 0.75f);

    ASSERT_EQ(f->tentales().size(), 2u);
    // After its index a tentacle item reads: state, connected, knee index, fromZent, the
    // ';'-separated points, start, knee position, knee direction, body angle, roundness and the
    // points below the knee.
    const SavedTentacleState& t = f->tentales()[0];
    EXPECT_EQ(t.ndx, 3);
    EXPECT_EQ(t.tentacleState, 0);
    EXPECT_TRUE(t.connected);
    EXPECT_EQ(t.kneeNdx, 7);
    EXPECT_TRUE(t.fromZent);
    ASSERT_EQ(t.nPoints, 3);
    EXPECT_DOUBLE_EQ(t.tentaclePoints[2].x, 3 + kShift);
    EXPECT_DOUBLE_EQ(t.tentacleStart.x, 10 + kShift);
    EXPECT_DOUBLE_EQ(t.kneePos.x, 12 + kShift);
    EXPECT_DOUBLE_EQ(t.kneeDir.y, -1);  // a direction: not shifted
    EXPECT_FLOAT_EQ(t.maxBodyAngle, 0.628319f);
    EXPECT_FLOAT_EQ(t.flipperRoundness, 2);
    ASSERT_EQ(t.nPointsToKnee, 1);
    EXPECT_DOUBLE_EQ(t.pointsBelowKnee[0].x, 4 + kShift);
}

TEST_F(VisualReplay, WriterGivesTheExactLineAndTheReaderItsCounterpart) {
    // Written back, every position is the read one (shifted); the text is the format's own.
    RefPtr<SavedZentState> f = read(bareLine());
    ASSERT_TRUE(f);
    const std::string written = f->convertToString(false);
    // 170.600021 is the read x, 1 plus kShift, written with six decimals. With no lists, each list
    // field is written back as '-'.
    EXPECT_EQ(written, "{170.600021, 2.000000}|{3.000000, 4.000000}|{5.000000, 6.000000}|1|0|1|0|1|0|0.250000|2|"
                       "80.500000|1|-|-|-|-|-|-|");
    // Without tentacles the line ends in "-|"; with them, in the last tentacle's text.
    RefPtr<SavedZentState> g = read(lineWithLists());
    ASSERT_TRUE(g);
    const std::string withLists = g->convertToString(false);
    // With lists present, no "|-|" remains, and the line ends with the closing brace of the last
    // tentacle's last point.
    EXPECT_EQ(withLists.back(), '}');
    EXPECT_EQ(withLists.find("|-|"), std::string::npos);
    // Reading the written line shifts positions once more, and changes nothing else.
    RefPtr<SavedZentState> again = read(withLists);
    ASSERT_TRUE(again);
    // The written line already holds shifted positions, so reading it adds kShift a second time.
    // The tolerance allows for the six written decimals.
    EXPECT_NEAR(again->zentPos().x, g->zentPos().x + kShift, 1e-3);
    EXPECT_DOUBLE_EQ(again->v().x, g->v().x);
    ASSERT_EQ(again->tentales().size(), 2u);
    EXPECT_NEAR(again->tentales()[1].tentaclePoints[0].x, g->tentales()[1].tentaclePoints[0].x + kShift, 1e-3);
    EXPECT_EQ(again->tentales()[1].tentaclePoints.size(), g->tentales()[1].tentaclePoints.size());
    EXPECT_DOUBLE_EQ(again->tentales()[1].kneeDir.y, g->tentales()[1].kneeDir.y);
    EXPECT_EQ(again->soundStates().size(), g->soundStates().size());
    EXPECT_EQ(again->tailStates().size(), g->tailStates().size());
    EXPECT_EQ(again->stepParticles()[0].speed, g->stepParticles()[0].speed);
}

TEST_F(VisualReplay, BooleansAreTrueOnlyForOne) {
    std::string line = bareLine();
    // onGround is the fourth field: 2 reads false.
    line.replace(line.find("|1|0|1|0|1|0|"), 13, "|2|0|1|0|1|0|");
    RefPtr<SavedZentState> f = read(line);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->onGround());
    // deadlyTrajectory stays true, so the 2 changed only its own field.
    EXPECT_TRUE(f->deadlyTrajectory());
}

TEST_F(VisualReplay, MalformedLinesAreSkippedAndTheirNeighboursKept) {
    const std::string good = bareLine();
    struct Case {
        const char* what;
        std::string line;
    };
    // Replaces the text of one field of the good line. Field n starts after the n-th '|' and ends
    // before the next one, so withField(9, "inf") puts inf where bareLine has 0.250000, and field
    // 18 is the tentacle list.
    auto withField = [&](int field, const std::string& text) {
        std::string l = good;
        size_t start = 0;
        for (int i = 0; i < field; ++i) start = l.find('|', start) + 1;
        const size_t end = l.find('|', start);
        return l.replace(start, end - start, text);
    };
    const std::vector<Case> cases = {
        {"empty line", ""},
        {"too few fields", "{1.0, 2.0}|{3.0, 4.0}|1|0"},
        {"vector without braces", withField(0, "1.0, 2.0")},
        {"vector without comma", withField(1, "{3.0 4.0}")},
        {"vector with a word", withField(2, "{x, 4.0}")},
        {"infinite number", withField(9, "inf")},
        {"not-a-number", withField(11, "nan")},
        {"number out of float range", withField(11, "1e300")},
        {"flag that is no integer", withField(3, "yes")},
        {"index that is no integer", withField(10, "2.5")},
        {"integer beyond int", withField(10, "99999999999")},
        {"step item with too few parts", withField(13, "{1.0, 2.0}={0.0, 1.0}=300.0")},
        {"grab item with a broken point", withField(14, "{1.0, 2.0}={3.0, 4.0}={0.0}")},
        {"landing item with a word", withField(15, "{1.0, 2.0}={0.0, 1.0}={0.0, 1.0}=x")},
        {"group sound without group", withField(16, "3")},
        {"gain sound without gain", withField(16, "5=ZENT_JUMP")},
        {"sound type that is no number", withField(16, "x=ZENT_JUMP")},
        {"tail of tentacle 9", withField(17, "{1.0, 2.0}=1.0=9")},
        {"tail of a negative tentacle", withField(17, "{1.0, 2.0}=1.0=-1")},
        {"tentacle 9", withField(18, tentacleItem(9))},
        {"tentacle with a broken point", withField(18, "3=0=1=7=1={1.0, 1.0};{2.0}={1.0, 1.0}={1.0, 1.0}={0.0, 1.0}=0.5=1.0=")},
        {"tentacle with too few parts", withField(18, "3=0=1=7=1")},
        {"too many points", withField(18, [] {
             std::string t = "3=0=1=7=1=";
             // i runs up to kMaxPointsPerList inclusive, which gives one point more than the
             // bound.
             for (size_t i = 0; i <= SavedZentState::kMaxPointsPerList; ++i) t += i ? ";{1.0, 1.0}" : "{1.0, 1.0}";
             return t + "={1.0, 1.0}={1.0, 1.0}={0.0, 1.0}=0.5=1.0=";
         }())},
        {"too many items", withField(17, [] {
             std::string t;
             // Likewise, this builds one tail item more than kMaxItemsPerList.
             for (size_t i = 0; i <= SavedZentState::kMaxItemsPerList; ++i) t += i ? "+{1.0, 2.0}=1.0=1" : "{1.0, 2.0}=1.0=1";
             return t;
         }())},
    };
    zlog::Level was = zlog::level();
    // Rejected lines are logged, so logging is silenced during the loop and the previous level is
    // restored after it.
    zlog::setLevel(zlog::Level::Silent);
    for (const Case& c : cases) {
        // Between two good lines, the bad one goes and the good ones stay in order.
        const std::string before = bareLine(1), after = bareLine(2);
        std::vector<std::string_view> lines = {before, c.line, after};
        size_t skipped = 0;
        // skipped counts the rejected lines, and the returned frames keep the order of the
        // accepted ones.
        std::vector<RefPtr<SavedZentState>> frames = SavedZentState::framesFromLines(lines, false, &skipped);
        EXPECT_EQ(skipped, 1u) << c.what;
        ASSERT_EQ(frames.size(), 2u) << c.what;
        // The x values 1 and 2 show that both good frames survive in order.
        EXPECT_DOUBLE_EQ(frames[0]->zentPos().x, 1 + kShift) << c.what;
        EXPECT_DOUBLE_EQ(frames[1]->zentPos().x, 2 + kShift) << c.what;
    }
    zlog::setLevel(was);
}

TEST_F(VisualReplay, AcceptedOddities) {
    // What the format allows: empty "+" pieces, fields beyond the nineteenth and empty point lists.
    std::string line = bareLine();
    // Replaces the six list fields. Step, grab, landing and sound stay empty; the tail list has an
    // empty piece before its item and two after it; the tentacle has an empty point list and
    // nothing after its last '='; two extra fields follow.
    line.replace(line.find("|-|-|-|-|-|-|"), 13,
                 "|-|-|-|-|+{1.0, 2.0}=1.0=1++|3=0=1=7=1=={1.0, 1.0}={1.0, 1.0}={0.0, 1.0}=0.5=1.0=|extra|fields");
    RefPtr<SavedZentState> f = read(line);
    ASSERT_TRUE(f);
    // Empty '+' pieces are ignored, which leaves one tail item.
    EXPECT_EQ(f->tailStates().size(), 1u);
    ASSERT_EQ(f->tentales().size(), 1u);
    // "==" gives no points, and the empty text after the final '=' gives no points below the knee.
    EXPECT_EQ(f->tentales()[0].nPoints, 0);
    EXPECT_EQ(f->tentales()[0].nPointsToKnee, 0);
    // A frame whose lists are all empty keeps its eye fields.
    RefPtr<SavedZentState> bare = read(bareLine());
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->tentales().empty() && bare->stepParticles().empty() && bare->grabParticles().empty() &&
                bare->crashParticles().empty() && bare->soundStates().empty() && bare->tailStates().empty());
    // These two come from fields 12 and 10 of bareLine.
    EXPECT_TRUE(bare->pullVisible());
    EXPECT_EQ(bare->ropeTentacleNdx(), 2);
}

TEST_F(VisualReplay, SoundItemsAndTheirEffects) {
    bool unknown = false;
    // Types 7 and 0 are unknown: they yield no state and set the flag.
    EXPECT_FALSE(SavedSoundState::createStateFromString("7=ZENT_JUMP", &unknown));
    EXPECT_TRUE(unknown);
    EXPECT_FALSE(SavedSoundState::createStateFromString("0", &unknown));
    EXPECT_TRUE(unknown);
    // A lone "1" is a known item. It clears the flag and is written back unchanged.
    RefPtr<SavedSoundState> stop = SavedSoundState::createStateFromString("1", &unknown);
    ASSERT_TRUE(stop);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(stop->convertToString(), "1");
    struct Case {
        const char* text;
        int type;
        bool illegal;
    };
    // Types 2 to 5 carry a group name, and type 5 also carries a gain. A name that
    // illegalSoundGroupName flags still parses and is written back unchanged.
    for (const Case& c : {Case{"2=ZENT_JUMP", 2, false}, Case{"3=ZENT_JUMP", 3, false}, Case{"4=ZENT_JUMP", 4, false},
                          Case{"5=ZENT_JUMP=0.500000", 5, false}, Case{"4=CONTINUOUS_ZENT_WIND", 4, true},
                          Case{"5=ZENT_TENTACLE_CONNECT=0.500000", 5, true}}) {
        RefPtr<SavedSoundState> s = SavedSoundState::createStateFromString(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->ssType(), c.type) << c.text;
        EXPECT_EQ(s->convertToString(), c.text);
        auto* group = dynamic_cast<GroupSoundState*>(s.get());
        ASSERT_TRUE(group) << c.text;
        EXPECT_EQ(group->illegalSoundGroupName(), c.illegal) << c.text;
    }
    // A frame's unknown sound item goes alone; the frame and its other sounds stay.
    std::string line = bareLine();
    // The sound list holds an unknown type-9 item, a group item and an empty piece; only the group
    // item is kept.
    line.replace(line.find("|-|-|-|-|-|-|"), 13, "|-|-|-|9=X+3=ZENT_JUMP+|-|-|");
    RefPtr<SavedZentState> f = read(line);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->soundStates().size(), 1u);
    EXPECT_EQ(f->soundStates()[0]->ssType(), 3);
}

TEST_F(VisualReplay, SoundOnlyLines) {
    RefPtr<SavedZentState> silent = SavedZentState::init();
    // A fresh frame has no sounds, so its sound-only text is empty.
    EXPECT_EQ(silent->convertToString(true), "");
    for (const char* text : {"", "-"}) {
        RefPtr<SavedZentState> f = SavedZentState::init();
        // Both the empty text and '-' read as no sounds.
        ASSERT_TRUE(f->initOnlySoundsFromString(text)) << '"' << text << '"';
        EXPECT_TRUE(f->soundStates().empty());
    }
    RefPtr<SavedZentState> f = SavedZentState::init();
    ASSERT_TRUE(f->initOnlySoundsFromString("1+3=ZENT_JUMP"));
    ASSERT_EQ(f->soundStates().size(), 2u);
    // The two sounds are written back as read. Reading sounds only leaves the tentacles empty.
    EXPECT_EQ(f->convertToString(true), "1+3=ZENT_JUMP");
    EXPECT_TRUE(f->tentales().empty());
}

TEST_F(VisualReplay, PlayerIndexOperations) {
    std::vector<PlistValue> lines;
    // Frame i has eye x equal to i, so a frame's shifted x shows its index.
    for (int i = 0; i < 200; ++i) lines.emplace_back(bareLine(i));
    SavedZentState::loadFromFile(writeLines(lines));
    ASSERT_EQ(SavedZentState::frames().size(), 200u);
    EXPECT_EQ(SavedZentState::currentFrame(), nullptr);  // before the first frame
    EXPECT_TRUE(SavedZentState::finished());             // index -1 counts as finished

    ASSERT_TRUE(SavedZentState::nextFrame());
    ASSERT_TRUE(SavedZentState::currentFrame());
    EXPECT_DOUBLE_EQ(SavedZentState::currentFrame()->zentPos().x, 0 + kShift);
    EXPECT_FALSE(SavedZentState::finished());

    const float step = GameRunner::timeStep();
    struct Case {
        float seconds;
        int frame;
    };
    // 2.03 s gives frame 143. Zero and minus half a step give frame 0. A full step before zero,
    // times past the end, NaN, infinity and a huge negative time all give the last frame, 199, and
    // a current frame is always set.
    for (const Case& c : {Case{2.03f, 143}, Case{0, 0}, Case{-0.5f * step, 0}, Case{-step, 199}, Case{-5, 199},
                          Case{1000, 199}, Case{NAN, 199}, Case{INFINITY, 199}, Case{-1e30f, 199}}) {
        SavedZentState::setTime(c.seconds);
        EXPECT_EQ(SavedZentState::currentFrameNdx(), c.frame) << c.seconds;
        ASSERT_TRUE(SavedZentState::currentFrame()) << c.seconds;
    }
    // From 198, nextFrame succeeds once and reaches 199, which already counts as finished.
    SavedZentState::setFrame(198);
    EXPECT_FALSE(SavedZentState::finished());
    EXPECT_TRUE(SavedZentState::nextFrame());
    EXPECT_TRUE(SavedZentState::finished());
    // At the end: NO, and the last frame stays current.
    EXPECT_FALSE(SavedZentState::nextFrame());
    EXPECT_FALSE(SavedZentState::nextFrame());
    EXPECT_EQ(SavedZentState::currentFrameNdx(), 199);
    EXPECT_DOUBLE_EQ(SavedZentState::currentFrame()->zentPos().x, 199 + kShift);
    // A negative frame leaves the index at 199 here.
    SavedZentState::setFrame(-3);
    EXPECT_EQ(SavedZentState::currentFrameNdx(), 199);

    // cancelRecording empties the frames, which means finished with no current frame, and
    // nextFrame cannot start again.
    SavedZentState::cancelRecording();
    EXPECT_TRUE(SavedZentState::finished());
    EXPECT_EQ(SavedZentState::currentFrame(), nullptr);
    EXPECT_FALSE(SavedZentState::nextFrame());
    EXPECT_EQ(SavedZentState::currentFrame(), nullptr);
}

TEST_F(VisualReplay, RecordingHooksWriteOnlyWhileRecording) {
    // Loaded frames are current but not recorded into.
    SavedZentState::loadFromFile(writeLines({PlistValue(bareLine())}));
    SavedZentState::nextFrame();
    SavedZentState* loaded = SavedZentState::currentFrame();
    ASSERT_TRUE(loaded);
    const std::string before = loaded->convertToString(false);
    loaded->saveEyeDataAt(cpv(9, 9), cpvzero, cpvzero, false, false, false, false, false, false, 0);
    loaded->saveTail(1, cpv(1, 1), 1);
    loaded->savePlayOnceFromGroup("ZENT_JUMP");
    loaded->savePullDataOfTentacleNdx(4, 10, false);
    // The line written after the hook calls matches the one written before, so none of them
    // touched the loaded frame.
    EXPECT_EQ(loaded->convertToString(false), before);

    // Recording: scalars overwrite (the last call wins), lists accumulate in call order.
    SavedZentState::startSavingReplay();
    EXPECT_TRUE(SavedZentState::isSavingReplay());
    // One frame is there to record into.
    EXPECT_EQ(SavedZentState::frames().size(), 1u);
    SavedZentState* f = SavedZentState::currentFrame();
    ASSERT_TRUE(f);
    f->saveEyeDataAt(cpv(1, 1), cpvzero, cpvzero, true, false, false, false, false, false, 0);
    f->saveEyeDataAt(cpv(2, 2), cpvzero, cpvzero, false, true, false, false, false, true, 0.5f);
    f->saveTail(1, cpv(1, 1), 1);
    f->saveTail(2, cpv(2, 2), 0.5f);
    f->saveStopGroup("A");
    f->saveSetRelGain(0.25f, "B");
    f->saveStopAllSounds();
    // The second saveEyeDataAt replaced the first call's position and flags. Recorded positions
    // are stored unshifted.
    EXPECT_DOUBLE_EQ(f->zentPos().x, 2);
    EXPECT_FALSE(f->onGround());
    EXPECT_TRUE(f->blink());
    ASSERT_EQ(f->tailStates().size(), 2u);
    EXPECT_EQ(f->tailStates()[1].tentacleNdx, 2);
    ASSERT_EQ(f->soundStates().size(), 3u);
    // saveStopAllSounds, the third sound call, produces the type-1 item.
    EXPECT_EQ(f->soundStates()[2]->ssType(), 1);

    // Each nextFrame appends a new, empty frame.
    EXPECT_TRUE(SavedZentState::nextFrame());
    EXPECT_EQ(SavedZentState::frames().size(), 2u);
    EXPECT_TRUE(SavedZentState::currentFrame()->tailStates().empty());

    const fs::path file = dir_ / "recorded.xml";
    // Saving ends the recording and keeps the frames in memory.
    ASSERT_TRUE(SavedZentState::saveReplayToFile(file));
    EXPECT_FALSE(SavedZentState::isSavingReplay());
    EXPECT_EQ(SavedZentState::frames().size(), 2u);  // kept
    SavedZentState::loadFromFile(file);
    ASSERT_EQ(SavedZentState::frames().size(), 2u);
    // Loaded back, the recorded x of 2 gains the shift, and all three sounds survive.
    EXPECT_DOUBLE_EQ(SavedZentState::frames()[0]->zentPos().x, 2 + kShift);
    EXPECT_EQ(SavedZentState::frames()[0]->soundStates().size(), 3u);
}

TEST_F(VisualReplay, FilesThatAreNoReplaysGiveNoFrames) {
    zlog::Level was = zlog::level();
    zlog::setLevel(zlog::Level::Silent);
    // A missing file, a file that is not a property list and a non-array "frames" entry each give
    // no frames.
    SavedZentState::loadFromFile(dir_ / "missing.xml");
    EXPECT_TRUE(SavedZentState::frames().empty());
    EXPECT_EQ(SavedZentState::currentFrame(), nullptr);

    std::ofstream(dir_ / "garbage.xml") << "not a property list";
    SavedZentState::loadFromFile(dir_ / "garbage.xml");
    EXPECT_TRUE(SavedZentState::frames().empty());

    PlistValue root = PlistValue::dict();
    root.set("frames", PlistValue("a string"));
    ASSERT_TRUE(Plist::writeFile(dir_ / "wrong.xml", root));
    SavedZentState::loadFromFile(dir_ / "wrong.xml");
    EXPECT_TRUE(SavedZentState::frames().empty());

    // Items that are not text are skipped like malformed lines.
    SavedZentState::loadFromFile(writeLines({PlistValue(bareLine(1)), PlistValue(5), PlistValue::dict(),
                                             PlistValue(bareLine(2))}));
    // The number 5 and the dictionary are skipped, and the two lines stay in order.
    ASSERT_EQ(SavedZentState::frames().size(), 2u);
    EXPECT_DOUBLE_EQ(SavedZentState::frames()[1]->zentPos().x, 2 + kShift);
    zlog::setLevel(was);
}

TEST_F(VisualReplay, AFileReadsAtMostTheFrameBound) {
    zlog::Level was = zlog::level();
    zlog::setLevel(zlog::Level::Silent);
    // kMaxFrames + 50 copies of the same line.
    std::vector<PlistValue> lines(SavedZentState::kMaxFrames + 50, PlistValue(bareLine()));
    const fs::path file = writeLines(lines);
    lines.clear();
    SavedZentState::loadFromFile(file);
    // Reading stops at kMaxFrames; the 50 extra lines are not read.
    EXPECT_EQ(SavedZentState::frames().size(), SavedZentState::kMaxFrames);
    // Sound-only files append, and stop at the bound too.
    SavedZentState::loadOnlySoundsFromFile(file);
    EXPECT_EQ(SavedZentState::frames().size(), SavedZentState::kMaxFrames);
    zlog::setLevel(was);
}

TEST_F(VisualReplay, ARecordingStopsGrowingAtTheFrameBound) {
    zlog::Level was = zlog::level();
    zlog::setLevel(zlog::Level::Silent);
    SavedZentState::startSavingReplay();
    // Each step saves a tail into the current frame and then asks for the next frame, running 100
    // steps past the bound.
    for (size_t i = 0; i < SavedZentState::kMaxFrames + 100; ++i) {
        SavedZentState::currentFrame()->saveTail(1, cpv(double(i), 0), 1);
        SavedZentState::nextFrame();
    }
    // The frame list stops growing at kMaxFrames; the calls beyond it keep renewing the last frame
    // instead.
    EXPECT_EQ(SavedZentState::frames().size(), SavedZentState::kMaxFrames);
    // The last frame holds only what came after its latest renewal.
    EXPECT_TRUE(SavedZentState::currentFrame()->tailStates().empty());
    SavedZentState::cancelRecording();
    zlog::setLevel(was);
}
