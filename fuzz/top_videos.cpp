// Reads arbitrary bytes as an answer of the video service's top-videos search: an answer is either
// refused or gives at most four whole video records of the level, fastest first.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "replay/EveryPlayAPIWrapper.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::optional<nlohmann::json> videos = EveryPlayAPIWrapper::videosFromAnswer(body, "level01");
    if (!videos) return 0;
    if (!videos->is_array() || videos->size() > size_t(EveryPlayAPIWrapper::kLimit)) __builtin_trap();
    int64_t previous = -1;
    for (const nlohmann::json& v : *videos) {
        if (!v["user"]["username"].is_string() || !v["video_url"].is_string()) __builtin_trap();
        const nlohmann::json& t = v["metadata"]["level_time"];
        if (!t.is_number_integer()) __builtin_trap();
        const int64_t ms = t.is_number_unsigned() ? int64_t(t.get<uint64_t>()) : t.get<int64_t>();
        if (ms < 0 || ms > INT32_MAX || ms < previous) __builtin_trap();
        previous = ms;
        const nlohmann::json& meta = v["metadata"];
        if (meta.contains("level_name") && meta["level_name"] != "level01") __builtin_trap();
    }
    return 0;
}
