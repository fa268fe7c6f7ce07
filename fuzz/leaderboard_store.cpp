// Fuzz target for the local leaderboard store reader: parse, then write and parse again; the
// text written reads back to the same store.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "services/LocalLeaderboards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zlog::setLevel(zlog::Level::Silent);
    LocalLeaderboards::Boards boards;
    std::string why;
    if (!LocalLeaderboards::parse(std::string_view(reinterpret_cast<const char*>(data), size), boards, &why)) return 0;
    // Each board is ranked lowest score first and holds each player once.
    for (const auto& [id, entries] : boards) {
        std::set<std::string_view> players;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].score < 0 || (i > 0 && entries[i - 1].score > entries[i].score)) __builtin_trap();
            if (!players.insert(entries[i].player).second) __builtin_trap();
        }
    }
    LocalLeaderboards::Boards again;
    const std::string text = LocalLeaderboards::serialise(boards);
    if (!LocalLeaderboards::parse(text, again, &why)) __builtin_trap();
    // The store reads back whole, the order of equal scores included. Names that are not valid
    // UTF-8 are written with replacement characters (U+FFFD), so only texts without one compare.
    if (text.find("\xEF\xBF\xBD") == std::string::npos && again != boards) __builtin_trap();
    return 0;
}
