/*
 * Parses settings text line by line into SoundGroup objects keyed by name, a map from shortcut
 * letter to group name, and a list of warnings. One process-wide slot holds the parsed settings.
 * initLevel fills it once from the bundle file, using empty text when the file is missing or
 * unreadable. instance reads the slot and setInstance replaces or clears it.
 */
#include "audio/SoundSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/CrossPlatformPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// Strips only spaces, tabs, CR and LF from both ends; other whitespace stays.
std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Returns a reference to the pointer itself, so callers dereference it to read or assign the one
// shared RefPtr.
RefPtr<SoundSettings>*& settingsSlot() {
    // Kept for the whole run, also past the end of main (nothing to release at exit).
    static RefPtr<SoundSettings>* slot = new RefPtr<SoundSettings>();
    return slot;
}

}  // namespace

SoundSettings::SoundSettings(std::string_view text, bool preload) {
    static const char* const kLetters[] = {"Z", "X", "C", "V"};
    size_t lineStart = 0;
    int lineNumber = 0;
    // The `<=` lets the text's end produce one last, possibly empty, line. Empty text gives a
    // single empty line, which is skipped.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // A CR LF pair counts as one line break for the numbering.
        if (lineEnd < text.size() && text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n')
            ++lineEnd;
        lineStart = lineEnd + 1;
        ++lineNumber;

        // Only "//" at the very start of the line marks a comment; an indented "//" line is parsed
        // as data.
        if (line.starts_with("//") || trim(line).empty()) continue;

        // Splits at every colon. "Z:GUN:A=1:x.wav" gives Z, GUN, A=1 and x.wav, and a trailing
        // colon leaves an empty last field.
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t colon = line.find(':', start);
            if (colon == std::string_view::npos) {
                fields.emplace_back(line.substr(start));
                break;
            }
            fields.emplace_back(line.substr(start, colon - start));
            start = colon + 1;
        }
        std::string letter = trim(fields[0]);
        std::transform(letter.begin(), letter.end(), letter.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // A first field that trims and upper-cases to one of the four letters is always taken as a
        // shortcut, so " z " counts as Z. A line "X:..." therefore never names a group X, and a
        // lone "Z" leaves no fields.
        const bool hasLetter = std::find(std::begin(kLetters), std::end(kLetters), letter) != std::end(kLetters);
        if (hasLetter) fields.erase(fields.begin());

        auto warn = [&](const std::string& why) {
            warnings_.push_back("sound settings line " + std::to_string(lineNumber) + ": " + why);
            zlog::warn("{}", warnings_.back());
        };
        // After the letter is removed, one field is a bare name, two are name and effects, and
        // three put settings between them.
        if (fields.empty() || fields.size() > 3) {
            warn(fields.empty() ? "a shortcut letter without a group" : "more than three ':' fields, line skipped");
            continue;
        }
        std::string name = trim(fields[0]);
        if (name.empty()) {
            warn("no group name, line skipped");
            continue;
        }
        std::optional<std::string> settings, effects;
        if (fields.size() == 2) effects = fields[1];
        if (fields.size() == 3) {
            settings = fields[1];
            effects = fields[2];
        }
        std::vector<std::string> problems;
        // A later line with the same name replaces the earlier group. Item problems come back
        // through the vector and are warned with this line's number.
        groupsByDataName_[name] = makeRef<SoundGroup>(settings, effects, name, preload, &problems);
        for (const auto& p : problems) warn(p + ", item skipped");
        // Stores the upper-cased letter; a later line with the same letter takes the shortcut
        // over.
        if (hasLetter) groupsByShortcut_[letter] = name;
    }
}

void SoundSettings::initLevel() {
    // Once the slot holds settings the file is not reread, until setInstance(nullptr) empties it.
    if (*settingsSlot()) return;
    std::string text;
    if (auto path = CrossPlatformPaths::crossplatformPathFor("sound_settings", "txt", "../config")) {
        if (auto data = Files::readText(*path)) {
            text = std::move(*data);
        } else {
            zlog::warn("sound settings: cannot read {}", *path);
        }
    } else {
        zlog::warn("sound settings: no sound_settings.txt in the bundle; the game plays no sound groups");
    }
    *settingsSlot() = makeRef<SoundSettings>(text);
}

SoundSettings* SoundSettings::instance() { return settingsSlot()->get(); }

void SoundSettings::setInstance(RefPtr<SoundSettings> settings) { *settingsSlot() = std::move(settings); }

SoundGroup* SoundSettings::groupForDataName(const std::string& name) const {
    auto it = groupsByDataName_.find(name);
    if (it == groupsByDataName_.end()) it = groupsByDataName_.find("DEFAULT");
    return it == groupsByDataName_.end() ? nullptr : it->second.get();
}

std::string SoundSettings::soundGroupForKey(int key) const {
    static const char* const kLetters[] = {"Z", "X", "C", "V"};
    if (key < 0 || key > 3) return {};
    auto it = groupsByShortcut_.find(kLetters[key]);
    return it == groupsByShortcut_.end() ? std::string() : it->second;
}
