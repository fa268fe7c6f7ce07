// Replay slot files and the slot flags: names, round trips, the flag file's rules, and saved runs
// that are damaged in every way a file on disk can be, each refused whole with a reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/HoldGestureCommand.h"
#include "replay/ReplaySlotFiles.h"
#include "input/TapGestureCommand.h"
#include "input/ThreeFingerGestureCommand.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "support/SharedHoldReplays.h"

namespace fs = std::filesystem;
using ReplaySlotFiles::SlotRead;

namespace {

class SlotFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Files::documentsDir();
        dir_ = fs::temp_directory_path() / ("zent-slots-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Files::setDocumentsDir(dir_);
    }
    void TearDown() override {
        Files::setDocumentsDir(previous_);
        fs::remove_all(dir_);
    }
    fs::path dir_, previous_;
};

std::string uid(int n) { return "<dict><key>CF$UID</key><integer>" + std::to_string(n) + "</integer></dict>"; }

// A keyed archive in XML whose root is object 1; `objects` follow "$null" at index 0.
std::string xmlArchive(const std::string& objects, int root = 1) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
           "<key>$top</key><dict><key>root</key>" + uid(root) + "</dict>"
           "<key>$objects</key><array><string>$null</string>" + objects + "</array></dict></plist>\n";
}

std::string classRecord(const std::string& name) {
    return "<dict><key>$classname</key><string>" + name + "</string><key>$classes</key><array><string>" + name +
           "</string><string>NSObject</string></array></dict>";
}

// Object 1 an array of the items given by UID, object 2 its class, then `rest` from object 3.
std::string listOf(const std::vector<int>& items, const std::string& rest) {
    std::string refs;
    for (int i : items) refs += uid(i);
    return "<dict><key>NS.objects</key><array>" + refs + "</array><key>$class</key>" + uid(2) + "</dict>" +
           classRecord("NSMutableArray") + rest;
}

// A tap (object 3, class at 4) with the given key-value text.
std::string tapWith(const std::string& fields) {
    return listOf({3}, "<dict>" + fields + "<key>$class</key>" + uid(4) + "</dict>" + classRecord("TapGestureCommand"));
}

SlotRead readText(const std::string& text) {
    return ReplaySlotFiles::readSlotData(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "test.data");
}

std::vector<uint8_t> archived(const std::vector<RefPtr<GestureCommand>>& commands) {
    return KeyedArchive::archivedDataWithRootObject(GestureCommand::encodeList(commands));
}

}  // namespace

TEST_F(SlotFiles, NamesDropTheLevelsExtensionAndLieInTheDocumentsFolder) {
    EXPECT_EQ(ReplaySlotFiles::slotFileName("level01.cpd", 2), "level01_replay_2.data");
    EXPECT_EQ(ReplaySlotFiles::slotFileName("level01", 0), "level01_replay_0.data");
    EXPECT_EQ(ReplaySlotFiles::slotFileName("a.b.cpd", 12), "a.b_replay_12.data") << "only the last extension goes";
    EXPECT_EQ(ReplaySlotFiles::slotFilePath("level01", 1), dir_ / "level01_replay_1.data");
}

TEST_F(SlotFiles, SavedRunReadsBackInOrderWithItsValuesAndFreshIDs) {
    std::vector<RefPtr<GestureCommand>> run = {
        TapGestureCommand::initWithTimeStamp(200, cpv(10.9, -4.2)),
        HoldGestureCommand::initWithTimeStamp(120, 1.5f, 4.25f, {cpv(1, 2), cpv(-3, 4), cpv(5, 6)}),
        ThreeFingerGestureCommand::initWithTimeStamp(310, cpv(512.7, 384.2)),
        HoldGestureCommand::initWithTimeStamp(320, 4.5f),
    };
    std::string error;
    ASSERT_TRUE(ReplaySlotFiles::saveRun("level07.cpd", 1, run, &error)) << error;
    SlotRead read = ReplaySlotFiles::readSlotFile(dir_ / "level07_replay_1.data");
    ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
    ASSERT_EQ(read.commands.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(read.commands[i]->description(), run[i]->description()) << i;
        EXPECT_EQ(typeid(*read.commands[i]), typeid(*run[i])) << i;
        EXPECT_NE(read.commands[i]->ID(), run[i]->ID()) << "a decoded command gets a fresh ID";
    }
    auto* tap = dynamic_cast<TapGestureCommand*>(read.commands[0].get());
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->p().x, 10);
    EXPECT_EQ(tap->p().y, -4);

    // A later save to the slot replaces the file; an empty run is a list, not a damaged file.
    ASSERT_TRUE(ReplaySlotFiles::saveRun("level07", 1, {}, &error)) << error;
    read = ReplaySlotFiles::readSlotFile(dir_ / "level07_replay_1.data");
    EXPECT_EQ(read.outcome, SlotRead::Outcome::Commands);
    EXPECT_TRUE(read.commands.empty());
    EXPECT_EQ(ReplaySlotFiles::readSlotFile(dir_ / "level07_replay_5.data").outcome, SlotRead::Outcome::Missing);
}

TEST_F(SlotFiles, HandWrittenArchiveIsReadAndMissingKeysReadAsDefaults) {
    // An XML archive as another keyed archiver writes it: a tap with all keys, a three-finger
    // command without its position, a hold without "endTime" and with a shared location object.
    const std::string text = xmlArchive(
        listOf({3, 5, 7},
               "<dict><key>timeStamp</key><integer>250</integer><key>x</key><real>33</real><key>y</key><real>-7</real>"
               "<key>$class</key>" + uid(4) + "</dict>" + classRecord("TapGestureCommand") +
               "<dict><key>timeStamp</key><integer>9</integer><key>$class</key>" + uid(6) + "</dict>" +
               classRecord("ThreeFingerGestureCommand") +
               "<dict><key>timeStamp</key><integer>400</integer><key>startTime</key><real>2.5</real>"
               "<key>locations</key>" + uid(9) + "<key>$class</key>" + uid(8) + "</dict>" +
               classRecord("HoldGestureCommand") +
               "<dict><key>NS.objects</key><array>" + uid(10) + uid(10) + "</array><key>$class</key>" + uid(2) +
               "</dict>" +
               "<dict><key>x</key><real>5</real><key>y</key><real>6</real><key>$class</key>" + uid(11) + "</dict>" +
               classRecord("VectorWrapper")));
    SlotRead read = readText(text);
    ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
    ASSERT_EQ(read.commands.size(), 3u);
    EXPECT_EQ(read.commands[0]->description(), "TAP:(33.000000,-7.000000) at:[250]");
    EXPECT_EQ(read.commands[1]->description(), "TFT:(0.000000,0.000000) at:[9]");
    auto* hold = dynamic_cast<HoldGestureCommand*>(read.commands[2].get());
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->startTime(), 2.5f);
    EXPECT_EQ(hold->endTime(), 0.0f);
    ASSERT_EQ(hold->locations().size(), 2u);
    EXPECT_EQ(hold->locations()[1].x, 5);
}

TEST_F(SlotFiles, DamagedFilesAreRefusedWholeWithAReason) {
    zlog::setLevel(zlog::Level::Silent);
    const std::vector<uint8_t> good = archived({TapGestureCommand::initWithTimeStamp(5, cpv(1, 2)),
                                                HoldGestureCommand::initWithTimeStamp(9, 0, 1, {cpv(1, 1)})});
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;  // part of the reason
    };
    const std::string tapClass = "<key>$class</key>" + uid(4);
    std::string nanTap;
    {
        ArchiveRef tap = ArchiveObject::object("TapGestureCommand");
        KeyedEncoder coder(tap);
        coder.encodeInt("timeStamp", 3);
        coder.encodeDouble("x", std::nan(""));
        std::vector<uint8_t> bytes = KeyedArchive::archivedDataWithRootObject(ArchiveObject::array({tap}, "NSMutableArray"));
        nanTap.assign(bytes.begin(), bytes.end());
    }
    const std::vector<Case> cases = {
        {"empty file", "", ""},
        {"truncated binary archive", std::string(good.begin(), good.begin() + good.size() / 2), ""},
        {"truncated XML archive", xmlArchive(tapWith("<key>timeStamp</key><integer>1</integer>")).substr(0, 300), ""},
        {"not a property list", "replay of level01: tap at 3,4", ""},
        {"root that is a dictionary",
         xmlArchive("<dict><key>NS.keys</key><array/><key>NS.objects</key><array/><key>$class</key>" + uid(2) +
                    "</dict>" + classRecord("NSMutableDictionary")),
         "not an array"},
        {"root that is a plain string", xmlArchive("<string>taps</string>"), "not an array"},
        {"no root", xmlArchive("<string>x</string>", 0), "root"},
        {"command of another class",
         xmlArchive(listOf({3}, "<dict><key>timeStamp</key><integer>1</integer><key>$class</key>" + uid(4) + "</dict>" +
                                    classRecord("NSURL"))),
         "NSURL"},
        {"command that is a plain number", xmlArchive(listOf({3}, "<integer>7</integer>")), "not an archived object"},
        {"step stored as text", xmlArchive(tapWith("<key>timeStamp</key><string>12</string>")), "timeStamp"},
        {"position stored as a boolean", xmlArchive(tapWith("<key>x</key><true/>")), "\"x\""},
        {"negative step", xmlArchive(tapWith("<key>timeStamp</key><integer>-3</integer>")), "out of range"},
        {"step beyond 32 bits", xmlArchive(tapWith("<key>timeStamp</key><integer>4294967296</integer>")), "out of range"},
        {"position beyond single precision", xmlArchive(tapWith("<key>y</key><real>1e300</real>")), "finite"},
        {"position that is not a number", nanTap, "finite"},
        {"locations that are a string",
         xmlArchive(listOf({3}, "<dict><key>locations</key>" + uid(5) + tapClass + "</dict>" +
                                    classRecord("HoldGestureCommand") + "<string>(1,2)</string>")),
         "locations"},
        {"location of another class",
         xmlArchive(listOf({3}, "<dict><key>locations</key>" + uid(5) + tapClass + "</dict>" +
                                    classRecord("HoldGestureCommand") + "<dict><key>NS.objects</key><array>" + uid(6) +
                                    "</array><key>$class</key>" + uid(2) + "</dict>" +
                                    "<dict><key>x</key><real>1</real><key>$class</key>" + uid(7) + "</dict>" +
                                    classRecord("NSValue"))),
         "location 0"},
        {"location with a text coordinate",
         xmlArchive(listOf({3}, "<dict><key>locations</key>" + uid(5) + tapClass + "</dict>" +
                                    classRecord("HoldGestureCommand") + "<dict><key>NS.objects</key><array>" + uid(6) +
                                    "</array><key>$class</key>" + uid(2) + "</dict>" +
                                    "<dict><key>x</key><string>1</string><key>$class</key>" + uid(7) + "</dict>" +
                                    classRecord("VectorWrapper"))),
         "\"x\""},
        {"index past the objects", xmlArchive(listOf({3, 99}, "<dict>" + tapClass + "</dict>" + classRecord("TapGestureCommand"))), ""},
        {"class index past the objects", xmlArchive(listOf({3}, "<dict><key>$class</key>" + uid(77) + "</dict>")), ""},
        {"list that contains itself", xmlArchive(listOf({1}, "")), ""},
        {"hold whose locations are the hold's list",
         xmlArchive(listOf({3}, "<dict><key>locations</key>" + uid(1) + tapClass + "</dict>" + classRecord("HoldGestureCommand"))),
         ""},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / "damaged.data";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        SlotRead read = ReplaySlotFiles::readSlotFile(path);
        EXPECT_EQ(read.outcome, SlotRead::Outcome::Refused) << c.name;
        EXPECT_TRUE(read.commands.empty()) << c.name;
        EXPECT_NE(read.error.find("damaged.data"), std::string::npos) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.name << ": " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << c.name << ": one line";
    }
    zlog::setLevel(zlog::Level::Info);
}

// A file may share one hold among many commands, but what the sharing multiplies is bounded: the
// archive's reader refuses a graph that would make more than its budget of objects, and the list's
// reader counts hold locations over all holds. Sharing within those bounds reads as copies.
TEST_F(SlotFiles, SharedHoldsAreReadWithinBoundsOrRefusedInOneLine) {
    zlog::setLevel(zlog::Level::Silent);
    using testsupport::SharedPoints;
    struct Case {
        const char* name;
        size_t references, points;
        SharedPoints kind;
        const char* says;  // empty: the file reads
    };
    const std::vector<Case> cases = {
        {"20 000 commands on one hold of 20 000 references to one point", 20000, 20000, SharedPoints::One,
         "referenced so often"},
        {"50 000 commands on one hold of 685 points", 50000, 685, SharedPoints::Distinct, "referenced so often"},
        {"two commands on one hold of 600 000 references to one point", 2, 600000, SharedPoints::One, "in all holds"},
        {"ten commands on one hold of three points", 10, 3, SharedPoints::Distinct, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = testsupport::sharedHoldReplay(c.references, c.points, c.kind);
        const fs::path path = dir_ / "shared.data";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        SlotRead read = ReplaySlotFiles::readSlotFile(path);
        if (*c.says == 0) {
            ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << c.name << ": " << read.error;
            ASSERT_EQ(read.commands.size(), c.references) << c.name;
            for (const auto& command : read.commands) {
                auto* hold = dynamic_cast<HoldGestureCommand*>(command.get());
                ASSERT_NE(hold, nullptr) << c.name;
                ASSERT_EQ(hold->locations().size(), c.points) << c.name;
                EXPECT_EQ(hold->locations()[2].x, 2) << c.name;
            }
            // Copies, not one shared command: each has an ID of its own.
            EXPECT_NE(read.commands[0]->ID(), read.commands[1]->ID()) << c.name;
            continue;
        }
        EXPECT_EQ(read.outcome, SlotRead::Outcome::Refused) << c.name;
        EXPECT_TRUE(read.commands.empty()) << c.name;
        EXPECT_NE(read.error.find("shared.data"), std::string::npos) << c.name << ": " << read.error;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << c.name << ": " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << c.name << ": one line";
    }
    zlog::setLevel(zlog::Level::Info);
}

// What a recording may hold is written by the game's encoder and read back whole, also at the
// most it may hold: as many holds as it keeps commands, sharing as many distinct locations as it
// keeps (a hold costs the reader more than a tap); one command or one location more is refused.
TEST_F(SlotFiles, ARecordingAtItsBoundReadsBackAndOnePastItIsRefused) {
    using ReplaySlotFiles::kMaxRecordedCommands;
    using ReplaySlotFiles::kMaxRecordedLocations;
    // `commands` holds with `locations` locations in all, each at a place of its own.
    auto holds = [](size_t commands, size_t locations) {
        std::vector<RefPtr<GestureCommand>> list;
        size_t next = 0;
        for (size_t i = 0; i < commands; ++i) {
            const size_t count = locations / commands + (i < locations % commands ? 1 : 0);
            std::vector<cpVect> path;
            for (size_t k = 0; k < count; ++k, ++next) path.push_back(cpv(double(next % 4096), double(next / 4096)));
            list.push_back(HoldGestureCommand::initWithTimeStamp(int64_t(i), 0.5f, 1.5f, std::move(path)));
        }
        return list;
    };
    struct Case {
        const char* name;
        size_t commands, locations;
        const char* says;  // empty: the file reads back
    };
    const std::vector<Case> cases = {
        {"the most commands and locations", kMaxRecordedCommands, kMaxRecordedLocations, ""},
        {"one location more", 1, kMaxRecordedLocations + 1, "hold locations, more than the"},
        {"one command more", kMaxRecordedCommands + 1, 0, "commands, more than the"},
    };
    const fs::path path = dir_ / "level01_replay_0.data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(ReplaySlotFiles::writeSlotFile(path, holds(c.commands, c.locations), &error)) << error;
        const SlotRead read = ReplaySlotFiles::readSlotFile(path);
        if (*c.says) {
            EXPECT_EQ(read.outcome, SlotRead::Outcome::Refused);
            EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
            EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
            continue;
        }
        ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
        ASSERT_EQ(read.commands.size(), c.commands);
        size_t locations = 0;
        for (const auto& command : read.commands) {
            auto* hold = dynamic_cast<HoldGestureCommand*>(command.get());
            ASSERT_NE(hold, nullptr);
            locations += hold->locations().size();
        }
        EXPECT_EQ(locations, c.locations);
        auto* last = dynamic_cast<HoldGestureCommand*>(read.commands.back().get());
        EXPECT_TRUE(cpveql(last->locations().back(), cpv(double((c.locations - 1) % 4096), double((c.locations - 1) / 4096))));
    }
}

// The slot file's size limit holds the largest recording the game makes: as many holds as a
// recording keeps commands, each with times of its own, and as many locations as it keeps, none
// equal to another (so the archive shares no value). A list whose file would be larger is not
// written, and the file written before stays; a file past the limit is refused by its size.
TEST_F(SlotFiles, TheLargestRecordingFitsTheFileLimitAndALargerOneIsNotWritten) {
    using ReplaySlotFiles::kMaxSlotFileBytes;
    auto holds = [](size_t commands, size_t locations) {
        std::vector<RefPtr<GestureCommand>> list;
        size_t next = 0;
        for (size_t i = 0; i < commands; ++i) {
            const size_t count = locations / commands + (i < locations % commands ? 1 : 0);
            std::vector<cpVect> path;
            for (size_t k = 0; k < count; ++k, ++next) path.push_back(cpv(double(next), -double(next) - 1));
            list.push_back(HoldGestureCommand::initWithTimeStamp(int64_t(1000000 + i), 0.25f + float(i),
                                                                 0.75f + float(i), std::move(path)));
        }
        return list;
    };
    const fs::path path = dir_ / "level01_replay_0.data";
    std::string error;
    ASSERT_TRUE(ReplaySlotFiles::writeSlotFile(
        path, holds(ReplaySlotFiles::kMaxRecordedCommands, ReplaySlotFiles::kMaxRecordedLocations), &error))
        << error;
    const uintmax_t largest = fs::file_size(path);
    EXPECT_LE(largest, kMaxSlotFileBytes);
    EXPECT_GT(largest, kMaxSlotFileBytes / 2) << "the limit is far above what a recording takes";
    const SlotRead read = ReplaySlotFiles::readSlotFile(path);
    ASSERT_EQ(read.outcome, SlotRead::Outcome::Commands) << read.error;
    EXPECT_EQ(read.commands.size(), ReplaySlotFiles::kMaxRecordedCommands);

    const std::vector<uint8_t> before = *Files::readBytes(path);
    const auto larger = holds(1, ReplaySlotFiles::kMaxRecordedLocations * 2);
    EXPECT_FALSE(ReplaySlotFiles::writeSlotFile(path, larger, &error));
    EXPECT_NE(error.find("bytes, more than the 16 MB the file may have"), std::string::npos) << error;
    EXPECT_EQ(*Files::readBytes(path), before);

    // A file one byte past the limit is refused by its size (a sparse file: nothing of it is read).
    fs::resize_file(path, kMaxSlotFileBytes + 1);
    const SlotRead past = ReplaySlotFiles::readSlotFile(path);
    EXPECT_EQ(past.outcome, SlotRead::Outcome::Refused);
    EXPECT_NE(past.error.find("it has 16777217 bytes, more than the 16 MB a file may have"), std::string::npos)
        << past.error;
}

TEST_F(SlotFiles, FlagsPerLevelAndSlot) {
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 2)) << "no file: every flag is off";
    ASSERT_TRUE(ReplaySlotFiles::toggleStatusOfSlot("level01", 2));
    EXPECT_TRUE(ReplaySlotFiles::statusOfSlot("level01", 2));
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 1));
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level02", 2)) << "flags are per level";

    // The new entry holds slots 0 to 9, off but slot 2; a slot outside them is added.
    ArchiveRef root = KeyedArchive::unarchiveObjectWithFile(dir_ / "replaytoggles.data");
    ASSERT_TRUE(root && root->isDictionary());
    ArchiveRef entry = root->lookup("level01");
    ASSERT_TRUE(entry && entry->isDictionary());
    EXPECT_EQ(entry->size(), 10u);
    ASSERT_TRUE(ReplaySlotFiles::toggleStatusOfSlot("level01", 15));
    EXPECT_TRUE(ReplaySlotFiles::statusOfSlot("level01", 15));
    ASSERT_TRUE(ReplaySlotFiles::toggleStatusOfSlot("level01", 2));
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 2)) << "a second toggle turns it off";
    root = KeyedArchive::unarchiveObjectWithFile(dir_ / "replaytoggles.data");
    EXPECT_EQ(root->lookup("level01")->size(), 11u) << "slot 2 replaced in place, slot 15 added";

    // A damaged flag file reads as all off and the next toggle starts it afresh.
    zlog::setLevel(zlog::Level::Silent);
    std::ofstream(dir_ / "replaytoggles.data", std::ios::binary | std::ios::trunc) << "bplist00garbage";
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 15));
    ASSERT_TRUE(ReplaySlotFiles::toggleStatusOfSlot("level01", 3));
    EXPECT_TRUE(ReplaySlotFiles::statusOfSlot("level01", 3));
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 15));
    // A flag stored as something else than a boolean reads as off.
    ArchiveRef odd = ArchiveObject::dictionary("NSMutableDictionary");
    ArchiveRef oddEntry = ArchiveObject::dictionary("NSMutableDictionary");
    oddEntry->setEntry(ArchiveObject::number(int64_t(4)), ArchiveObject::string("YES"));
    odd->setEntry("level01", oddEntry);
    ASSERT_TRUE(KeyedArchive::archiveRootObject(odd, dir_ / "replaytoggles.data"));
    EXPECT_FALSE(ReplaySlotFiles::statusOfSlot("level01", 4));
    zlog::setLevel(zlog::Level::Info);
}
