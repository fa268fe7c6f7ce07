#pragma once
// The player's sound settings: music, sound-effects and ambient-sound volumes in percent (0 to
// 100; defaults 75, 100 and 100) and the music/ambience switch (default off). One object for the
// program, loaded from "settings.data" in the documents folder on first use and written back by
// save() when the settings menu closes. The music manager and the sound sources read it; a new
// music volume reaches the music manager at once.
//
// "settings.data" is a keyed archive whose root object has the class "SettingsData" and the keys
// "soundVolume", "effectsVolume", "ambientVolume" (integers) and "ambientMode" (a boolean).
// Reading it is reading outside input: a missing or wrongly typed key reads as its default (an
// integer above INT64_MAX is of the wrong type) and numbers are clamped to 0..100. A file that
// does not read cleanly (not such an archive, or holding a value of the wrong type) is moved aside
// ("<name>.damaged-<time>"), never written over, and the backup the last save kept is used when it
// reads cleanly, its bytes copied back in place at once (as the other saves do) so that the next
// start finds the file as it was saved; otherwise what could be read is used, or the defaults. A
// file the user may not open, or one that cannot be moved aside, stays where it is and is never
// saved over (nor is a backup put back over it). Such a load is logged in one line. Saving
// replaces the file atomically and keeps the previous one as "settings.data.bak".
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyedArchive.h"

class SettingsData : public Archivable {
public:
    static constexpr const char* kFileName = "settings.data";
    static constexpr const char* kClassName = "SettingsData";
    static constexpr int kDefaultSoundVol = 75;
    static constexpr int kDefaultEffectsVol = 100;
    static constexpr int kDefaultAmbientVol = 100;
    // The largest settings file read or written. The game writes four values in a few hundred
    // bytes; a hand-edited XML file has room to spare, and a larger file is refused by its size
    // before a byte of it is read.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(64) << 10;

    // The settings, read from the settings file on first use (defaults when there is none). Not
    // saved at that point.
    static SettingsData* instance();
    // Forgets the settings in memory, so that the next instance() reads the file again (a new run;
    // tests).
    static void resetInstance();
    // The documents folder joined with "settings.data".
    static std::filesystem::path settingsFile();

    // The defaults.
    SettingsData() = default;

    // Writes the settings file. A failed write is logged in one line with its cause; the settings in
    // memory stay as they are, and so does the file written before.
    bool save() const;

    int soundVol() const { return soundVol_; }
    int effectsVol() const { return effectsVol_; }
    int ambientVol() const { return ambientVol_; }
    // The volumes as factors from 0 to 1.
    float soundVolume() const { return factor(soundVol_); }
    float effectsVolume() const { return factor(effectsVol_); }
    float ambientVolume() const { return factor(ambientVol_); }
    bool ambientMode() const { return ambientMode_; }

    // Clamp to 0..100. The music volume is also handed to the music manager at once; the others
    // are read by the sound sources when they compute their gain.
    void setSoundVolume(int percent);
    void setEffectsVolume(int percent);
    void setAmbienVolume(int percent);
    void setAmbientMode(bool on) { ambientMode_ = on; }
    // The loader's setters: none gives the default, a number is clamped to 0..100.
    void setSoundVolN(std::optional<int64_t> percent);
    void setEffectsVolN(std::optional<int64_t> percent);
    void setAmbientVolN(std::optional<int64_t> percent);

    // For the settings sliders: 0 the music, 1 the effects, 2 the ambient volume in percent; any
    // other index -1.
    static int currentVol(int index);
    // Sets volume `target` (0, 1 or 2) as the setters above; other targets change nothing.
    static void setNewVolume(int value, int target);

    // ---- coding ----
    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    // Reads the four keys, each defaulting when missing or of another type; the keys of another
    // type are added to *wrongKeys.
    static SettingsData initWithCoder(const KeyedDecoder& coder, std::vector<std::string>* wrongKeys = nullptr);
    // The settings in an archive's bytes; none (with `why`) when the bytes are not a settings
    // archive. Keys of another type read as their defaults and are named in *wrongKeys.
    static std::optional<SettingsData> fromArchiveData(const uint8_t* data, size_t size, std::string* why = nullptr,
                                                       std::vector<std::string>* wrongKeys = nullptr);
    std::vector<uint8_t> archiveData() const;

    // Reads the settings file, falling back to its backup and then to the defaults as described
    // above (moving a file that does not read cleanly aside, and putting a clean backup it used
    // back in its place).
    static SettingsData loadFrom(const std::filesystem::path& file);

    bool operator==(const SettingsData& o) const {
        return soundVol_ == o.soundVol_ && effectsVol_ == o.effectsVol_ && ambientVol_ == o.ambientVol_ &&
               ambientMode_ == o.ambientMode_;
    }

private:
    static float factor(int percent) { return float(double(percent) * 0.01); }
    static int clampVolume(int64_t percent);

    int soundVol_ = kDefaultSoundVol;
    int effectsVol_ = kDefaultEffectsVol;
    int ambientVol_ = kDefaultAmbientVol;
    bool ambientMode_ = false;
};
