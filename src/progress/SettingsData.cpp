#include "progress/SettingsData.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/ranges.h>

#include "audio/ZentDJ.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSoundKey = "soundVolume";
constexpr const char* kEffectsKey = "effectsVolume";
constexpr const char* kAmbientKey = "ambientVolume";
constexpr const char* kModeKey = "ambientMode";

std::unique_ptr<SettingsData>& slot() {
    static std::unique_ptr<SettingsData> settings;
    return settings;
}

// An integer under the key; none when it is missing or of another type (the decoder logs that),
// with what was found in *status.
std::optional<int64_t> optionalInt(const KeyedDecoder& coder, const char* key, DecodeStatus* status) {
    // An integer above INT64_MAX fits no volume: it is of the wrong type, not the largest one.
    if (ArchiveRef v = coder.decodeObjectForKey(key); v && v->isValue() && v->value().isLargeUnsigned()) {
        *status = DecodeStatus::TypeMismatch;
        return std::nullopt;
    }
    *status = DecodeStatus::Ok;
    const int64_t v = coder.decodeInt64ForKey(key, status);
    if (*status != DecodeStatus::Ok) return std::nullopt;
    return v;
}

// Runs f with logging off: the archive reader and the decoder log every fault in their own words,
// and loading reports what happened to the file in one line of its own.
template <class F>
auto quietly(F&& f) {
    struct Restore {
        zlog::Level level = zlog::level();
        ~Restore() { zlog::setLevel(level); }
    } restore;
    zlog::setLevel(zlog::Level::Silent);
    return f();
}

// One settings file read: missing, unreadable (no settings), read with values of the wrong type
// (settings and wrongKeys), or read cleanly.
struct Attempt {
    // The file's bytes, or why it was not read (missing, not to be opened by the user, too large);
    // with no settings, why the bytes hold none.
    Files::LimitedRead file;
    std::optional<SettingsData> settings;
    std::vector<std::string> wrongKeys;

    bool clean() const { return settings && wrongKeys.empty(); }
};

Attempt readFile(const fs::path& file) {
    Attempt r;
    // The size is judged before the file is read: a larger file is refused like a damaged one.
    r.file = Files::readWithinLimit(file, SettingsData::kMaxFileBytes);
    if (!r.file.read()) return r;
    std::string why;
    r.settings = SettingsData::fromArchiveData(r.file.bytes.data(), r.file.bytes.size(), &why, &r.wrongKeys);
    if (!r.settings) r.file.refuse(std::move(why));
    return r;
}

// Unreadable files that could not be moved aside: never written over.
std::set<fs::path>& keptFiles() {
    static std::set<fs::path> files;
    return files;
}

// Sets a file that did not read cleanly aside and says what was wrong with it and where it is.
std::string setAsideAndSay(const fs::path& file, const Attempt& r, bool isBackup) {
    const std::string name = isBackup ? "the backup " + file.filename().string() : file.string();
    const std::string problem =
        r.settings ? fmt::format("holds {} of the wrong type under {}", r.wrongKeys.size() == 1 ? "a value" : "values",
                                 fmt::join(r.wrongKeys, ", "))
        : r.file.mayNotOpen() ? fmt::format("cannot be read ({})", r.file.why)
                              : fmt::format("is damaged ({})", r.file.why);
    // A file the user may not read is not damaged, and stays where it is.
    fs::path moved;
    std::string said = name + " " + problem +
                       Files::setAsideAndSay(file, r.file.mayNotOpen(),
                                             isBackup ? "left where it is" : "kept where it is and not saved over", &moved);
    if (moved.empty() && !isBackup) keptFiles().insert(file);
    return said;
}

}  // namespace

SettingsData* SettingsData::instance() {
    if (!slot()) slot() = std::make_unique<SettingsData>(loadFrom(settingsFile()));
    return slot().get();
}

void SettingsData::resetInstance() { slot().reset(); }

fs::path SettingsData::settingsFile() { return Files::documentsPath(kFileName); }

int SettingsData::clampVolume(int64_t percent) { return int(std::clamp<int64_t>(percent, 0, 100)); }

void SettingsData::setSoundVolume(int percent) {
    soundVol_ = clampVolume(percent);
    ZentDJ::instance()->setMusicVolume(soundVolume());
}

void SettingsData::setEffectsVolume(int percent) { effectsVol_ = clampVolume(percent); }
void SettingsData::setAmbienVolume(int percent) { ambientVol_ = clampVolume(percent); }

void SettingsData::setSoundVolN(std::optional<int64_t> percent) {
    soundVol_ = percent ? clampVolume(*percent) : kDefaultSoundVol;
}
void SettingsData::setEffectsVolN(std::optional<int64_t> percent) {
    effectsVol_ = percent ? clampVolume(*percent) : kDefaultEffectsVol;
}
void SettingsData::setAmbientVolN(std::optional<int64_t> percent) {
    ambientVol_ = percent ? clampVolume(*percent) : kDefaultAmbientVol;
}

int SettingsData::currentVol(int index) {
    SettingsData* s = instance();
    switch (index) {
    case 0: return s->soundVol();
    case 1: return s->effectsVol();
    case 2: return s->ambientVol();
    default: return -1;
    }
}

void SettingsData::setNewVolume(int value, int target) {
    SettingsData* s = instance();
    switch (target) {
    case 0: s->setSoundVolume(value); break;
    case 1: s->setEffectsVolume(value); break;
    case 2: s->setAmbienVolume(value); break;
    default: break;
    }
}

void SettingsData::encodeWithCoder(KeyedEncoder& coder) const {
    coder.encodeInt32(kSoundKey, soundVol_);
    coder.encodeInt32(kEffectsKey, effectsVol_);
    coder.encodeInt32(kAmbientKey, ambientVol_);
    coder.encodeBool(kModeKey, ambientMode_);
}

SettingsData SettingsData::initWithCoder(const KeyedDecoder& coder, std::vector<std::string>* wrongKeys) {
    SettingsData s;
    auto note = [&](const char* key, DecodeStatus status) {
        if (status == DecodeStatus::TypeMismatch && wrongKeys) wrongKeys->push_back(key);
    };
    DecodeStatus status = DecodeStatus::Ok;
    s.setSoundVolN(optionalInt(coder, kSoundKey, &status));
    note(kSoundKey, status);
    s.setEffectsVolN(optionalInt(coder, kEffectsKey, &status));
    note(kEffectsKey, status);
    s.setAmbientVolN(optionalInt(coder, kAmbientKey, &status));
    note(kAmbientKey, status);
    status = DecodeStatus::Ok;
    const bool mode = coder.decodeBoolForKey(kModeKey, &status);
    note(kModeKey, status);
    s.setAmbientMode(status == DecodeStatus::Ok && mode);
    return s;
}

std::optional<SettingsData> SettingsData::fromArchiveData(const uint8_t* data, size_t size, std::string* why,
                                                          std::vector<std::string>* wrongKeys) {
    std::string error;
    ArchiveRef root = KeyedArchive::unarchiveObjectWithData(data, size, &error);
    if (!root) {
        if (why) *why = error.empty() ? "no root object" : error;
        return std::nullopt;
    }
    if (!root->isObject() || root->className() != kClassName) {
        if (why) *why = "the root object is not of the class SettingsData";
        return std::nullopt;
    }
    return initWithCoder(KeyedDecoder(root), wrongKeys);
}

std::vector<uint8_t> SettingsData::archiveData() const {
    return KeyedArchive::archivedDataWithRootObject(ArchiveObject::encode(*this));
}

SettingsData SettingsData::loadFrom(const fs::path& file) {
    fs::path backupFile = file;
    backupFile += ".bak";
    keptFiles().erase(file);
    Attempt main = quietly([&] { return readFile(file); });
    if (main.clean()) return *main.settings;
    Attempt backup = quietly([&] { return readFile(backupFile); });
    if (main.file.missing() && backup.file.missing()) return SettingsData();

    // A clean file before a clean backup, then what could be read of the file and then of the
    // backup, then the defaults; every file that did not read cleanly is set aside.
    const Attempt* used = backup.clean() ? &backup : main.settings ? &main : backup.settings ? &backup : nullptr;
    const std::string what = main.file.missing() ? file.string() + " is missing" : setAsideAndSay(file, main, false);
    std::string outcome;
    if (used == &backup && backup.clean()) {
        outcome = "using the backup " + backupFile.filename().string();
        // The backup's own bytes go back in place (a file that stayed where it is is never written
        // over), so the next start finds the file as it was saved.
        if (!keptFiles().count(file)) outcome += Files::putBackInPlace(file, backup.file.bytes);
    } else {
        outcome = backup.file.missing() ? std::string("there is no backup") : setAsideAndSay(backupFile, backup, true);
        if (!used) outcome += "; using the default sound settings";
        else if (used == &main) outcome += "; the rest of the file is used";
        else outcome += "; the rest of the backup is used";
    }
    zlog::error("settings: {}; {}", what, outcome);
    return used ? *used->settings : SettingsData();
}

bool SettingsData::save() const {
    // A file kept where it is was named when it was read, with what that means for saving.
    if (keptFiles().count(settingsFile())) return false;
    const std::vector<uint8_t> bytes = archiveData();
    std::string why;
    if (bytes.empty()) why = "they could not be encoded";
    else if (bytes.size() > kMaxFileBytes)
        why = fmt::format("they take {} bytes, more than the {} the file may have", bytes.size(),
                          Files::limitText(kMaxFileBytes));
    if (!why.empty() || !Files::writeAtomically(settingsFile(), bytes.data(), bytes.size(), &why)) {
        zlog::error("settings: the sound settings could not be saved to {} ({}); they are kept in memory",
                    settingsFile().string(), why);
        return false;
    }
    return true;
}
