#pragma once
// Replay slot files whose commands share one hold: the root list refers `references` times to the
// same hold command, whose list of `points` locations refers either to as many different points or
// `points` times to one point. The file stores each object once, so it stays small (20 000 x 20 000
// references take about 100 KB) while a reader that walks it as a tree would build
// references x points locations.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/HandMadeArchive.h"

namespace testsupport {

enum class SharedPoints { One, Distinct };

// Made by hand: the game's encoder refuses to write what its reader would refuse.
inline std::vector<uint8_t> sharedHoldReplay(size_t references, size_t points, SharedPoints kind) {
    HandMadeArchive a;
    const uint64_t arrayClass = a.classRecord({"NSMutableArray", "NSArray", "NSObject"});
    const uint64_t pointClass = a.classRecord({"VectorWrapper", "NSObject"});
    const uint64_t holdClass = a.classRecord({"HoldGestureCommand", "NSObject"});
    auto point = [&](size_t i) {
        PlistValue p = HandMadeArchive::object(pointClass);
        p.set("x", double(float(i % 1000)));
        p.set("y", double(float(i / 1000)));
        return a.add(std::move(p));
    };
    const uint64_t only = point(7);
    std::vector<uint64_t> pointUids;
    pointUids.reserve(points);
    for (size_t i = 0; i < points; ++i) pointUids.push_back(kind == SharedPoints::One ? only : point(i));
    const uint64_t locations = a.add(HandMadeArchive::list(arrayClass, pointUids));
    PlistValue hold = HandMadeArchive::object(holdClass);
    hold.set("timeStamp", 10);
    hold.set("startTime", double(0.1f));
    hold.set("endTime", double(0.5f));
    hold.set("locations", PlistValue::uid(locations));
    const uint64_t holdUid = a.add(std::move(hold));
    const uint64_t root = a.add(HandMadeArchive::list(arrayClass, std::vector<uint64_t>(references, holdUid)));
    return a.bytes(root);
}

}  // namespace testsupport
