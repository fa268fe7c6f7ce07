#pragma once
// The description of one sound group of the settings file: its files with their gains and pitches,
// and its timing, selection, cut-off, fade, cooldown and volume-class settings. Built once from one
// line of "sound_settings.txt" and never changed; playing groups (EffectGroup) copy what they need.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ref.h"

class SoundGroup : public Ref {
public:
    enum CutOff { kCut = 0, kContinue = 1, kFadeOut = 2, kNever = 3 };
    enum Select { kLoop = 0, kRandom = 1, kTotalRandom = 2 };

    // settings: the KEY=VALUE words of the line, or none; effects: its file list, or none.
    // Every file is preloaded with the audio engine when `preload` is set. Problems found on the
    // way (an effects item that names no file) are appended to `problems` when given.
    SoundGroup(const std::optional<std::string>& settings, const std::optional<std::string>& effects,
               const std::string& name, bool preload = true, std::vector<std::string>* problems = nullptr);

    // The default settings, as texts.
    static std::map<std::string, std::string> defaultSettings();
    // "(A,B)" gives {"A", "B"} (pieces kept as written); anything else the empty set.
    static std::set<std::string> parseSet(std::string_view text);
    // The parts of one effects item "file*gain/pitch".
    static std::string effectNameOfData(std::string_view item);
    static float gainOfData(std::string_view item);
    static float pitchPartOfData(std::string_view item);
    static float panPartOfData(std::string_view item) { (void)item; return 0; }
    // The KEY=VALUE pairs of a settings text; keys without a value are dropped.
    static std::map<std::string, std::string> parseSettings(std::string_view text);
    // A leading decimal number; 0 when the text does not begin with one.
    static float leadingNumber(std::string_view text);

    const std::string& name() const { return name_; }
    std::vector<std::string> soundEffects;
    std::map<std::string, float> gainsByEffect;
    std::map<std::string, float> pitchByEffect;
    std::map<std::string, float> panByEffect;
    float meanDelay = 0;
    float variance = 0;
    float initialDelay = 0;
    int nSounds = 1;
    int nMaxSounds = 10;
    int cutOffType = kCut;
    int selectType = kLoop;
    float gainVariance = 0;
    float pitchVariance = 0;
    float panVariance = 0;
    bool continuous = false;
    int nFadeOutTicks = 5;
    int nFadeInTicks = 1;
    bool fadeIn = false;
    std::set<std::string> tags;
    std::set<std::string> tagsToCut;
    std::string cooldownGroup;
    float cooldownTime = 0;
    bool logEvents = false;
    bool ambient = false;
    bool music = false;

private:
    std::string name_;
};
