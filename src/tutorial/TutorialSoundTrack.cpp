/*
 * Reads a tutorial film's sound track. The property list is parsed, every "frames" entry is read
 * by the replay player's strict sound reader, and each resulting command is checked for type,
 * kind, group name and gain. Any failure returns nothing, with the frame number and reason. Frames
 * that pass are either turned into plain Command lists for inspection or handed unchanged to the
 * player. loadInto cancels recording first; a missing file counts as success, while an unreadable
 * or refused file is logged and answers false.
 */
#include "tutorial/TutorialSoundTrack.h"

#include <filesystem>
#include <string_view>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "replay/SavedSoundState.h"
#include "replay/SavedZentState.h"

namespace TutorialSoundTrack {

namespace {

// Group names are those of the sound settings: capitals, digits and underscores.
bool groupName(std::string_view s) {
    // A name must be 1 to kMaxGroupName (64) characters long.
    if (s.empty() || s.size() > kMaxGroupName) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// What is wrong with a command the player read, or nothing.
std::optional<std::string> fault(const SavedSoundState& s) {
    // Only types 1 to 5 are accepted.
    if (s.ssType() < kStopAll || s.ssType() > kSetRelativeGain) return "unknown command type";
    const auto* group = dynamic_cast<const GroupSoundState*>(&s);
    // Stop-all must be the only command without a group, and every other type must carry one; a
    // mismatch in either direction is refused.
    if ((s.ssType() == kStopAll) != (group == nullptr)) return "command of the wrong kind";
    if (group && !groupName(group->groupName())) return "bad sound group name";
    // The comparison is negated so that NaN fails too, since every comparison with NaN is false. A
    // gain of 16 passes; 16.5 fails.
    if (const auto* gain = dynamic_cast<const SetRelativeGainState*>(&s))
        if (!(gain->relGain() >= 0 && gain->relGain() <= kMaxGain))
            return "gain not a number from 0 to " + std::to_string(int(kMaxGain));
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<RefPtr<SavedZentState>>> read(const uint8_t* data, size_t size, std::string* error) {
    // The reason is stored only when the caller passes somewhere to put it.
    auto fail = [&](std::string why) -> std::optional<std::vector<RefPtr<SavedZentState>>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string parseError;
    std::optional<PlistValue> root = Plist::parseQuietly(data, size, &parseError);
    if (!root) return fail("not a property list (" + parseError + ")");
    const PlistValue* frames = root->isDict() ? root->find("frames") : nullptr;
    if (!frames || !frames->isArray()) return fail("no \"frames\" array");
    // The frame count is checked before any frame is read, so an oversized array is refused at
    // once; the limit is 36000 frames.
    if (frames->size() > kMaxFrames) return fail("more than " + std::to_string(kMaxFrames) + " frames");
    std::vector<RefPtr<SavedZentState>> out;
    out.reserve(frames->size());
    for (size_t f = 0; f < frames->size(); ++f) {
        const PlistValue& item = frames->at(f);
        const std::string where = "frame " + std::to_string(f);
        if (!item.isString()) return fail(where + ": not a text");
        RefPtr<SavedZentState> frame = SavedZentState::init();
        // This is the reason used if the reader fails without setting one.
        std::string why = "unreadable";
        if (!frame->initOnlySoundsStrictlyFromString(item.stringValue(), &why)) return fail(where + ": " + why);
        // The command count is checked before the commands themselves.
        if (frame->soundStates().size() > kMaxCommandsPerFrame) return fail(where + ": too many sound commands");
        for (const RefPtr<SavedSoundState>& s : frame->soundStates())
            if (std::optional<std::string> bad = fault(*s)) return fail(where + ": " + *bad);
        out.push_back(std::move(frame));
    }
    return out;
}

Frame commandsOf(const SavedZentState& frame) {
    Frame out;
    for (const RefPtr<SavedSoundState>& s : frame.soundStates()) {
        Command c;
        c.type = s->ssType();
        // A stop-all keeps an empty group, and every type but relative gain keeps a gain of 1.
        if (const auto* group = dynamic_cast<const GroupSoundState*>(s.get())) c.group = group->groupName();
        if (const auto* gain = dynamic_cast<const SetRelativeGainState*>(s.get())) c.gain = gain->relGain();
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<std::vector<Frame>> parse(const uint8_t* data, size_t size, std::string* error) {
    std::optional<std::vector<RefPtr<SavedZentState>>> frames = read(data, size, error);
    if (!frames) return std::nullopt;
    std::vector<Frame> out;
    out.reserve(frames->size());
    for (const RefPtr<SavedZentState>& f : *frames) out.push_back(commandsOf(*f));
    return out;
}

bool loadInto(const std::string& path, const std::string& shownName) {
    // This runs before the file is read, so it happens on every path, including a missing file.
    SavedZentState::cancelRecording();
    Files::ReadError readError;
    const std::optional<std::vector<uint8_t>> bytes = Files::readBytes(path, &readError);
    // Only a missing file counts as success; any other read fault keeps readError.why as the
    // reason.
    if (!bytes && readError.fault == Files::ReadFault::Missing) return true;
    std::string error = readError.why;
    std::optional<std::vector<RefPtr<SavedZentState>>> frames;
    if (bytes) frames = read(bytes->data(), bytes->size(), &error);
    // This also covers bytes that could not be read, since read is then never called.
    if (!frames) {
        zlog::error("tutorial sound track \"{}\" refused: {}; the film plays without sounds", shownName, error);
        return false;
    }
    SavedZentState::loadFrames(std::move(*frames));
    return true;
}

}  // namespace TutorialSoundTrack
