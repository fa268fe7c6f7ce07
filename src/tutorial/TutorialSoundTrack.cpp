#include "tutorial/TutorialSoundTrack.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "replay/SavedZentState.h"

namespace TutorialSoundTrack {

namespace {

std::optional<long> integer(std::string_view s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<float> finiteNumber(std::string_view s) {
    if (s.empty() || s.size() > 32) return std::nullopt;
    const std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return float(v);
}

// Group names are those of the sound settings: capitals, digits and underscores.
bool groupName(std::string_view s) {
    if (s.empty() || s.size() > kMaxGroupName) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::optional<Command> command(std::string_view text, std::string* why) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t eq = text.find('=', start);
        fields.push_back(text.substr(start, eq == std::string_view::npos ? std::string_view::npos : eq - start));
        if (eq == std::string_view::npos || fields.size() > 3) break;
        start = eq + 1;
    }
    Command c;
    const std::optional<long> type = integer(fields[0]);
    if (!type || *type < kStopAll || *type > kSetRelativeGain) {
        *why = "unknown command type";
        return std::nullopt;
    }
    c.type = int(*type);
    const size_t wanted = c.type == kStopAll ? 1 : c.type == kSetRelativeGain ? 3 : 2;
    if (fields.size() != wanted) {
        *why = "command " + std::to_string(c.type) + " with " + std::to_string(fields.size()) + " fields";
        return std::nullopt;
    }
    if (wanted >= 2) {
        if (!groupName(fields[1])) {
            *why = "bad sound group name";
            return std::nullopt;
        }
        c.group = std::string(fields[1]);
    }
    if (wanted == 3) {
        const std::optional<float> gain = finiteNumber(fields[2]);
        if (!gain || *gain < 0 || *gain > kMaxGain) {
            *why = "gain not a finite number from 0 to " + std::to_string(int(kMaxGain));
            return std::nullopt;
        }
        c.gain = *gain;
    }
    return c;
}

}  // namespace

std::optional<std::vector<Frame>> parse(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<Frame>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string parseError;
    std::optional<PlistValue> root = Plist::parse(data, size, &parseError);
    if (!root) return fail("not a property list (" + parseError + ")");
    const PlistValue* frames = root->isDict() ? root->find("frames") : nullptr;
    if (!frames || !frames->isArray()) return fail("no \"frames\" array");
    if (frames->size() > kMaxFrames) return fail("more than " + std::to_string(kMaxFrames) + " frames");
    std::vector<Frame> out;
    out.reserve(frames->size());
    for (size_t f = 0; f < frames->size(); ++f) {
        const PlistValue& item = frames->at(f);
        const std::string where = "frame " + std::to_string(f);
        if (!item.isString()) return fail(where + ": not a text");
        std::string_view text = item.stringValue();
        Frame frame;
        if (!text.empty() && text != "-") {
            while (true) {
                const size_t plus = text.find('+');
                if (frame.size() >= kMaxCommandsPerFrame) return fail(where + ": too many sound commands");
                std::string why;
                std::optional<Command> c = command(text.substr(0, plus), &why);
                if (!c) return fail(where + ": " + why);
                frame.push_back(std::move(*c));
                if (plus == std::string_view::npos) break;
                text.remove_prefix(plus + 1);
            }
        }
        out.push_back(std::move(frame));
    }
    return out;
}

bool loadInto(const std::string& path, const std::string& shownName) {
    SavedZentState::cancelRecording();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error = "cannot be read";
    if (!in.bad() && parse(bytes.data(), bytes.size(), &error)) {
        SavedZentState::loadOnlySoundsFromFile(path);
        return true;
    }
    zlog::error("tutorial sound track \"{}\" refused: {}; the tutorial is skipped", shownName, error);
    return false;
}

}  // namespace TutorialSoundTrack
