/*
 * Builds slime pools as sensor constructs and answers how deep a point lies in slime. The
 * constructor gives each of the three shape lists its own collision type and layers. findSlimeAt
 * moves one shared circle to the point and first queries the inner shapes, where any hit means
 * full depth. Otherwise it queries the outer shapes and grades depth from each owning area's inner
 * outline. initializeLevel must create the shared query before findSlimeAt can return a result.
 */
#include "effects/SlimeAreaConstruct.h"

#include <algorithm>
#include <cmath>

#include "core/GameRunner.h"
#include "core/QueryResult.h"
#include "level/Edge.h"
#include "physics/PhysicsShape.h"

namespace {

RefPtr<SlimeQuery>& shared() {
    // The query is function-local, so it lasts for the whole run; each level replaces it, and it
    // stays null until the first initializeLevel.
    static RefPtr<SlimeQuery> query;
    return query;
}

std::vector<cpShape*> allOf(const std::vector<cpShape*>& centre, const std::vector<cpShape*>& inner,
                            const std::vector<cpShape*>& outer) {
    std::vector<cpShape*> all;
    // Null entries are dropped, and the order is centre, then inner, then outer.
    for (const auto* list : {&centre, &inner, &outer})
        for (cpShape* s : *list)
            if (s) all.push_back(s);
    return all;
}

void makeSensors(const std::vector<cpShape*>& shapes, uint64_t type, uint32_t layers) {
    for (cpShape* s : shapes) {
        if (!s) continue;
        cpShapeSetCollisionType(s, type);
        PhysicsShape::setGroup(s, SlimeAreaConstruct::kShapeGroup);
        PhysicsShape::setLayers(s, layers);
        cpShapeSetSensor(s, true);
        if (cpBody* b = cpShapeGetBody(s); b && cpBodyGetType(b) != CP_BODY_TYPE_STATIC) cpBodyActivate(b);
    }
}

// The shortest distance from the point to the segment a-b.
double distanceToSegment(cpVect p, cpVect a, cpVect b) {
    const cpVect ab = cpvsub(b, a);
    const double len2 = cpvlengthsq(ab);
    // Example: with a=(0,0), b=(10,0) and p=(15,3), t is clamped to 1 and the distance is √34 ≈
    // 5.83. A zero-length segment gives the distance to a.
    const double t = len2 > 0 ? std::clamp(cpvdot(cpvsub(p, a), ab) / len2, 0.0, 1.0) : 0.0;
    return cpvdist(p, cpvadd(a, cpvmult(ab, t)));
}

// The distance over which the outer rim of a pool fades from full slime to none.
constexpr float kRimWidth = 50.0f;
// The depth added for each area whose edge the point lies behind; it is also the smallest total
// that findSlimeAt reports.
constexpr float kInsideStrength = 0.75f;

}  // namespace

// ---- SlimeQuery ----

SlimeQuery::SlimeQuery() { queryShape_ = GameRunner::circleShapeLogging("SLIME_QUERY", nullptr, 0.1f, cpvzero); }

SlimeQuery::~SlimeQuery() { PhysicsShape::freeShape(queryShape_); }

void SlimeQuery::updatePos(cpVect point, float radius) {
    // The radius cannot be changed in place, so each call frees the old circle and makes a new
    // one.
    PhysicsShape::freeShape(queryShape_);
    queryShape_ = GameRunner::circleShapeLogging("SLIME_QUERY", nullptr, radius, cpvzero);
    PhysicsShape::placeDetached(queryShape_, point, cpv(1, 0));
}

// ---- SlimeAreaConstruct ----

void SlimeAreaConstruct::initializeLevel() { shared() = SlimeQuery::init(); }

SlimeQuery* SlimeAreaConstruct::sharedQuery() { return shared().get(); }

SlimeAreaConstruct::SlimeAreaConstruct(cpBody* body, const std::vector<cpShape*>& innerShapes,
                                       const std::vector<cpShape*>& centerShapes, const std::vector<cpShape*>& outerShapes)
    : SimpleConstruct(kCollisionType, body, allOf(centerShapes, innerShapes, outerShapes), nullptr),
      innerShapes_(innerShapes),
      centerShapes_(centerShapes),
      outerShapes_(outerShapes) {
    setAffectedByGravity(false);
    setIsSensor(true);
    makeSensors(innerShapes_, kInnerType, kInnerLayers);
    makeSensors(centerShapes_, kCentreType, kCentreLayers);
    makeSensors(outerShapes_, kOuterType, kOuterLayers);
    postInit();
}

bool SlimeAreaConstruct::handleCollisionWith(cpShape*, cpVect, cpVect, float) { return false; }

void SlimeAreaConstruct::setGroupToGroup2(bool group2, bool textured, bool glowing) {
    group2_ = group2;
    textured_ = textured;
    glowing_ = glowing;
    // A textured area that does not glow keeps its previous colour.
    if (glowing || !textured) color_ = glowing ? 2 : 1;
}

RefPtr<SlimeQueryResult> SlimeAreaConstruct::findSlimeAt(cpVect point, float radius) {
    SlimeQuery* query = sharedQuery();
    GameRunner* world = GameRunner::instance();
    // Non-finite input, a missing world or a missing query gives no result, and the physics space
    // is not touched.
    if (!query || !world || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(radius)) return nullptr;

    query->updatePos(point, radius);
    query->setTargetType(kInnerType);
    PhysicsShape::setLayers(query->queryShape(), kInnerLayers);
    RefPtr<QueryResult> inner = world->findEntitiesWithShape(query->queryShape(), kInnerLayers, query);
    // Any inner hit counts as full slime: depth 1, marked inside the edge, with the fixed normal
    // (1,0).
    if (inner && !inner->empty()) return SlimeQueryResult::resultWithNormal(cpv(1, 0), true, 1);

    query->setTargetType(kOuterType);
    PhysicsShape::setLayers(query->queryShape(), kOuterLayers);
    RefPtr<QueryResult> outer = world->findEntitiesWithShape(query->queryShape(), kOuterLayers, query);
    if (!outer || outer->empty()) return nullptr;
    // The shared result object is reused by the next query: take the owners first.
    std::vector<SlimeAreaConstruct*> areas;
    // An area with several outer shapes hit is counted once.
    for (auto* a : outer->resultAs<SlimeAreaConstruct>())
        if (std::find(areas.begin(), areas.end(), a) == areas.end()) areas.push_back(a);

    cpVect sum = cpvzero, lastNormal = cpvzero;
    bool any = false;
    float s = 0;
    for (SlimeAreaConstruct* area : areas) {
        SurfaceOutline* edges = area->innerEdges();
        // The edge search is widened by the rim width, so edges up to 50 points beyond the radius
        // count.
        Edge* edge = edges ? edges->findEdgesWithCircleAt(point, radius + kRimWidth) : nullptr;
        if (!edge) continue;
        const cpVect n = edge->normal();
        // A point behind the edge's normal is inside: the normal counts fully and 0.75 is added to
        // the depth.
        if (cpvdot(cpvsub(point, edge->startPoint()), n) < 0) {
            sum = cpvadd(sum, n);
            s += kInsideStrength;
        } else {
            const float l = static_cast<float>(distanceToSegment(point, edge->startPoint(), edge->endPoint()));
            const float k = std::clamp((l - radius) / kRimWidth, 0.0f, 1.0f);
            // Example with radius 0.1: at a distance of 10.1, k = 0.2 and f = 0.96² ≈ 0.92; at
            // 25.1, k = 0.5 and f = 0.5625.
            const float f = (1 - k * k) * (1 - k * k);
            sum = cpvadd(sum, cpvmult(n, f));
            // Each rim hit folds into the running depth: with s = 0.75 and f = 0.5, s becomes
            // 0.375 + 0.75 = 1.125, which is reported as 1.
            s = s * f + std::max(s, f);
        }
        lastNormal = n;
        any = true;
    }
    // A single rim hit needs f of at least 0.75, which means k ≤ about 0.366, or within about 18
    // points of the edge beyond the radius.
    if (!any || s < kInsideStrength) return nullptr;
    // Opposite edges can cancel out: the last edge's normal stands in for a sum without direction.
    const cpVect normal = cpvlength(sum) > 1e-9 ? cpvnormalize(sum) : lastNormal;
    return SlimeQueryResult::resultWithNormal(normal, false, std::min(s, 1.0f));
}
