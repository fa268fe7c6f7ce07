#pragma once
// The shared, read-only description of a skeleton as read from its JSON file: bones, slots,
// skins with their region attachments, named events and animations made of keyed timelines.
// Skeleton instances (Skeleton.h) and animation states (AnimationState.h) refer to it.
//
// Coordinates are the skeleton's own: y goes up, angles are degrees counter-clockwise.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/CCTexture2D.h"
#include "framework/skeleton/SkeletonAtlas.h"
#include "platform/Ref.h"

namespace skel {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color& o) const = default;
};

struct BoneData {
    std::string name;
    int parent = -1;  // index of a bone listed before this one, or -1 for a root
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

enum class BlendMode { Normal, Additive, Multiply, Screen };

struct SlotData {
    std::string name;
    int bone = 0;
    Color color;
    std::optional<std::string> attachmentName;  // shown in the setup pose
    BlendMode blendMode = BlendMode::Normal;
};

// What a slot shows: a textured rectangle placed relative to the slot's bone (region), or a
// textured triangle mesh whose vertices sit in the bone's space or are weighted over several
// bones (mesh).
struct Attachment {
    enum class Kind : uint8_t { Region, Mesh };
    Kind kind = Kind::Region;
    std::string name;  // the name under which the skin holds it
    std::string path;  // the atlas region it shows
    Color color;
    RefPtr<CCTexture2D> texture;  // the atlas page; null when the atlas has no images loaded

    // ---- region ----
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Corners of the packed image in bone space, counter-clockwise from the bottom-left:
    // x1 y1 (bottom-left), x2 y2 (top-left), x3 y3 (top-right), x4 y4 (bottom-right).
    std::array<float, 8> offset{};
    // Texture coordinates of the same four corners (for a mesh: of every vertex, 2 per vertex).
    std::vector<float> uvs = std::vector<float>(8, 0.0f);

    // ---- mesh ----
    int vertexCount = 0;
    // Unweighted: x, y per vertex in the slot's bone space.
    std::vector<float> vertices;
    // Weighted: per vertex, the number of bones n, then n bone indices (`weightBones`); and per
    // influence x, y (in that bone's space) and weight (`weightData`).
    std::vector<int> weightBones;
    std::vector<float> weightData;
    std::vector<float> regionUVs;  // 0..1 over the image, y down, 2 per vertex
    std::vector<uint16_t> triangles;

    bool weighted() const { return !weightBones.empty(); }
    // Computes `offset` and `uvs` of a region from its placement and the atlas region.
    void updateOffset(const AtlasRegion& region);
    // Computes a mesh's page texture coordinates from `regionUVs` and the atlas region.
    void updateMeshUVs(const AtlasRegion& region);
};

struct Skin {
    std::string name;
    // (slot index, attachment name) -> attachment
    std::map<std::pair<int, std::string>, std::shared_ptr<Attachment>> attachments;

    const Attachment* attachment(int slot, const std::string& name) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// An event as an animation fires it: the event's data and the values of that key.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// How a value goes from one key to the next.
struct Curve {
    enum class Type : uint8_t { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

    // The eased fraction for a time fraction in [0, 1]: linear gives it back, stepped gives 0 (the
    // value holds until the next key), Bezier follows the cubic from (0, 0) to (1, 1) with the two
    // control points.
    float apply(float t) const;
};

// Keys of N numbers for one bone or slot. `values[i]` holds from `times[i]`; `curves[i]` leads to
// the next key.
template <size_t N>
struct KeyedTimeline {
    int target = 0;
    std::vector<float> times;
    std::vector<std::array<float, N>> values;
    std::vector<Curve> curves;
    // Rotation keys of older files turn the shorter way round from one key to the next; files of
    // the newer major format store angles that are interpolated as written.
    bool shorterWay = true;

    // The value at a time: the first key before it, the last after it, interpolated between.
    // `angles` interpolates each number along the shorter way round the circle.
    std::array<float, N> valueAt(double time, bool angles = false) const;
};

// Keys are looked up with this tolerance (seconds): a step that ends a hair before a key's time,
// through the rounding of summed frame times, already shows that key.
constexpr double kKeyTimeEpsilon = 1e-6;

// Index of the last key at or before `time` (within the tolerance), or -1 before the first.
int keyIndex(const std::vector<float>& times, double time);

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::optional<std::string>> names;  // none hides the slot's attachment
};

struct DrawOrderTimeline {
    std::vector<float> times;
    // For each key the slots in drawing order; empty for the setup order.
    std::vector<std::vector<int>> orders;
};

struct Animation {
    std::string name;
    float duration = 0;  // the time of the last key of any timeline
    std::vector<KeyedTimeline<1>> rotate;
    std::vector<KeyedTimeline<2>> translate;
    std::vector<KeyedTimeline<2>> scale;
    std::vector<KeyedTimeline<4>> color;
    std::vector<AttachmentTimeline> attachment;
    std::vector<Event> events;  // sorted by time
    DrawOrderTimeline drawOrder;
};

class SkeletonData : public Ref {
public:
    std::string hash, version;
    float width = 0, height = 0;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins;  // skins[defaultSkin] is the default skin when there is one
    int defaultSkin = -1;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<Animation> animations;
    RefPtr<Atlas> atlas;  // keeps the page textures alive

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const Skin* findSkin(const std::string& name) const;
    const EventData* findEvent(const std::string& name) const;
    const Animation* findAnimation(const std::string& name) const;
};

}  // namespace skel
