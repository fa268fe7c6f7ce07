#include "progress/SettingsData.h"

#include <algorithm>
#include <set>
#include <system_error>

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

// An integer under the key; none when it is missing or of another type (the decoder logs that).
std::optional<int64_t> optionalInt(const KeyedDecoder& coder, const char* key) {
    DecodeStatus status = DecodeStatus::Ok;
    const int64_t v = coder.decodeInt64ForKey(key, &status);
    if (status != DecodeStatus::Ok) return std::nullopt;
    return v;
}

enum class Read { Loaded, Missing, Damaged };

Read readFile(const fs::path& file, SettingsData& out, std::string& why) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return Read::Missing;
    auto bytes = Files::readBytes(file);
    if (!bytes) {
        why = "cannot be read";
        return Read::Damaged;
    }
    auto settings = SettingsData::fromArchiveData(bytes->data(), bytes->size(), &why);
    if (!settings) return Read::Damaged;
    out = *settings;
    return Read::Loaded;
}

// Unreadable files that could not be moved aside: never written over.
std::set<fs::path>& keptFiles() {
    static std::set<fs::path> files;
    return files;
}

// Moves an unreadable file out of the way so that a later save does not destroy it.
void setAside(const fs::path& file) {
    std::error_code ec;
    fs::path aside = file;
    aside += ".corrupt";
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = file;
        aside += ".corrupt-" + std::to_string(n);
    }
    // Every name for it is taken: renaming would destroy an earlier damaged file.
    if (fs::exists(aside, ec)) ec = std::make_error_code(std::errc::file_exists);
    else fs::rename(file, aside, ec);
    if (ec) {
        zlog::error("settings: {} could not be moved aside ({}); it is kept and not saved over", file.string(),
                    ec.message());
        keptFiles().insert(file);
    } else {
        zlog::warn("settings: the unreadable file was moved to {}", aside.string());
    }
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

SettingsData SettingsData::initWithCoder(const KeyedDecoder& coder) {
    SettingsData s;
    s.setSoundVolN(optionalInt(coder, kSoundKey));
    s.setEffectsVolN(optionalInt(coder, kEffectsKey));
    s.setAmbientVolN(optionalInt(coder, kAmbientKey));
    DecodeStatus status = DecodeStatus::Ok;
    const bool mode = coder.decodeBoolForKey(kModeKey, &status);
    s.setAmbientMode(status == DecodeStatus::Ok && mode);
    return s;
}

std::optional<SettingsData> SettingsData::fromArchiveData(const uint8_t* data, size_t size, std::string* why) {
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
    return initWithCoder(KeyedDecoder(root));
}

std::vector<uint8_t> SettingsData::archiveData() const {
    return KeyedArchive::archivedDataWithRootObject(ArchiveObject::encode(*this));
}

SettingsData SettingsData::loadFrom(const fs::path& file) {
    SettingsData settings;
    std::string why;
    const Read main = readFile(file, settings, why);
    if (main == Read::Loaded) return settings;

    fs::path backup = file;
    backup += ".bak";
    if (main == Read::Damaged) {
        zlog::error("settings: {} is damaged ({})", file.string(), why);
        setAside(file);
    }
    std::string backupWhy;
    const Read fallback = readFile(backup, settings, backupWhy);
    if (fallback == Read::Loaded) {
        zlog::warn("settings: read from the backup {}", backup.string());
        return settings;
    }
    if (fallback == Read::Damaged) zlog::error("settings: the backup {} is damaged too ({})", backup.string(), backupWhy);
    if (main == Read::Damaged || fallback == Read::Damaged) zlog::warn("settings: using the default sound settings");
    return SettingsData();
}

bool SettingsData::save() const {
    if (keptFiles().count(settingsFile())) {
        zlog::error("settings: not saved, the unreadable {} is kept as it is", settingsFile().string());
        return false;
    }
    const std::vector<uint8_t> bytes = archiveData();
    if (bytes.empty() || !Files::writeAtomically(settingsFile(), bytes.data(), bytes.size())) {
        zlog::error("settings: the sound settings could not be saved to {}", settingsFile().string());
        return false;
    }
    return true;
}
