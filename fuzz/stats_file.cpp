// Reads arbitrary bytes as a saved-progress file: the bytes are either refused with a reason or
// give a store, and a store written out reads back to the same bytes again.
#include <cstddef>
#include <cstdint>

#include "platform/Log.h"
#include "progress/SavedStats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string why;
    std::unique_ptr<SavedStats> store = SavedStats::fromData(data, size, &why);
    if (!store) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> bytes = store->archivedData();
    if (bytes.empty()) __builtin_trap();
    std::string againWhy;
    std::vector<std::string> wrong;
    std::unique_ptr<SavedStats> again = SavedStats::fromData(bytes.data(), bytes.size(), &againWhy, &wrong);
    if (!again || !wrong.empty() || again->archivedData() != bytes) __builtin_trap();
    return 0;
}
