// Feeds arbitrary outline records and point lists to the surface code: edges made from the points,
// the outline with its query space and sections, and every search over edges and the loop, also
// on loops whose links were cut; and to the construct record's drawing data (soft outline, fill
// line). Nothing may crash or hang; searches only answer edges of the outline.
#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "level/ConstructData.h"
#include "level/Edge.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "platform/PropertyList.h"

namespace {

// A read cursor over the input: every draw takes the next byte, and past the end it yields zeros
// rather than failing, so callers never check the length.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Small coordinates make shared points, straight corners and crossings common.
    double coord() { return static_cast<double>(static_cast<int8_t>(byte())) / 4.0; }
    // x is read into its own variable first because the order in which cpv's arguments are
    // evaluated is unspecified, and x must take the earlier byte.
    cpVect point() {
        double x = coord();
        return cpv(x, coord());
    }
    // A signed byte times two gives lengths from -256 to 254, so negative step lengths are tried
    // too.
    float length() { return static_cast<float>(static_cast<int8_t>(byte())) * 2.0f; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// abort() makes the fuzzer record a failed check as a crash even in builds without assertions.
void check(bool ok) {
    if (!ok) std::abort();
}

void exercise(const std::vector<RefPtr<Edge>>& edges, Bytes& in) {
    // Edges are picked by index modulo their count below, so an empty list must stop here.
    if (edges.empty()) return;
    const uint8_t flags = in.byte();
    for (size_t i = 0; i < edges.size(); ++i) {
        static constexpr uint64_t kTypes[4] = {25, 38, 79, 80};
        // Each edge takes two bits of flags, shifted by its index modulo 4; for flags 0b0110 and
        // edge 1, (6 >> 1) & 3 is 3, giving type 80.
        edges[i]->setType(kTypes[(flags >> (i % 4)) & 3]);
    }
    auto outline = SurfaceOutline::initWithEdges(edges, {"shape"}, "fuzz", nullptr, (flags & 1) != 0);
    // A null answer is allowed; any edge returned must belong to this outline.
    auto own = [&](const Edge* e) { return e == nullptr || outline->edgeOnSurface(e); };

    int rounds = 0;
    // At most 24 operations, and none once the bytes are used up, so every run is bounded.
    while (!in.empty() && rounds++ < 24) {
        const uint8_t op = in.byte();
        Edge* e = edges[in.byte() % edges.size()].get();
        const cpVect p = in.point(), q = in.point();
        const float r = static_cast<float>(in.byte()) / 8.0f;
        const float len = in.length();
        // One byte picks both the operation (op % 12) and the direction (top bit); for op 0x83
        // that is 131 % 12 = 11 with cw true.
        const bool cw = (op & 0x80) != 0;
        switch (op % 12) {
            case 0: check(own(outline->findEdgesWithCircleAt(p, r))); break;
            case 1: {
                // The byte spreads the normal's angle over 256 steps of a full turn.
                double a = in.byte() * (2 * M_PI / 256);
                check(own(outline->findEdgeWithNormal(cpv(std::cos(a), std::sin(a)), p, r)));
                break;
            }
            case 2: {
                auto best = outline->findClosestEdgesWithDirectionFrom(p, q, r);
                if (best) {
                    check(own(best->edge()));
                    // Its result is not checked; the call only must not crash.
                    best->closestPointInGlobalCoordsFrom(p, q);
                }
                break;
            }
            case 3: {
                auto s = e->findNextStepPositionFrom(static_cast<float>(in.byte()), len, cw);
                // A start given as a raw byte, possibly beyond the edge, must still return a step.
                check(s && own(s->edge()));
                break;
            }
            // The result is dereferenced directly, so this search must never return null.
            case 4: check(own(e->findNextStepPositionFrom(p, len, cw)->edge())); break;
            case 5: {
                auto grip = StepPosition::positionAt(e, p);
                // The byte modulo 9 asks for 0 to 8 positions around the grip.
                for (auto& s : e->stepPositionsAround(grip.get(), len, in.byte() % 9)) check(own(s->edge()));
                break;
            }
            case 6: {
                auto target = StepPosition::positionAt(edges[in.byte() % edges.size()].get(), q);
                // Only the walk to the target matters; the distance itself is unused.
                e->distanceTo(target.get(), p, cw);
                break;
            }
            case 7: {
                auto s = e->findNextWalkableStepPositionGoingClocwise(cw);
                if (s) check(own(s->edge()));
                break;
            }
            case 8: e->closestPointTo(p, q, r); break;
            case 9: {
                auto s = e->findPositionNear(p, len, q, r);
                if (s) check(own(s->edge()));
                break;
            }
            case 10: {
                std::vector<Edge*> list;
                for (auto& x : edges) list.push_back(x.get());
                auto s = Edge::findEdgeNearestTo(p, list, q, r);
                if (s) check(own(s->edge()));
                break;
            }
            case 11:
                // Cut the loop: every walk must still end.
                if (cw)
                    e->setNextEdge(nullptr);
                else
                    e->setPreviousEdge(nullptr);
                // Later rounds then search and walk from edges whose links are missing.
                break;
        }
    }
}

// The same points as a metal area's outline and as a fill line: the drawing data must only index
// vertices it holds.
void drawConstructs(const std::vector<cpVect>& points, uint8_t flags) {
    PlistValue outline = PlistValue::array();
    // Doubled braces in the format are literal ones, so each point becomes text like "{1.25,
    // -0.5}".
    for (cpVect p : points) outline.push(PlistValue(fmt::format("{{{}, {}}}", p.x, p.y)));
    PlistValue shapes = PlistValue::array();
    shapes.push(outline);
    // Bit 2 of flags adds the same outline a second time as another shape.
    if (flags & 2) shapes.push(outline);
    PlistValue area = PlistValue::dict();
    area.set("id", PlistValue("area"));
    area.set("type", PlistValue("METAL_AREA_TAG"));
    area.set("pos", PlistValue(flags & 4 ? "{1, 2}" : "{0, 0}"));
    area.set("shapes", shapes);
    PlistValue custom = PlistValue::dict();
    custom.set("linePoints", outline);
    // Width takes the low three bits and softness the next two; flags 29 gives width 5 and
    // softness 3.
    custom.set("lineWidth", PlistValue(std::to_string(flags & 7)));
    custom.set("softness", PlistValue(std::to_string((flags >> 3) & 3)));
    custom.set("maxAlpha", PlistValue("1"));
    PlistValue line = PlistValue::dict();
    line.set("id", PlistValue("line"));
    line.set("type", PlistValue("FILL_LINE_TAG"));
    line.set("custom_data", custom);
    // Both records go through the same reader; each builds only the drawing data its type has.
    for (const PlistValue* entry : {&area, &line}) {
        auto record = ConstructData::initWithData(*entry, nullptr);
        // A shape kept for drawing must have at least three points.
        for (const auto& piece : record->shapePointLists()) check(piece.size() >= 3);
        // Every index must fall inside the vertex count, or drawing would read past the vertices.
        if (auto* soft = record->polygonSoftness())
            for (int i = 0; i < soft->nIndices(); ++i) check(soft->indices()[i] < soft->nVerts());
        if (auto* tri = record->triangles())
            for (int i = 0; i < tri->nIndices(); ++i) check(tri->indices()[i] < tri->nVerts());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // rfind at position 0 is a prefix test, so only input starting with either header takes the
    // record path.
    if (text.rfind("<?xml", 0) == 0 || text.rfind("bplist", 0) == 0) {
        // A whole outline record, current or older format.
        auto value = Plist::parse(text);
        if (!value || !value->isDict()) return 0;
        auto record = SurfaceOutlineData::initWithData(*value, nullptr);
        auto edges = record->createEdgesForConstruct(nullptr);
        // Edges from a record are only built into an outline here; the searches run only on the
        // point path.
        if (!edges.empty()) SurfaceOutline::initWithEdges(edges, record->shapeNames(), record->ID(), nullptr, true);
        return 0;
    }
    Bytes in(data, size);
    // Up to 39 points, fewer when the bytes run out first.
    size_t n = in.byte() % 40;
    std::vector<cpVect> points;
    for (size_t i = 0; i < n && !in.empty(); ++i) points.push_back(in.point());
    auto record = SurfaceOutlineData::initWithPoint(points, 25, nullptr);
    auto edges = record->createEdgesForConstruct(nullptr);
    for (size_t i = 0; i < edges.size(); ++i) {
        // The edges must form one closed ring: each links to the following one and the last wraps
        // to the first.
        check(edges[i]->nextEdge() == edges[(i + 1) % edges.size()].get());
        // No edge may come out with a zero-length direction.
        check(cpvlength(edges[i]->localDir()) > 0.0001);
    }
    // The last byte sets the drawing flags (0 for empty input); the cursor may also read that same
    // byte later.
    drawConstructs(points, static_cast<uint8_t>(size ? data[size - 1] : 0));
    // The operations continue from where the point list left the cursor.
    exercise(edges, in);
    return 0;
}
