#pragma once
// Reads skeleton JSON files into SkeletonData.
//
// Recognised content: "skeleton" (hash, version, size), "bones" (name, parent, length, x, y,
// rotation, scaleX, scaleY), "slots" (name, bone, color, attachment, blend), "skins" (either
// {skin: {slot: {attachment: {...}}}} or [{name, attachments}]) with region attachments (x, y,
// rotation, scaleX, scaleY, width, height, color, path), "events" (name -> int, float, string) and
// "animations" (bone rotate/translate/scale, slot attachment/color, events and drawOrder
// timelines; keys with "time" and "curve": "stepped", "linear", [cx1, cy1, cx2, cy2] or cx1 with
// "c2", "c3", "c4"; files of major version 4 write a Bezier curve as the absolute times and values
// of its control points, four numbers per value of the key, and their rotations turn as written,
// not the shorter way) and mesh attachments (uvs, triangles, plain or weighted vertices). Other
// attachment kinds (bounding boxes, paths...) and other timelines (mesh deformation, constraints)
// are skipped with a warning: the skeleton loads and simply does not show or play them.
//
// Anything else that is wrong - not JSON, a wrong type, a missing name, an unknown bone, slot,
// event or atlas region, a non-finite number, keys out of time order, a bad draw-order offset -
// refuses the whole file with a message saying where.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/skeleton/SkeletonAtlas.h"
#include "framework/skeleton/SkeletonData.h"

namespace skel {

class SkeletonJson {
public:
    // Bounds on a skeleton file: its size, and the values and nesting of its document. The
    // skeletons the game draws are a few hundred KB; a file past these is refused, not built.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t(16) << 20;
    static constexpr size_t kMaxValues = size_t(1) << 22;
    static constexpr int kMaxDepth = 64;

    // `atlas` resolves region attachments; with no atlas, attachments carry no texture and no
    // region is required (used to check files without loading images). `scale` multiplies every
    // length, position and size.
    static RefPtr<SkeletonData> readSkeletonData(std::string_view json, Atlas* atlas, float scale,
                                                 std::string* error = nullptr);
    // Reads a file (an existing path, or a file name looked up in the bundle). Null with a logged
    // error on any failure.
    static RefPtr<SkeletonData> readSkeletonDataFile(const std::string& path, Atlas* atlas, float scale);
};

}  // namespace skel
