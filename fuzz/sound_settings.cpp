// Reads arbitrary bytes as the sound-settings text and looks its groups and shortcut keys up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/SoundSettings.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Logging is silenced on every run, not once, before the text is read, so rejected lines add
    // no output.
    zlog::setLevel(zlog::Level::Silent);
    std::string text(reinterpret_cast<const char*>(data), size);
    RefPtr<SoundSettings> s = makeRef<SoundSettings>(text, false);
    for (const auto& [name, group] : s->groupsByDataName()) {
        (void)s->groupForDataName(name);
        // at() throws when a listed effect has no gain or no pitch entry, so every effect a group
        // names must have both.
        for (const auto& file : group->soundEffects) {
            (void)group->gainsByEffect.at(file);
            (void)group->pitchByEffect.at(file);
        }
    }
    // Keys from -1 to 4 include a negative one; lookups must also cope with keys that have no
    // group.
    for (int key = -1; key < 5; ++key) (void)s->soundGroupForKey(key);
    (void)s->groupForDataName(text.substr(0, 32));
    return 0;
}
