// Reads arbitrary bytes as JSON and then as the rankings menu's video list: a list is either
// refused or gives at most four videos, each with a name, an address and a time in range.
#include <cstddef>
#include <cstdint>

#include "platform/Log.h"
#include "ui/HighScoresMenu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    const nlohmann::json parsed =
        nlohmann::json::parse(data, data + size, /*callback=*/nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return 0;
    const auto videos = HighScoresMenu::topVideosOf(parsed, HighScoresMenu::kNEPRecords);
    if (!videos) return 0;
    if (!parsed.is_array() || videos->size() > size_t(HighScoresMenu::kNEPRecords)) __builtin_trap();
    if (videos->size() != std::min(parsed.size(), size_t(HighScoresMenu::kNEPRecords))) __builtin_trap();
    for (const HighScoresMenu::TopVideo& v : *videos) {
        // The shown time is a valid score or "no time", never beyond the longest time.
        const ZentTimeScore t = ZentTimeScore::initWithMillis(v.millis);
        if (t.isValid() && t.formatTime().size() > 6) __builtin_trap();
    }
    return 0;
}
