// The saved sound settings: defaults, the file's round trip, damaged files falling back to the
// backup and then to the defaults, wrongly typed keys, and the volumes reaching the music manager
// and the sound sources at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "audio/ZentDJ.h"
#include "audio/ZetSoundSource.h"
#include "framework/audio/AudioEngine.h"
#include "framework/audio/MusicPlayer.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "progress/SettingsData.h"

namespace fs = std::filesystem;

namespace {

class SettingsDataTest : public testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        oldDocuments = Files::documentsDir();
        dir = fs::temp_directory_path() / ("zent_settings_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Files::setDocumentsDir(dir);
        file = dir / SettingsData::kFileName;
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
    }
    void TearDown() override {
        SettingsData::resetInstance();
        ZentDJ::resetInstance();
        Files::setDocumentsDir(oldDocuments);
        fs::remove_all(dir);
    }

    // Names in the folder that start with `prefix`.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
        return out;
    }
    void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // An archive whose root object has the given class and fields.
    template <class Fill>
    static std::vector<uint8_t> archive(const char* className, Fill fill) {
        ArchiveRef root = ArchiveObject::object(className);
        KeyedEncoder coder(root);
        fill(coder);
        return KeyedArchive::archivedDataWithRootObject(root);
    }
    static SettingsData with(int sound, int effects, int ambient, bool mode) {
        SettingsData s;
        s.setSoundVolN(sound);
        s.setEffectsVolN(effects);
        s.setAmbientVolN(ambient);
        s.setAmbientMode(mode);
        return s;
    }

    fs::path oldDocuments, dir, file;
};

TEST_F(SettingsDataTest, WithoutAFileTheDefaultsHoldAndNothingIsWritten) {
    SettingsData* s = SettingsData::instance();
    EXPECT_EQ(s->soundVol(), 75);
    EXPECT_FLOAT_EQ(s->soundVolume(), 0.75f);
    EXPECT_FLOAT_EQ(s->effectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(s->ambientVolume(), 1.0f);
    EXPECT_FALSE(s->ambientMode());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(SettingsData::settingsFile(), file);

    EXPECT_EQ(SettingsData::currentVol(0), 75);
    EXPECT_EQ(SettingsData::currentVol(1), 100);
    EXPECT_EQ(SettingsData::currentVol(2), 100);
    EXPECT_EQ(SettingsData::currentVol(3), -1);
    EXPECT_EQ(SettingsData::currentVol(-1), -1);
}

TEST_F(SettingsDataTest, SavedSettingsReadBackAfterARestart) {
    SettingsData* s = SettingsData::instance();
    SettingsData::setNewVolume(40, 0);
    SettingsData::setNewVolume(15, 1);
    SettingsData::setNewVolume(0, 2);
    s->setAmbientMode(true);
    ASSERT_TRUE(s->save());
    const SettingsData saved = *s;

    SettingsData::resetInstance();
    EXPECT_EQ(*SettingsData::instance(), saved);
    EXPECT_EQ(SettingsData::instance()->soundVol(), 40);
    EXPECT_TRUE(SettingsData::instance()->ambientMode());

    // The file is the class with its four keys, in the order written.
    auto bytes = Files::readBytes(file);
    ASSERT_TRUE(bytes);
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(bytes->data(), bytes->size());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), "SettingsData");
    std::vector<std::string> keys;
    for (const auto& f : root->fields()) keys.push_back(f.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"soundVolume", "effectsVolume", "ambientVolume", "ambientMode"}));

    // A second save keeps the first as the backup.
    s = SettingsData::instance();
    s->setAmbientMode(false);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(SettingsData::loadFrom(fs::path(file) += ".bak"), saved);
}

TEST_F(SettingsDataTest, OutOfRangeAndMissingKeysReadAsClampedOrDefault) {
    testing::internal::CaptureStderr();
    writeBytes(file, archive("SettingsData", [](KeyedEncoder& c) {
                   c.encodeInt("soundVolume", 150);
                   c.encodeInt("effectsVolume", -5);
                   c.encodeInt("ambientVolume", int64_t(1) << 40);
                   c.encodeBool("ambientMode", true);
               }));
    EXPECT_EQ(SettingsData::loadFrom(file), with(100, 0, 100, true));

    writeBytes(file, archive("SettingsData", [](KeyedEncoder& c) {
                   c.encodeInt("effectsVolume", 20);
                   c.encodeDouble("ambientVolume", 30.0);  // a whole real counts as the integer
               }));
    EXPECT_EQ(SettingsData::loadFrom(file), with(75, 20, 30, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(filesStartingWith("settings.data.damaged-").empty());  // a file that reads cleanly stays
}

// A volume that fits no integer the reader takes (above INT64_MAX, whose bits would read as -1) is
// of the wrong type: the file is set aside and the backup used, in one line.
TEST_F(SettingsDataTest, AVolumeAboveTheIntegerRangeIsOfTheWrongType) {
    writeBytes(fs::path(file) += ".bak", with(10, 20, 30, true).archiveData());
    writeBytes(file, archive("SettingsData", [](KeyedEncoder& c) {
                   c.encodeObject("soundVolume", ArchiveObject::value(PlistValue(uint64_t(UINT64_MAX))));
                   c.encodeInt("effectsVolume", 20);
               }));
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingsData::loadFrom(file), with(10, 20, 30, true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("holds a value of the wrong type under soundVolume"), std::string::npos) << log;
    EXPECT_NE(log.find("using the backup settings.data.bak"), std::string::npos) << log;
    EXPECT_EQ(filesStartingWith("settings.data.damaged-").size(), 1u);
}

// A file past the size limit is refused by its size before it is read (a sparse one, of zero
// bytes), and the backup is used; the largest settings the game writes are far under the limit.
TEST_F(SettingsDataTest, AFilePastTheSizeLimitIsRefusedByItsSize) {
    EXPECT_LT(with(100, 100, 100, true).archiveData().size(), SettingsData::kMaxFileBytes / 16);
    writeBytes(fs::path(file) += ".bak", with(10, 20, 30, true).archiveData());
    writeBytes(file, {'<'});
    fs::resize_file(file, SettingsData::kMaxFileBytes + 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingsData::loadFrom(file), with(10, 20, 30, true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("(it has 65537 bytes, more than the 64 KB a file may have)"), std::string::npos) << log;
}

// Files that do not read cleanly: the backup is used when it reads cleanly, then what could be
// read of the file, then the defaults; each such file is kept aside, and the load says so in one
// line.
TEST_F(SettingsDataTest, ADamagedFileFallsBackToTheBackupThenToTheDefaults) {
    const SettingsData backup = with(10, 20, 30, true);
    const std::vector<uint8_t> good = backup.archiveData();
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        SettingsData withoutBackup;  // what is read when there is no backup
        const char* says;
    };
    const std::vector<Damage> damages = {
        {"empty", {}, SettingsData(), "damaged"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), SettingsData(),
         "damaged"},
        {"not an archive", {'h', 'e', 'l', 'l', 'o'}, SettingsData(), "damaged"},
        {"another class", archive("SavedStats", [](KeyedEncoder& c) { c.encodeInt("soundVolume", 5); }),
         SettingsData(), "damaged"},
        {"a plain root", KeyedArchive::archivedDataWithRootObject(ArchiveObject::number(int64_t(40))), SettingsData(),
         "damaged"},
        {"values of the wrong type", archive("SettingsData", [](KeyedEncoder& c) {
             c.encodeString("soundVolume", "40");  // a text where a number belongs
             c.encodeBool("effectsVolume", true);  // a boolean where a number belongs
             c.encodeInt("ambientVolume", 60);
             c.encodeInt("ambientMode", 1);  // a number where a boolean belongs
         }),
         with(75, 100, 60, false), "wrong type under soundVolume, effectsVolume, ambientMode"},
    };
    for (const Damage& d : damages) {
        for (bool withBackup : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (withBackup ? " with backup" : " without backup"));
            fs::remove_all(dir);
            fs::create_directories(dir);
            writeBytes(file, d.bytes);
            if (withBackup) writeBytes(fs::path(file) += ".bak", good);
            testing::internal::CaptureStderr();
            SettingsData::resetInstance();
            const SettingsData loaded = *SettingsData::instance();
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(loaded, withBackup ? backup : d.withoutBackup);
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(d.says), std::string::npos) << log;
            EXPECT_NE(log.find(withBackup ? "using the backup" : "there is no backup"), std::string::npos) << log;
            // The damaged file is kept aside, never written over by the next save, and the backup
            // is not rotated out for it; a backup that was used is back in the file's place.
            if (withBackup) {
                EXPECT_EQ(Files::readBytes(file), good);
            } else {
                EXPECT_FALSE(fs::exists(file));
            }
            const std::vector<std::string> aside = filesStartingWith("settings.data.damaged-");
            ASSERT_EQ(aside.size(), 1u);
            if (withBackup) {
                EXPECT_EQ(Files::readBytes(fs::path(file) += ".bak"), good);
            }
            ASSERT_TRUE(SettingsData::instance()->save());
            EXPECT_EQ(Files::readBytes(dir / aside[0]), d.bytes);
            EXPECT_EQ(SettingsData::loadFrom(file), loaded);
        }
    }

    // A file missing with a damaged backup, and a damaged file with a wrongly typed backup: one
    // line each, and what could be read is used.
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeBytes(fs::path(file) += ".bak", damages.back().bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SettingsData::loadFrom(file), damages.back().withoutBackup);
    writeBytes(file, damages.front().bytes);
    writeBytes(fs::path(file) += ".bak", damages.back().bytes);
    EXPECT_EQ(SettingsData::loadFrom(file), damages.back().withoutBackup);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(filesStartingWith("settings.data.damaged-").size(), 1u);
    EXPECT_EQ(filesStartingWith("settings.data.bak.damaged-").size(), 2u);
}

// A clean backup used in place of a missing or damaged file goes back in place byte for byte, as
// with the other saves: the file the next start reads is the backup as it was saved (here with a
// key the settings do not know, which a new save would not write), and the load says so in one
// line. The next start reads the file without a word.
TEST_F(SettingsDataTest, ABackupUsedForAMissingOrDamagedFileGoesBackInPlaceByteForByte) {
    const std::vector<uint8_t> backup = archive("SettingsData", [](KeyedEncoder& c) {
        c.encodeInt("soundVolume", 10);
        c.encodeInt("effectsVolume", 20);
        c.encodeInt("ambientVolume", 30);
        c.encodeBool("ambientMode", true);
        c.encodeString("fromAnotherVersion", "kept");
    });
    ASSERT_NE(backup, with(10, 20, 30, true).archiveData());
    const struct {
        const char* name;
        std::optional<std::vector<uint8_t>> file;  // none: missing
        const char* says;
    } cases[] = {
        {"missing", std::nullopt, "settings.data is missing; using the backup settings.data.bak"},
        {"damaged", std::vector<uint8_t>{'b', 'a', 'd'}, " and is kept as settings.data.damaged-"},
        {"too large", std::vector<uint8_t>(SettingsData::kMaxFileBytes + 1, '<'), "more than the 64 KB a file may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        writeBytes(fs::path(file) += ".bak", backup);
        if (c.file) writeBytes(file, *c.file);
        testing::internal::CaptureStderr();
        SettingsData::resetInstance();
        EXPECT_EQ(*SettingsData::instance(), with(10, 20, 30, true));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_NE(log.find("; using the backup settings.data.bak\n"), std::string::npos) << log;
        EXPECT_EQ(Files::readBytes(file), backup);
        EXPECT_EQ(Files::readBytes(fs::path(file) += ".bak"), backup);
        EXPECT_EQ(filesStartingWith("settings.data.damaged-").size(), c.file ? 1u : 0u);
        if (c.file) {
            EXPECT_EQ(Files::readBytes(dir / filesStartingWith("settings.data.damaged-")[0]), c.file);
        }

        testing::internal::CaptureStderr();
        SettingsData::resetInstance();
        EXPECT_EQ(*SettingsData::instance(), with(10, 20, 30, true));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A damaged file that cannot be moved aside stays where it is: the backup is used in memory but not
// put back over it.
TEST_F(SettingsDataTest, ABackupIsNotPutBackOverAFileThatStayedWhereItIs) {
    const std::vector<uint8_t> backup = with(10, 20, 30, true).archiveData();
    writeBytes(fs::path(file) += ".bak", backup);
    writeBytes(file, {'b', 'a', 'd'});
    constexpr int64_t kStamp = 1000000000;
    for (int n = 0; n < 1000; ++n)
        writeBytes(fs::path(file) += ".damaged-" + std::to_string(kStamp) + (n ? "-" + std::to_string(n) : ""),
                   {'o', 'l', 'd'});
    Files::setDamagedStampForTesting(kStamp);
    testing::internal::CaptureStderr();
    EXPECT_EQ(*SettingsData::instance(), with(10, 20, 30, true));
    const std::string log = testing::internal::GetCapturedStderr();
    Files::setDamagedStampForTesting(0);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("could not be moved aside and is kept where it is and not saved over; using the backup "
                       "settings.data.bak\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Files::readBytes(file), (std::vector<uint8_t>{'b', 'a', 'd'}));
    EXPECT_EQ(Files::readBytes(fs::path(file) += ".bak"), backup);
}

TEST_F(SettingsDataTest, ADamagedFileThatCannotBeMovedAsideIsNeverSavedOver) {
    writeBytes(file, {'b', 'a', 'd'});
    // The set-aside names carry a fixed time, so every one of them is taken however long this runs.
    constexpr int64_t kStamp = 1000000000;
    const fs::path lastName = fs::path(file) += ".damaged-" + std::to_string(kStamp) + "-999";
    for (int n = 0; n < 1000; ++n)
        writeBytes(fs::path(file) += ".damaged-" + std::to_string(kStamp) + (n ? "-" + std::to_string(n) : ""),
                   {'o', 'l', 'd'});
    Files::setDamagedStampForTesting(kStamp);
    testing::internal::CaptureStderr();
    SettingsData* s = SettingsData::instance();
    EXPECT_EQ(*s, SettingsData());
    s->setSoundVolume(10);
    EXPECT_FALSE(s->save());
    const std::string log = testing::internal::GetCapturedStderr();
    Files::setDamagedStampForTesting(0);
    EXPECT_NE(log.find("could not be moved aside and is kept where it is and not saved over"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "saving says nothing more: " << log;
    EXPECT_EQ(Files::readBytes(file), (std::vector<uint8_t>{'b', 'a', 'd'}));
    EXPECT_EQ(Files::readBytes(lastName), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A settings file the user may not open is not damaged: it stays where it is, is never saved over,
// its backup is read in its place when there is one, and one line says so.
TEST_F(SettingsDataTest, AFileTheUserMayNotOpenIsKeptInPlaceAndNotSavedOver) {
    const std::vector<uint8_t> saved = with(10, 20, 30, true).archiveData();
    const SettingsData backup = with(40, 50, 60, false);
    for (bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        writeBytes(file, saved);
        if (withBackup) writeBytes(fs::path(file) += ".bak", backup.archiveData());
        Files::setOpenFailureForTesting(file, EACCES);
        testing::internal::CaptureStderr();
        SettingsData::resetInstance();
        SettingsData* s = SettingsData::instance();
        EXPECT_EQ(*s, withBackup ? backup : SettingsData());
        s->setEffectsVolume(5);
        EXPECT_FALSE(s->save());
        const std::string log = testing::internal::GetCapturedStderr();
        Files::setOpenFailureForTesting(file, 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("settings.data cannot be read (it may not be opened: Permission denied); it is kept where it "
                           "is and not saved over"),
                  std::string::npos)
            << log;
        EXPECT_EQ(Files::readBytes(file), saved);
        EXPECT_TRUE(filesStartingWith("settings.data.damaged-").empty());
        SettingsData::resetInstance();
        EXPECT_EQ(*SettingsData::instance(), with(10, 20, 30, true));
        EXPECT_TRUE(SettingsData::instance()->save());
    }
}

TEST_F(SettingsDataTest, AFailedSaveIsReportedAndKeepsTheSettingsInMemory) {
    SettingsData* s = SettingsData::instance();
    s->setEffectsVolume(30);
    // The file's name is taken by a folder: the write cannot happen, and leaves no temporary file.
    fs::create_directories(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s->save());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The line names the cause and says the settings stay in memory.
    EXPECT_NE(log.find("could not be saved to " + file.string() + " (cannot replace " + file.string() + ": " +
                       std::strerror(EISDIR) + "); they are kept in memory"),
              std::string::npos)
        << log;
    EXPECT_EQ(s->effectsVol(), 30);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(SettingsDataTest, VolumesReachTheMusicManagerAndTheSoundSourcesAtOnce) {
    AudioEngine::startSilent();
    SettingsData* s = SettingsData::instance();
    ZentDJ* dj = ZentDJ::instance();
    EXPECT_FLOAT_EQ(dj->currentMusicVolMultiplier(), 0.75f);  // the manager starts from the setting

    s->setSoundVolume(40);
    EXPECT_FLOAT_EQ(dj->currentMusicVolMultiplier(), 0.4f);
    EXPECT_FLOAT_EQ(dj->currentSoundVol(), 0.4f * ZentDJ::kNormalModeFactor);
    EXPECT_FLOAT_EQ(AudioEngine::instance()->music().volume(), dj->appliedVolume());
    EXPECT_FLOAT_EQ(ZetSoundSource::masterMusicVol(), 0.4f);

    s->setSoundVolume(140);
    EXPECT_EQ(s->soundVol(), 100);
    EXPECT_FLOAT_EQ(dj->currentMusicVolMultiplier(), 1.0f);

    // The effects and ambient volumes are read by the sound sources; the music is left alone.
    SettingsData::setNewVolume(40, 1);
    SettingsData::setNewVolume(-3, 2);
    EXPECT_FLOAT_EQ(ZetSoundSource::masterEffectVol(), 0.4f);
    EXPECT_FLOAT_EQ(ZetSoundSource::masterAmbientVol(), 0.0f);
    EXPECT_FLOAT_EQ(dj->currentMusicVolMultiplier(), 1.0f);

    SettingsData::setNewVolume(10, 5);  // no such target
    EXPECT_EQ(s->soundVol(), 100);
    EXPECT_EQ(s->effectsVol(), 40);
    EXPECT_EQ(s->ambientVol(), 0);

    s->setAmbientMode(true);
    EXPECT_TRUE(ZentDJ::ambientMode());
    EXPECT_FLOAT_EQ(dj->masterMultiplier(), 1.0f);
    AudioEngine::shutdown();
}

}  // namespace
