// Fuzz target for the local leaderboard store reader: parse, then write and parse again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Log.h"
#include "services/LocalLeaderboards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards::Boards boards;
    std::string why;
    if (!LocalLeaderboards::parse(std::string_view(reinterpret_cast<const char*>(data), size), boards, &why)) return 0;
    for (const auto& [id, entries] : boards)
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i - 1].score > entries[i].score || entries[i].score < 0) __builtin_trap();
    LocalLeaderboards::Boards again;
    if (!LocalLeaderboards::parse(LocalLeaderboards::serialise(boards), again, &why)) __builtin_trap();
    return 0;
}
