// The world's queries over its physics space: what overlaps a circle or a shape, what metal a ray or a
// point meets, which surface edge lies nearest, whether a point can be walked on or roped to.
//
// The physics library reports shapes in an order of its own. Wherever that order would decide the
// answer, the shapes are taken nearest first (to the query's centre, or along the ray), then in the
// order they joined the space, so the same scene always gives the same answer.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/GameRunner.h"
#include "physics/ChipmunkPrivate.h"
#include "physics/MetalArea.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "physics/SpikeArea.h"
#include "physics/SurfaceOutline.h"
#include "platform/Log.h"

namespace {

constexpr uint64_t kKillyType = 13;
constexpr uint64_t kMetalType = 25;
constexpr uint64_t kSpikeType = 38;
constexpr uint64_t kSlipperyType = 48;
constexpr uint64_t kSlideType = 53;
constexpr uint64_t kWindType = 73;
constexpr uint32_t kTrajectoryLayers = 65;  // layer bits 0 and 6
// findMetalWithRayFrom stretches the ray to this length whatever the target's distance, so a
// target 10 units away still gives a ray 1000 units long in that direction.
constexpr double kRayLength = 1000.0;

// One overlap result; distance stays zero when the query has no centre, so sorting then falls back
// to the order shapes joined the space.
struct Hit {
    cpShape* shape;
    cpContactPointSet contacts;
    double distance;
};

bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Ties are broken by the shape's hashid.
cpHashValue shapeOrder(const cpShape* s) { return s->hashid; }

void sortHits(std::vector<Hit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // Example: two shapes at the same distance from the centre are ordered by hashid alone;
        // the stable sort keeps equal entries as reported.
        if (a.distance != b.distance) return a.distance < b.distance;
        return shapeOrder(a.shape) < shapeOrder(b.shape);
    });
}

// Every shape overlapping the query shape (placed already), nearest to `centre` first when one is
// given, else in the order the shapes joined the space.
std::vector<Hit> overlapping(PhysicsSpace* space, cpShape* query, const cpVect* centre) {
    std::vector<Hit> hits;
    if (!space || !query) return hits;
    space->shapeQuery(query, [&](cpShape* s, const cpContactPointSet& set) {
        double d = 0;
        // cpShapePointQuery gives a signed distance that is negative when the centre lies inside
        // s, so a shape the centre is deep inside sorts before one it only reaches.
        if (centre) d = cpShapePointQuery(s, *centre, nullptr);
        hits.push_back({s, set, d});
    });
    sortHits(hits);
    return hits;
}

// A temporary body-less circle at the point, meeting every shape.
struct TempCircle {
    // The circle has no body and is placed directly at the point with an identity rotation.
    TempCircle(float radius, cpVect at) {
        shape = GameRunner::circleShapeLogging("FEWR", nullptr, radius, cpvzero);
        PhysicsShape::placeDetached(shape, at, cpv(1, 0));
    }
    // Freed on every way out of the query scope; copying is deleted so the shape cannot be freed
    // twice.
    ~TempCircle() { PhysicsShape::freeShape(shape); }
    TempCircle(const TempCircle&) = delete;
    TempCircle& operator=(const TempCircle&) = delete;
    cpShape* shape;
};

// Keeps result and shapes parallel, so result[i] is the owner of shapes[i];
// findClosestEntityWithRadius relies on this.
void fill(QueryResult* r, const std::vector<Hit>& hits) {
    for (const Hit& h : hits) {
        // Shapes the result's own filter rejects are skipped in both lists.
        if (!r->accepts(h.shape)) continue;
        r->result.emplace_back(shapeOwner(h.shape));
        r->shapes.push_back(h.shape);
    }
}

// Segment hits, nearest first.
struct SegmentHit {
    cpShape* shape;
    double t;
    cpVect normal;
};

std::vector<SegmentHit> segmentHits(PhysicsSpace* space, cpVect a, cpVect b) {
    std::vector<SegmentHit> hits;
    // A null space or a non-finite endpoint gives no hits instead of a query.
    if (!space || !finite(a) || !finite(b)) return hits;
    space->segmentQuery(a, b, PhysicsShape::kAllLayers, 0,
                        [&](cpShape* s, cpFloat t, cpVect n) { hits.push_back({s, t, n}); });
    std::stable_sort(hits.begin(), hits.end(), [](const SegmentHit& x, const SegmentHit& y) {
        if (x.t != y.t) return x.t < y.t;
        return shapeOrder(x.shape) < shapeOrder(y.shape);
    });
    return hits;
}

// A result of its own for a safe query, else the runner's shared one reset to the type.
RefPtr<QueryResult> resultFor(GameRunner* runner, int32_t side, uint64_t type, bool safe) {
    // An unsafe query returns the runner's single shared result, which the next unsafe query
    // resets, so callers must not keep it; this path does not use side.
    if (!safe) return runner->sharedQueryResult()->resetWithType(type, nullptr);
    auto r = makeRef<QueryResult>(side, type);
    r->gameRunner = runner;
    return r;
}

// hitLocation is start + (end − start)·t: from (0,0) to (100,0) with t = 0.25 it lands on (25,0).
void recordHit(RayCastResult* r, const SegmentHit& h, bool found) {
    r->hitLocation = cpvadd(r->start, cpvmult(cpvsub(r->end, r->start), h.t));
    r->normal = h.normal;
    r->targetedBody = cpShapeGetBody(h.shape);
    r->shape = h.shape;
    // The found flag is separate so that a blocking hit can record where it is without counting as
    // found.
    r->hitFound = found;
}

}  // namespace

QueryResult* GameRunner::sharedQueryResult() {
    // Created on first use and reused after that.
    if (!sharedQueryResult_) {
        sharedQueryResult_ = makeRef<QueryResult>();
        sharedQueryResult_->gameRunner = this;
    }
    return sharedQueryResult_.get();
}

// ---- owner-object queries ----

RefPtr<QueryResult> GameRunner::findEntitiesWithRadius(float radius, cpVect origin, int32_t side, uint64_t type,
                                                       bool safe) {
    RefPtr<QueryResult> r = resultFor(this, side, type, safe);
    // A non-finite origin or radius returns the empty result without querying.
    if (!finite(origin) || !std::isfinite(radius)) return r;
    TempCircle circle(radius, origin);
    fill(r.get(), overlapping(space_.get(), circle.shape, &origin));
    return r;
}

RefPtr<QueryResult> GameRunner::findEntitiesWithShape(cpShape* shape, cpVect position, int32_t side, uint64_t type,
                                                      bool safe) {
    RefPtr<QueryResult> r = resultFor(this, side, type, safe);
    if (!shape || !finite(position)) return r;
    // Only a shape outside any space can have its body swapped for the query.
    if (cpShapeGetSpace(shape)) {
        zlog::error("GameRunner: a shape in a space cannot be moved for a query; nothing found");
        return r;
    }
    // The shape rides a temporary body at the position for the duration of the query.
    cpBody* own = cpShapeGetBody(shape);
    cpBody* temp = PhysicsBody::newBody(1, 1);
    setBodyOwner(temp, this);
    cpBodySetPosition(temp, position);
    // While the query runs the shape rides the temporary body, so it is tested at position.
    cpShapeSetBody(shape, temp);
    fill(r.get(), overlapping(space_.get(), shape, nullptr));
    cpShapeSetBody(shape, own);
    // The original body is put back and the bounding box recomputed from it; a shape that had no
    // body keeps the box from the temporary position.
    if (own) cpShapeCacheBB(shape);
    PhysicsBody::freeBody(temp);
    return r;
}

RefPtr<QueryResult> GameRunner::findEntitiesWithShape(cpShape* shape, int32_t, uint64_t type) {
    // Uses the shared result, ignores the side argument, and tests the shape where it already is;
    // a null shape finds nothing.
    RefPtr<QueryResult> r = sharedQueryResult()->resetWithType(type, nullptr);
    fill(r.get(), overlapping(space_.get(), shape, nullptr));
    return r;
}

RefPtr<QueryResult> GameRunner::findEntitiesWithRadius(float radius, cpVect origin, QueryIncludePolicy* policy) {
    // Type 0, with the policy doing the filtering.
    RefPtr<QueryResult> r = sharedQueryResult()->resetWithType(0, policy);
    if (!finite(origin) || !std::isfinite(radius)) return r;
    TempCircle circle(radius, origin);
    fill(r.get(), overlapping(space_.get(), circle.shape, &origin));
    return r;
}

RefPtr<QueryResult> GameRunner::findEntitiesWithShape(cpShape* shape, uint32_t layerMask, QueryIncludePolicy* policy) {
    // Returns null, not an empty result, when the shape is null or nothing in the mask's layers
    // touches its bounding box; the mask only gates whether the overlap query runs.
    if (!shape || !anythingInLayers(layerMask, cpShapeGetBB(shape))) return nullptr;
    RefPtr<QueryResult> r = sharedQueryResult()->resetWithType(0, policy);
    fill(r.get(), overlapping(space_.get(), shape, nullptr));
    return r;
}

RefPtr<QueryResult> GameRunner::findEntitiesWithShapeInTrajLayer(cpShape* shape, QueryIncludePolicy* policy) {
    return findEntitiesWithShape(shape, kTrajectoryLayers, policy);
}

RefPtr<QueryResult> GameRunner::findCollisionsWithRadius(float radius, cpVect origin, QueryIncludePolicy* policy) {
    RefPtr<QueryResult> r = sharedQueryResult()->resetWithType(0, policy);
    if (!finite(origin) || !std::isfinite(radius)) return r;
    TempCircle circle(radius, origin);
    for (const Hit& h : overlapping(space_.get(), circle.shape, &origin)) {
        if (!r->accepts(h.shape)) continue;
        auto record = makeRef<RayCastResult>();
        // Without contact points the record keeps its default hitLocation.
        if (h.contacts.count > 0) {
            const auto& c = h.contacts.points[0];
            // The location is the midpoint of the first contact's two points, one on each shape.
            record->hitLocation = cpvlerp(c.pointA, c.pointB, 0.5);
        }
        record->normal = h.contacts.normal;
        record->shape = h.shape;
        // Each accepted shape gets a record of its own, stored in result where the other queries
        // store the owner.
        r->result.emplace_back(record.get());
        r->shapes.push_back(h.shape);
    }
    return r;
}

bool GameRunner::anythingInLayers(uint32_t layers, cpBB box) {
    // Created on first use; its flag stays set after the call until the next one resets it.
    if (!anythingFoundResult_) anythingFoundResult_ = makeRef<AnythingFoundResult>();
    anythingFoundResult_->somethingFound = false;
    // A box with any non-finite side finds nothing without querying.
    if (!std::isfinite(box.l) || !std::isfinite(box.b) || !std::isfinite(box.r) || !std::isfinite(box.t)) return false;
    space_->bbQuery(box, layers, 0, [&](cpShape*) { anythingFoundResult_->somethingFound = true; });
    return anythingFoundResult_->somethingFound;
}

Ref* GameRunner::findClosestEntityWithRadius(float radius, cpVect origin, int32_t side, uint64_t type) {
    RefPtr<QueryResult> r = findEntitiesWithRadius(radius, origin, side, type);
    Ref* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < r->result.size(); ++i) {
        cpBody* body = cpShapeGetBody(r->shapes[i]);
        // Bodiless shapes are measured from their centre of gravity instead of a body position.
        cpVect p = body ? cpBodyGetPosition(body) : cpShapeGetCenterOfGravity(r->shapes[i]);
        const float d = static_cast<float>(cpvdistsq(p, origin));
        // Squared distances are compared, and a tie keeps the earlier shape in nearest-first
        // order; with no results this returns null.
        if (!best || d < bestDistance) {
            best = r->result[i].get();
            bestDistance = d;
        }
    }
    return best;
}

std::vector<RefPtr<PhysConstruct>> GameRunner::constructsOfSubType(int32_t subType) {
    std::vector<RefPtr<PhysConstruct>> out;
    for (auto& c : constructs_) {
        // Constructs without a sub-type are skipped.
        if (auto s = c->subType(); s && *s == subType) out.push_back(c);
    }
    return out;
}

// ---- metal and surfaces ----

cpShape* GameRunner::findMetalAt(cpVect point, double radius) {
    if (!finite(point) || !std::isfinite(radius)) return nullptr;
    TempCircle circle(static_cast<float>(radius), point);
    for (const Hit& h : overlapping(space_.get(), circle.shape, &point))
        if (cpShapeGetCollisionType(h.shape) == kMetalType) return h.shape;
    return nullptr;
}

RefPtr<RayCastResult> GameRunner::findMetalBetween(cpVect a, cpVect b) {
    auto r = makeRef<RayCastResult>();
    r->start = a;
    // With no metal or killing shape on the segment, hitFound and the hit fields keep their
    // defaults.
    r->end = b;
    // The nearest metal or killing shape decides: a killing shape in front of metal blocks the ray.
    for (const SegmentHit& h : segmentHits(space_.get(), a, b)) {
        const uint64_t type = cpShapeGetCollisionType(h.shape);
        if (type != kMetalType && type != kKillyType) continue;
        recordHit(r.get(), h, type == kMetalType);
        break;
    }
    return r;
}

RefPtr<RayCastResult> GameRunner::findMetalWithRayFrom(cpVect start, cpVect target) {
    // A start point inside a killing shape yields a default result, with start and end left unset.
    if (findClosestEntityWithRadius(0, start, kQuerySide, kKillyType)) return makeRef<RayCastResult>();
    cpVect dir = cpvsub(target, start);
    const double len = cpvlength(dir);
    // A zero-length or non-finite direction returns a result whose start and end are both start,
    // without a ray.
    if (!(len > 0) || !std::isfinite(len)) {
        auto r = makeRef<RayCastResult>();
        r->start = start;
        r->end = start;
        return r;
    }
    RefPtr<RayCastResult> r = findMetalBetween(start, cpvadd(start, cpvmult(dir, kRayLength / len)));
    // A metal hit whose point lies inside a killing shape is recorded but no longer counts as
    // found.
    if (r->hitFound && findClosestEntityWithRadius(0, r->hitLocation, kQuerySide, kKillyType)) r->hitFound = false;
    return r;
}

RefPtr<RayCastResult> GameRunner::findFirstObjetFrom(cpVect a, cpVect b, QueryIncludePolicy* policy) {
    auto r = makeRef<RayCastResult>();
    r->start = a;
    r->end = b;
    r->includePolicy = policy;
    // With no policy nothing is searched, and the result holds only the endpoints.
    if (!policy) return r;
    for (const SegmentHit& h : segmentHits(space_.get(), a, b)) {
        if (!policy->includeShape(h.shape)) continue;
        recordHit(r.get(), h, true);
        break;
    }
    return r;
}

Edge* GameRunner::findNearesEdgeAt(cpVect point, float radius, cpVect preferredNormal) {
    // Owners with several metal shapes can appear more than once here, which is why asked filters
    // them.
    RefPtr<QueryResult> metals = findEntitiesWithRadius(radius, point, kQuerySide, kMetalType);
    std::vector<Edge*> edges;
    std::unordered_set<Ref*> asked;
    for (auto& owner : metals->result) {
        // Each owner is asked once even if several of its shapes lie within the radius.
        if (!asked.insert(owner.get()).second) continue;
        auto* metal = dynamic_cast<MetalArea*>(owner.get());
        if (!metal) continue;
        // A metal area without an edge within the radius is passed over; the others may have one.
        if (Edge* e = metal->findEdgesWithCircleAt(point, radius)) edges.push_back(e);
    }
    if (edges.empty()) return nullptr;
    Edge* best = nullptr;
    float bestDot = -std::numeric_limits<float>::infinity();
    for (Edge* e : edges) {
        // The edge whose normal best matches preferredNormal wins, and on a tie the earlier one
        // stays: with preferred (0,1), an edge of normal (0,1) scores 1 and beats one of normal
        // (1,0) at 0.
        const float d = static_cast<float>(cpvdot(e->normal(), preferredNormal));
        if (!best || d > bestDot) {
            best = e;
            bestDot = d;
        }
    }
    return best;
}

bool GameRunner::isSlideableAt(cpVect point) {
    // A radius-0 circle tests only the point itself.
    return !findEntitiesWithRadius(0, point, kQuerySide, kSlideType)->empty();
}

bool GameRunner::isUnwalkableAt(cpVect point) {
    // Any slippery shape at the point decides at once, before the spike areas are asked.
    if (!findEntitiesWithRadius(0, point, kQuerySide, kSlipperyType)->empty()) return true;
    for (auto* spike : findEntitiesWithRadius(0, point, kQuerySide, kSpikeType)->resultAs<SpikeArea>())
        if (!spike->canBeWalkedIn()) return true;
    return false;
}

bool GameRunner::isUnropableAt(cpVect point) {
    if (!findEntitiesWithRadius(0, point, kQuerySide, kSlipperyType)->empty()) return true;
    for (auto* wind : findEntitiesWithRadius(0, point, kQuerySide, kWindType)->resultAs<SpikeArea>())
        if (!wind->canBeNinjaRopedIn()) return true;
    return false;
}

bool GameRunner::isUnwalkableAtStepPos(StepPosition* position) {
    // A null position counts as walkable.
    if (!position) return false;
    // The edge's own type is checked first, and then the areas at the step point.
    if (Edge* edge = position->edge(); edge && edge->type() == kSlipperyType) return true;
    return isUnwalkableAt(position->stepPosition());
}

bool GameRunner::lineOfSightFrom(cpVect a, cpVect b, float maxLength) {
    cpVect d = cpvsub(b, a);
    const double len = cpvlength(d);
    // A longer segment is cut down to maxLength from a: a at (0,0), b at (300,0), max 100 gives b
    // at (100,0).
    if (len > maxLength && len > 0) b = cpvadd(a, cpvmult(d, maxLength / len));
    // Only a found metal hit blocks sight; a killing shape nearer than any metal leaves hitFound
    // false, so sight counts as clear.
    return !findMetalBetween(a, b)->hitFound;
}
