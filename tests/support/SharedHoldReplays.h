#pragma once
// Replay slot files whose commands share one hold: the root list refers `references` times to the
// same hold command, whose list of `points` locations refers either to as many different points or
// `points` times to one point. The file stores each object once, so it stays small (20 000 x 20 000
// references take about 100 KB) while a reader that walks it as a tree would build
// references x points locations.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/KeyedArchive.h"

namespace testsupport {

enum class SharedPoints { One, Distinct };

inline std::vector<uint8_t> sharedHoldReplay(size_t references, size_t points, SharedPoints kind) {
    auto point = [](size_t i) {
        ArchiveRef p = ArchiveObject::object("VectorWrapper");
        KeyedEncoder coder(p);
        coder.encodeFloat("x", float(i % 1000));
        coder.encodeFloat("y", float(i / 1000));
        return p;
    };
    ArchiveRef locations = ArchiveObject::array({}, "NSMutableArray");
    const ArchiveRef only = point(7);
    for (size_t i = 0; i < points; ++i) locations->add(kind == SharedPoints::One ? only : point(i));
    ArchiveRef hold = ArchiveObject::object("HoldGestureCommand");
    KeyedEncoder coder(hold);
    coder.encodeInt32("timeStamp", 10);
    coder.encodeFloat("startTime", 0.1f);
    coder.encodeFloat("endTime", 0.5f);
    coder.encodeObject("locations", locations);
    ArchiveRef root = ArchiveObject::array({}, "NSMutableArray");
    for (size_t i = 0; i < references; ++i) root->add(hold);
    return KeyedArchive::archivedDataWithRootObject(root);
}

}  // namespace testsupport
