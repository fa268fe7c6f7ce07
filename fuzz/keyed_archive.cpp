// Keyed-archive decoder: arbitrary bytes must be rejected with an error or decoded, never crash
// or recurse without bound. A decoded graph must encode again and decode to the same shape.
// Links: zent_platform
#include <cstdint>
#include <cstdlib>

#include "platform/KeyedArchive.h"
#include "platform/Log.h"

namespace {
// Counts nodes of a decoded graph; shared nodes count once per path, bounded by the caller.
size_t shape(const ArchiveRef& o, int depth) {
    if (!o || depth > 2 * KeyedArchive::kMaxDepth) return 0;
    size_t n = 1;
    for (const auto& item : o->items()) n += shape(item, depth + 1);
    for (const auto& key : o->keys()) n += shape(key, depth + 1);
    for (const auto& f : o->fields())
        if (f.isObject) n += shape(f.object, depth + 1);
    return n > 100000 ? 100000 : n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    std::string error;
    ArchiveRef top = KeyedArchive::unarchiveTopWithData(data, size, &error);
    if (!top) {
        if (error.empty()) std::abort();  // a rejection always says why
        return 0;
    }
    auto again = KeyedArchive::archivedDataWithTop(top, &error);
    if (again.empty()) std::abort();
    ArchiveRef back = KeyedArchive::unarchiveTopWithData(again.data(), again.size(), &error);
    if (!back || back->fields().size() != top->fields().size()) std::abort();
    if (shape(top, 0) < 100000 && shape(back, 0) != shape(top, 0)) std::abort();
    return 0;
}
