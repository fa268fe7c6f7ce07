/*
 * Parses a sound group's two data texts. The settings text is tokenised into key/value pairs laid
 * over defaultSettings, and the text, number, integer and flag helpers read each value into the
 * group's fields. The effects text is a comma list of items of the form name*gain/pitch, split
 * into the effect list and per-effect gain, pitch and pan maps. All numbers go through
 * leadingNumber, so a malformed number reads as 0, and a bad effect item is reported to the
 * optional problems list and skipped.
 */
#include "audio/SoundGroup.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "framework/audio/AudioEngine.h"

namespace {

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> splitAt(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        // Each separator ends a piece, so "a,,b" gives three pieces and a trailing separator gives
        // an empty last one.
        size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

}  // namespace

float SoundGroup::leadingNumber(std::string_view text) {
    text = trimmed(text);
    // Only a plain decimal: an optional sign, digits and one point (no "inf", "nan" or hex).
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Text with no digit, such as "-" or ".", reads as 0. Otherwise only the leading run counts,
    // so "1.2.3x" reads 1.2.
    if (digits == 0) return 0;
    std::string number(text.substr(0, i));
    float v = std::strtof(number.c_str(), nullptr);
    // An overflowing number makes strtof return infinity, which becomes 0 here.
    return std::isfinite(v) ? v : 0;
}

std::map<std::string, std::string> SoundGroup::defaultSettings() {
    return {{"MEAN_DELAY", "0"},     {"DELAY_VARIANCE", "0"}, {"INITIAL_DELAY", "0"}, {"N_SOUNDS", "1"},
            {"CUTOFF", "CUT"},       {"SELECT", "LOOP"},      {"GAIN_VARIANCE", "0"}, {"PITCH_VARIANCE", "0"},
            {"MAX_SOUNDS", "10"},    {"CONTINUOUS", "NO"},    {"FADE_IN_TICKS", "1"}, {"FADE_OUT_TICKS", "5"},
            {"GROUPS_TO_CUT", "()"}, {"COOLDOWN", "0"},       {"MASTER_GAIN", "1"}};
}

std::set<std::string> SoundGroup::parseSet(std::string_view text) {
    std::set<std::string> out;
    // "()" and any text not wrapped in parentheses give an empty set; pieces are kept exactly as
    // split, blanks included.
    if (text.size() <= 2 || text.front() != '(' || text.back() != ')') return out;
    for (auto piece : splitAt(text.substr(1, text.size() - 2), ',')) out.emplace(piece);
    return out;
}

std::string SoundGroup::effectNameOfData(std::string_view item) {
    // The name is everything before the first "*", trimmed: "boom*0.8/1.2" names "boom", and an
    // item with no "*" is all name.
    return std::string(trimmed(item.substr(0, item.find('*'))));
}

float SoundGroup::gainOfData(std::string_view item) {
    size_t star = item.find('*');
    if (star == std::string_view::npos) return 1;
    std::string_view rest = item.substr(star + 1);
    // The gain is the text between "*" and "/": 0.8 for "boom*0.8/1.2", and 1 when there is no
    // "*".
    return leadingNumber(rest.substr(0, rest.find('/')));
}

float SoundGroup::pitchPartOfData(std::string_view item) {
    size_t star = item.find('*');
    if (star == std::string_view::npos) return 1;
    size_t slash = item.find('/', star);
    if (slash == std::string_view::npos) return 1;
    // The pitch needs both marks: "boom*0.8" keeps pitch 1, while "boom*0.8/1.2" gives 1.2.
    return leadingNumber(item.substr(slash + 1));
}

std::map<std::string, std::string> SoundGroup::parseSettings(std::string_view text) {
    // Words at blanks; "K=V" (in one word or spread over words) gives the tokens K, "=", V.
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(start, end - start);
        if (!word.empty()) {
            if (word.find('=') != std::string_view::npos) {
                auto parts = splitAt(word, '=');
                tokens.emplace_back(parts[0]);
                tokens.emplace_back("=");
                // Extra "=" parts are dropped: "A=B=C" gives A and B.
                tokens.emplace_back(parts.size() > 1 ? parts[1] : std::string_view{});
            } else {
                tokens.emplace_back(word);
            }
        }
        start = end + 1;
    }
    std::map<std::string, std::string> out;
    if (tokens.size() < 3) return out;
    enum { Key, Separator, Value } state = Key;
    std::string key;
    for (const auto& token : tokens) {
        // Empty tokens, such as the value of "A=", are skipped, so the next token fills the slot
        // they left.
        if (token.empty()) continue;
        switch (state) {
            case Key: key = token; state = Separator; break;
            case Separator: state = Value; break;  // dropped whatever it is
            case Value: out[key] = token; state = Key; break;
        }
    }
    return out;
}

SoundGroup::SoundGroup(const std::optional<std::string>& settingsText, const std::optional<std::string>& effectsText,
                       const std::string& name, bool preload, std::vector<std::string>* problems)
    : name_(name) {
    // Keys the text leaves out keep their defaults. Keys with no default, such as PAN_VARIANCE or
    // LOG, read as empty, which gives 0 or NO.
    auto settings = defaultSettings();
    if (settingsText) {
        for (auto& [k, v] : parseSettings(*settingsText)) settings[k] = v;
    }
    auto text = [&](const char* key) -> std::string {
        auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };
    auto number = [&](const char* key) { return leadingNumber(text(key)); };
    auto integer = [&](const char* key) {
        float v = number(key);
        // Values are clamped to plus or minus 1e9 before the cast, so a huge setting cannot
        // overflow int.
        if (v > 1e9f) return 1000000000;
        if (v < -1e9f) return -1000000000;
        return static_cast<int>(v);
    };
    auto flag = [&](const char* key) { return text(key) == "YES"; };

    meanDelay = number("MEAN_DELAY");
    variance = number("DELAY_VARIANCE");
    initialDelay = number("INITIAL_DELAY");
    nSounds = integer("N_SOUNDS");
    nMaxSounds = integer("MAX_SOUNDS");
    const std::string cut = text("CUTOFF");
    // An unknown CUTOFF word falls back to kCut, and an unknown SELECT word falls back to kLoop.
    cutOffType = cut == "CONTINUE" ? kContinue : cut == "FADE_OUT" ? kFadeOut : cut == "NEVER" ? kNever : kCut;
    const std::string select = text("SELECT");
    selectType = select == "RANDOM" ? kRandom : select == "TOTAL_RANDOM" ? kTotalRandom : kLoop;
    gainVariance = number("GAIN_VARIANCE");
    pitchVariance = number("PITCH_VARIANCE");
    panVariance = number("PAN_VARIANCE");
    continuous = flag("CONTINUOUS");
    nFadeOutTicks = integer("FADE_OUT_TICKS");
    nFadeInTicks = integer("FADE_IN_TICKS");
    // The default of 1 tick means no fade-in.
    fadeIn = nFadeInTicks > 1;
    tags = parseSet(text("GROUPS"));
    // A group always carries its own name as a tag, and also as its cooldown group unless
    // COOLDOWN_GROUP names another.
    tags.insert(name);
    tagsToCut = parseSet(text("GROUPS_TO_CUT"));
    cooldownGroup = text("COOLDOWN_GROUP");
    if (cooldownGroup.empty()) cooldownGroup = name;
    cooldownTime = number("COOLDOWN");
    logEvents = flag("LOG");
    ambient = flag("AMBIENT");
    music = flag("MUSIC");
    const float masterGain = number("MASTER_GAIN");

    if (!effectsText) return;
    for (auto raw : splitAt(*effectsText, ',')) {
        std::string_view item = trimmed(raw);
        if (item.find('*') != item.rfind('*')) {
            // "a*b*c" names no file that could be meant.
            if (problems) problems->push_back("effects item '" + std::string(item) + "' has more than one '*'");
            continue;
        }
        std::string file = effectNameOfData(item);
        soundEffects.push_back(file);
        // MASTER_GAIN scales each item's own gain: 0.5 with "boom*0.8" gives 0.4.
        gainsByEffect[file] = masterGain * gainOfData(item);
        pitchByEffect[file] = pitchPartOfData(item);
        // Items with the same name overwrite each other's gain, pitch and pan, while the list
        // keeps both entries.
        panByEffect[file] = 0;
    }
    if (preload) {
        AudioEngine* engine = AudioEngine::instance();
        for (const auto& file : soundEffects) {
            // Empty names, such as from an empty item, stay in the list but are not preloaded.
            if (!file.empty()) engine->preloadEffect(file);
        }
    }
}
