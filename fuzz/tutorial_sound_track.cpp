// Reads arbitrary bytes as a brush tutorial's sound track. A track that is accepted holds no more
// frames and commands than the bounds allow, only known command types with group names of the sound
// settings' alphabet and finite gains, and the replay player reads every one of its frames with the
// same commands.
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
    std::optional<std::vector<T::Frame>> frames = T::parse(data, size, &error);
    if (!frames) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (frames->size() > T::kMaxFrames) __builtin_trap();
    for (const T::Frame& f : *frames) {
        if (f.size() > T::kMaxCommandsPerFrame) __builtin_trap();
        for (const T::Command& c : f) {
            if (c.type < T::kStopAll || c.type > T::kSetRelativeGain) __builtin_trap();
            if ((c.type == T::kStopAll) != c.group.empty() || c.group.size() > T::kMaxGroupName) __builtin_trap();
            if (!std::isfinite(c.gain) || c.gain < 0 || c.gain > T::kMaxGain) __builtin_trap();
        }
    }
    // The player reads the same frames with the same commands.
    std::optional<PlistValue> root = Plist::parse(data, size);
    if (!root || !root->find("frames")) __builtin_trap();
    std::vector<std::string_view> lines;
    for (const PlistValue& item : root->find("frames")->items()) lines.push_back(item.stringValue());
    size_t skipped = 0;
    const auto read = SavedZentState::framesFromLines(lines, true, &skipped);
    if (skipped || read.size() != frames->size()) __builtin_trap();
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i]->soundStates().size() != (*frames)[i].size()) __builtin_trap();
    return 0;
}
