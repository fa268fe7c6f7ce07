// What construct records draw: fill triangles, fill lines and the soft anti-aliased fringes around
// them, with the colours by type and depth.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "level/BatchNodeData.h"
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/ZLPolygon.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkHelper.h"
#include "core/GameRunner.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "platform/Log.h"
#include "render/VBORenderData.h"

namespace {

// The triangles of a skyline polygon (a top line running strictly one way in x, closed by two
// vertical sides down to a single horizontal bottom edge, as the hill layers are drawn): one
// rectangle from the bottom edge up to the lowest point of the top line, and above it a column
// from each top point down to that height. Ear clipping fans such a shape out from its two bottom
// corners into long slivers crossing the whole screen, and a software rasteriser that works in
// tiles pays for every tile a triangle touches and fills a tile fastest when one triangle covers
// it whole: the rectangle covers most tiles whole, the columns are short. None for any other shape.
struct Columns {
    std::vector<cpVect> points;
    std::vector<uint16_t> indices;
};

std::optional<Columns> skylineColumns(const std::vector<cpVect>& ring) {
    const size_t n = ring.size();
    if (n < 4 || 2 * (n - 2) + 2 > 65535) return std::nullopt;
    double bottom = ring[0].y;
    for (cpVect p : ring) bottom = std::min(bottom, p.y);
    std::vector<size_t> low;
    for (size_t i = 0; i < n; ++i)
        if (ring[i].y == bottom) low.push_back(i);
    if (low.size() != 2) return std::nullopt;
    // The bottom corners next to each other in the ring: `first` followed by `second`.
    size_t first, second;
    if (low[1] == low[0] + 1) first = low[0], second = low[1];
    else if (low[0] == 0 && low[1] == n - 1) first = low[1], second = low[0];
    else return std::nullopt;
    std::vector<cpVect> top;
    for (size_t k = 1; k <= n - 2; ++k) top.push_back(ring[(second + k) % n]);
    // A top of one edge is a quadrilateral: two triangles already, no slivers.
    if (top.size() < 3) return std::nullopt;
    // Sides straight up from the corners, the top line strictly monotone in x.
    if (top.front().x != ring[second].x || top.back().x != ring[first].x) return std::nullopt;
    const bool rising = top.back().x > top.front().x;
    for (size_t k = 0; k + 1 < top.size(); ++k)
        if (rising ? !(top[k + 1].x > top[k].x) : !(top[k + 1].x < top[k].x)) return std::nullopt;
    double floor = top[0].y;
    for (cpVect p : top) floor = std::min(floor, p.y);
    Columns c;
    for (cpVect p : top) {
        c.points.push_back(p);
        c.points.push_back(cpv(p.x, floor));
    }
    for (size_t k = 0; k + 1 < top.size(); ++k) {
        const auto t0 = uint16_t(2 * k), b0 = uint16_t(2 * k + 1), t1 = uint16_t(2 * k + 2), b1 = uint16_t(2 * k + 3);
        // A column whose top touches the floor on both sides has no area.
        if (top[k].y == floor && top[k + 1].y == floor) continue;
        c.indices.insert(c.indices.end(), {t0, b0, t1, t1, b0, b1});
    }
    // The body: the floor line's two ends and the bottom corners under them.
    const auto left = uint16_t(1), right = uint16_t(2 * top.size() - 1);
    const auto bottomLeft = uint16_t(c.points.size()), bottomRight = uint16_t(c.points.size() + 1);
    c.points.push_back(cpv(top.front().x, bottom));
    c.points.push_back(cpv(top.back().x, bottom));
    c.indices.insert(c.indices.end(), {left, bottomLeft, right, right, bottomLeft, bottomRight});
    return c;
}

double trianglesArea(const std::vector<cpVect>& points, const std::vector<uint16_t>& indices) {
    double area = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= points.size() || indices[i + 1] >= points.size() || indices[i + 2] >= points.size()) return -1;
        const cpVect a = points[indices[i]], b = points[indices[i + 1]], c = points[indices[i + 2]];
        area += std::abs(cpvcross(cpvsub(b, a), cpvsub(c, a))) / 2;
    }
    return area;
}
constexpr int kMetalAreaTag = 25;
constexpr int kSpikeTag = 38;
constexpr int kWaterTag = 67;
constexpr int kFillTag = 96;
constexpr int kFillLineTag = 129;
// Width of the anti-aliasing fringe around filled outlines, in level points.
constexpr double kSoftWidth = 1.5;
constexpr int kMaxVerts = 65535;

const ccColor4F kBlack{0, 0, 0, 1};

cpVect leftNormal(cpVect v) { return cpv(-v.y, v.x); }

ccVertex2F vertex(cpVect p) { return ccVertex2F{static_cast<float>(p.x), static_cast<float>(p.y)}; }

ccColor4F withAlpha(const ccColor4F& c, float alpha) { return ccColor4F{c.r, c.g, c.b, alpha}; }

// Unit direction of an edge of the ring (the zero vector for an edge without length).
cpVect unitDir(const ZLEdge* e) {
    cpVect d = cpvsub(e->endPosition(), e->startPosition());
    double len = cpvlength(d);
    return len > 0 ? cpvmult(d, 1.0 / len) : cpvzero;
}

cpVect unitOf(cpVect v) {
    double len = cpvlength(v);
    return len > 0 ? cpvmult(v, 1.0 / len) : cpvzero;
}
}  // namespace

// ---------------------------------------------------------------- colours

ccColor4F ConstructData::color() const {
    switch (type_) {
        case kMetalAreaTag: return kBlack;
        case kFillTag:
        case kFillLineTag: return colorForForcedZ(zOrder_);
        case kWaterTag: return ccColor4F{0.2f, 0.4f, 0.4f, 0.5f};
        case kSpikeTag: return ccColor4F{0.8f, 0.2f, 0.2f, 0.5f};
        default: return ccColor4F{1, 0, 0, 0.4f};
    }
}

ccColor4F ConstructData::colorForForcedZ(int z) const {
    if (z >= 0) return kBlack;
    return ZentLevelLoader::colorFromPacked(ZentLevelLoader::colorForZ(z, addSat_, addBright_), 1.0f);
}

// ---------------------------------------------------------------- bodies

cpBody* ConstructData::createHingedBody() const {
    cpBody* body = PhysicsBody::newBody(hingedMoment_, hingedMoment_);
    PhysicsBody::setPosition(body, pos_);
    return body;
}

std::vector<cpShape*> ConstructData::createDBGCircleShapes(cpBody* body) const {
    std::vector<cpShape*> shapes;
    if (!collisionsEnabled_) return shapes;
    for (const PointList& points : shapePointLists_) {
        if (points.empty()) continue;
        float radius = 0;
        cpVect centre = cpvzero;
        for (cpVect p : points) {
            radius = std::max(radius, static_cast<float>(cpvlength(p)));
            centre = cpvadd(centre, p);
        }
        centre = cpvmult(centre, 1.0 / static_cast<double>(points.size()));
        cpShape* shape = GameRunner::circleShapeLogging(ID_, body, radius, centre);
        if (!shape) continue;
        cpShapeSetElasticity(shape, 1.0);
        cpShapeSetFriction(shape, 1.0);
        cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(type_));
        PhysicsShape::setGroup(shape, 0);
        PhysicsShape::setLayers(shape, 32);
        shapes.push_back(shape);
    }
    return shapes;
}

// ---------------------------------------------------------------- drawing data

void ConstructData::createDrawingData(const PlistValue& data) {
    if (type_ == kMetalAreaTag || type_ == kFillTag) {
        RefPtr<ZLPolygon> polygon = readPolygonFrom(data.get("shapes"));
        if (polygon) createSoftPolygonOutlines(polygon->edges(), cpvzero, zOrder_, true);
        if (polygon && type_ == kFillTag) {
            // A skyline fill is drawn in columns when they cover exactly what its own triangles do.
            std::vector<cpVect> ring;
            for (const ZLEdge* e : polygon->edges()) ring.push_back(e->startPosition());
            if (std::optional<Columns> columns = skylineColumns(ring)) {
                const double before = trianglesArea(trianglePoints_, triangleIndices_);
                const double after = trianglesArea(columns->points, columns->indices);
                if (before > 0 && std::abs(after - before) <= 1e-6 * before) {
                    trianglePoints_ = std::move(columns->points);
                    triangleIndices_ = std::move(columns->indices);
                }
            }
        }
    } else if (type_ == kFillLineTag) {
        createLineSoftness();
    }
    triangles_ = type_ == kFillLineTag ? createLineTriangles() : createTriangles();
    applyGradient(triangles_.get());
    applyGradient(polygonSoftness_.get());
}

void ConstructData::applyGradient(VBORenderDataVertIndicesUColor* renderData) const {
    if (!renderData) return;
    bool gradient = BatchNodeData::drawGradient(customData_);
    renderData->setGradientMode(gradient);
    if (!gradient) return;
    renderData->setGradientTopColor(BatchNodeData::gradientTopColor(customData_));
    renderData->setGradientBottomColor(BatchNodeData::gradientbottomColor(customData_));
    renderData->setGradientStartOffset(BatchNodeData::gradientOffset(customData_));
    renderData->setGradientHeight(BatchNodeData::gradientLength(customData_));
}

RefPtr<VBORenderDataVertIndicesUColor> ConstructData::createTriangles() {
    std::vector<ccVertex2F> verts;
    verts.reserve(trianglePoints_.size());
    for (cpVect p : trianglePoints_) verts.push_back(vertex(p));
    auto data = makeRef<VBORenderDataVertIndicesUColor>();
    int nVerts = static_cast<int>(verts.size()), nIndices = static_cast<int>(triangleIndices_.size());
    if (!data->initWithVerts(std::move(verts), triangleIndices_, nVerts, nIndices, color())) return nullptr;
    return data;
}

void ConstructData::createSoftPolygonOutlines(const std::vector<ZLEdge*>& edges, cpVect offset, int z, bool closed) {
    (void)z;  // the fringe takes the record's colour whatever the depth
    polygonSoftness_ = nullptr;
    if (edges.empty()) return;

    // The turn at each edge's end: a convex corner (a right turn on a clockwise ring) gets a rounded
    // fan of two extra outer vertices.
    auto endTurn = [](const ZLEdge* e) {
        if (!e->nextEdge) return 1.0f;
        return static_cast<float>(cpvcross(unitDir(e), unitDir(e->nextEdge)));
    };
    size_t nVerts = closed ? 0 : 2, nIndices = 0;
    for (const ZLEdge* e : edges) {
        bool convex = endTurn(e) < 0;
        nVerts += convex ? 4 : 2;
        nIndices += convex ? 12 : 6;
    }
    if (nVerts == 0 || nIndices == 0) return;
    if (nVerts > static_cast<size_t>(kMaxVerts)) {
        zlog::warn("{}: the soft outline of {} needs {} vertices, more than {}; it is left out",
                   LevelDataReader::warningContext(), ID_, nVerts, kMaxVerts);
        return;
    }

    const ccColor4F base = color();
    std::vector<ccVertex2F> verts(nVerts);
    std::vector<ccColor4F> colors(nVerts);
    std::vector<uint16_t> indices;
    indices.reserve(nIndices);
    const auto count = static_cast<int>(nVerts);
    int w = 0;
    auto put = [&](cpVect p, float alpha) {
        verts[static_cast<size_t>(w)] = vertex(p);
        colors[static_cast<size_t>(w)] = withAlpha(base, alpha);
        ++w;
    };
    auto tri = [&](int a, int b, int c) {
        indices.push_back(static_cast<uint16_t>(a));
        indices.push_back(static_cast<uint16_t>(b));
        indices.push_back(static_cast<uint16_t>(c));
    };

    for (const ZLEdge* e : edges) {
        const cpVect u = unitDir(e);
        const cpVect s = cpvsub(e->startPosition(), offset), end = cpvsub(e->endPosition(), offset);
        const ZLEdge* prev = e->prevEdge;
        const ZLEdge* next = e->nextEdge;
        const cpVect pu = prev ? unitDir(prev) : u;
        const float ts = static_cast<float>(cpvcross(pu, u));
        const float te = endTurn(e);
        const cpVect outer = cpvmult(leftNormal(u), kSoftWidth);

        // Outer start vertex: at a convex start corner straight out from the start; otherwise where
        // the previous edge's outer line meets this one.
        const int i = w;
        if (ts < 0) {
            put(cpvadd(s, outer), 0);
        } else {
            std::optional<cpVect> meet;
            if (prev) {
                const cpVect prevOuter = cpvmult(leftNormal(pu), kSoftWidth);
                meet = ChipmunkHelper::intersectionPointL1Start(cpvadd(cpvsub(prev->endPosition(), offset), prevOuter),
                                                                cpvadd(cpvsub(prev->startPosition(), offset), prevOuter),
                                                                cpvadd(s, outer), cpvadd(end, outer));
            }
            put(meet ? *meet : cpvadd(s, cpvmult(unitOf(cpvadd(leftNormal(pu), leftNormal(u))), kSoftWidth)), 0);
        }
        const int p = i == 0 ? count - 1 : i - 1;
        if (te < 0) {
            const cpVect nu = unitDir(next);
            put(cpvadd(end, outer), 0);
            put(cpvadd(end, cpvmult(unitOf(cpvadd(leftNormal(u), leftNormal(nu))), kSoftWidth)), 0);
            put(end, 1);
            const int n = (i + 4) % count;
            tri(i, p, i + 3);
            tri(i, i + 1, i + 3);
            tri(i + 1, i + 3, i + 2);
            tri(i + 2, i + 3, n);
        } else {
            put(end, 1);
            const int n = (i + 2) % count;
            tri(i, p, i + 1);
            tri(i, i + 1, n);
        }
    }
    if (!closed) {
        const ZLEdge* last = edges.back();
        const cpVect end = cpvsub(last->endPosition(), offset);
        put(cpvadd(end, cpvmult(leftNormal(unitDir(last)), kSoftWidth)), 0);
        put(end, 1);
    }

    auto soft = makeRef<VBORenderDataVertIndicesColors>();
    const int nIdx = static_cast<int>(indices.size());
    if (soft->initWithVerts(std::move(verts), count, std::move(colors), std::move(indices), nIdx)) polygonSoftness_ = soft;
}

RefPtr<VBORenderDataVertIndicesUColor> ConstructData::createLineTriangles() {
    polygonSoftness_ = nullptr;
    std::vector<cpVect> points;
    if (const PlistValue* list = custom("linePoints"))
        if (auto read = LevelDataReader::readablePointList(*list, "\"linePoints\""))
            for (cpVect p : *read) points.push_back(cpvsub(p, pos_));
    if (points.size() < 2) return nullptr;  // no edge, nothing to draw
    const size_t m = points.size() - 1;
    // Both sides' soft edges take at most 6m + 2 vertices, more than the band's 2m + 2.
    if (6 * m + 2 > static_cast<size_t>(kMaxVerts)) {
        zlog::warn("{}: fill line {} has {} points, more than one drawing can hold; it is left out",
                   LevelDataReader::warningContext(), ID_, points.size());
        return nullptr;
    }
    std::vector<LineEdge> edges(m);
    for (size_t k = 0; k < m; ++k) edges[k] = LineEdge{points[k], points[k + 1], unitOf(cpvsub(points[k + 1], points[k]))};
    const double w = LevelValues::floatValue(custom("lineWidth"));

    // The band: two vertices per point, offset across the bisector of the neighbouring edges.
    std::vector<ccVertex2F> verts(2 * m + 2);
    std::vector<uint16_t> indices(6 * m);
    for (size_t k = 0; k < m; ++k) {
        cpVect d = k == 0 ? edges[0].dir : unitOf(cpvadd(edges[k - 1].dir, edges[k].dir));
        verts[2 * k] = vertex(cpvadd(edges[k].start, cpvmult(cpv(-d.y, d.x), w)));
        verts[2 * k + 1] = vertex(cpvadd(edges[k].start, cpvmult(cpv(d.y, -d.x), w)));
        const auto b = static_cast<uint16_t>(2 * k);
        const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                                  b, static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 2)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(6 * k));
    }
    const cpVect z = edges[m - 1].dir;
    verts[2 * m] = vertex(cpvadd(edges[m - 1].end, cpvmult(cpv(-z.y, z.x), w)));
    verts[2 * m + 1] = vertex(cpvadd(edges[m - 1].end, cpvmult(cpv(z.y, -z.x), w)));

    // The soft edges of both sides in one set of arrays.
    const ccColor4F base = color();
    std::vector<ccVertex2F> softVerts(6 * m + 2);
    std::vector<ccColor4F> softColors(6 * m + 2);
    std::vector<uint16_t> softIndices(18 * m);
    int vertIndex = 0, ndxNdx = 0;
    calcLinesSoftEdges(edges, vertIndex, ndxNdx, softVerts, softColors, softIndices, static_cast<float>(w), false, base);
    calcLinesSoftEdges(edges, vertIndex, ndxNdx, softVerts, softColors, softIndices, static_cast<float>(w), true, base);
    softVerts.resize(static_cast<size_t>(vertIndex));
    softColors.resize(static_cast<size_t>(vertIndex));
    softIndices.resize(static_cast<size_t>(ndxNdx));
    auto soft = makeRef<VBORenderDataVertIndicesColors>();
    if (soft->initWithVerts(std::move(softVerts), vertIndex, std::move(softColors), std::move(softIndices), ndxNdx))
        polygonSoftness_ = soft;

    auto line = makeRef<VBORenderDataVertIndicesUColor>();
    const int nVerts = static_cast<int>(2 * m + 2), nIndices = static_cast<int>(6 * m);
    if (!line->initWithVerts(std::move(verts), std::move(indices), nVerts, nIndices, base)) return nullptr;
    return line;
}

// One side of a fill line: a band S ("softness") wide beyond the half width w, fading from the
// custom "maxAlpha" at the line to 0 outside. Outer corners get a fan, inner corners one vertex.
void ConstructData::calcLinesSoftEdges(const std::vector<LineEdge>& edges, int& vertIndex, int& ndxNdx,
                                       std::vector<ccVertex2F>& verts, std::vector<ccColor4F>& colors,
                                       std::vector<uint16_t>& indices, float width, bool flip, const ccColor4F& color) const {
    if (edges.empty()) return;
    const double soft = LevelValues::floatValue(custom("softness"));
    const float maxAlpha = LevelValues::floatValue(custom("maxAlpha"));
    const double w = width;
    auto side = [flip](cpVect x) { return flip ? cpv(x.y, -x.x) : cpv(-x.y, x.x); };
    // Writes stop at the arrays' ends rather than past them.
    auto put = [&](cpVect p, float alpha) {
        if (static_cast<size_t>(vertIndex) >= verts.size() || static_cast<size_t>(vertIndex) >= colors.size()) return;
        verts[static_cast<size_t>(vertIndex)] = vertex(p);
        colors[static_cast<size_t>(vertIndex)] = withAlpha(color, alpha);
        ++vertIndex;
    };
    auto tri = [&](int a, int b, int c) {
        if (static_cast<size_t>(ndxNdx) + 3 > indices.size()) return;
        indices[static_cast<size_t>(ndxNdx++)] = static_cast<uint16_t>(a);
        indices[static_cast<size_t>(ndxNdx++)] = static_cast<uint16_t>(b);
        indices[static_cast<size_t>(ndxNdx++)] = static_cast<uint16_t>(c);
    };

    // Start cap: outer and inner vertex, no triangles yet.
    const cpVect a = side(edges.front().dir);
    put(cpvadd(edges.front().start, cpvmult(a, w + soft)), 0);
    put(cpvadd(edges.front().start, cpvmult(a, w)), maxAlpha);

    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const LineEdge& ea = edges[k];
        const LineEdge& eb = edges[k + 1];
        const cpVect q = ea.end;
        const cpVect na = side(ea.dir), nb = side(eb.dir);
        const cpVect h = unitOf(cpvadd(na, nb));
        const cpVect joint = cpvadd(q, cpvmult(h, w));
        const float c = static_cast<float>(cpvcross(na, nb));
        const int v = vertIndex;
        if (flip ? c < 0 : c > 0) {
            // Outer side of the turn: a fan of three outer vertices around the joint.
            put(cpvadd(joint, cpvmult(na, soft)), 0);
            put(cpvadd(joint, cpvmult(h, soft)), 0);
            put(cpvadd(joint, cpvmult(nb, soft)), 0);
            put(joint, maxAlpha);
            tri(v - 2, v - 1, v + 3);
            tri(v - 2, v + 3, v);
            tri(v, v + 3, v + 1);
            tri(v + 1, v + 3, v + 2);
        } else {
            // Inner side (or straight): one outer vertex where the two outer boundaries cross.
            cpVect outer = cpvadd(joint, cpvmult(h, soft));
            if (w > 0) {
                const cpVect sa = cpvmult(na, w + soft), sb = cpvmult(nb, w + soft);
                if (auto meet = ChipmunkHelper::intersectionPointL1Start(cpvadd(ea.start, sa), cpvadd(ea.end, sa),
                                                                         cpvadd(eb.start, sb), cpvadd(eb.end, sb)))
                    outer = *meet;
            }
            put(outer, 0);
            put(joint, maxAlpha);
            tri(v - 2, v - 1, v + 1);
            tri(v - 2, v + 1, v);
        }
    }

    // End cap.
    const cpVect z = side(edges.back().dir);
    const int v = vertIndex;
    put(cpvadd(edges.back().end, cpvmult(z, w + soft)), 0);
    put(cpvadd(edges.back().end, cpvmult(z, w)), maxAlpha);
    tri(v - 2, v - 1, v + 1);
    tri(v - 2, v + 1, v);
}
