// Reads arbitrary bytes as a brush tutorial's sound track. A track that is accepted holds no more
// frames and commands than the bounds allow, only known command types with group names of the sound
// settings' alphabet and gains from 0 to the bound; the replay player, given it, holds exactly the
// commands that were checked, and its lenient reader of sound lines reads the same from the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "replay/SavedZentState.h"
#include "tutorial/TutorialSoundTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    namespace T = TutorialSoundTrack;
    std::string error;
    std::optional<std::vector<RefPtr<SavedZentState>>> read = T::read(data, size, &error);
    if (!read) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<T::Frame> frames;
    for (const RefPtr<SavedZentState>& f : *read) frames.push_back(T::commandsOf(*f));
    if (frames.size() > T::kMaxFrames) __builtin_trap();
    for (const T::Frame& f : frames) {
        if (f.size() > T::kMaxCommandsPerFrame) __builtin_trap();
        for (const T::Command& c : f) {
            if (c.type < T::kStopAll || c.type > T::kSetRelativeGain) __builtin_trap();
            if ((c.type == T::kStopAll) != c.group.empty() || c.group.size() > T::kMaxGroupName) __builtin_trap();
            if (!std::isfinite(c.gain) || c.gain < 0 || c.gain > T::kMaxGain) __builtin_trap();
        }
    }
    // The player plays what was checked.
    SavedZentState::loadFrames(std::move(*read));
    const auto& played = SavedZentState::frames();
    if (played.size() != frames.size()) __builtin_trap();
    for (size_t i = 0; i < played.size(); ++i)
        if (T::commandsOf(*played[i]) != frames[i]) __builtin_trap();
    SavedZentState::cancelRecording();
    // The lenient reader of the visual replay's sound lines reads the same commands from the file.
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root || !root->find("frames")) __builtin_trap();
    std::vector<std::string_view> lines;
    for (const PlistValue& item : root->find("frames")->items()) lines.push_back(item.stringValue());
    size_t skipped = 0;
    const auto lenient = SavedZentState::framesFromLines(lines, true, &skipped);
    if (skipped || lenient.size() != frames.size()) __builtin_trap();
    for (size_t i = 0; i < lenient.size(); ++i)
        if (T::commandsOf(*lenient[i]) != frames[i]) __builtin_trap();
    return 0;
}
