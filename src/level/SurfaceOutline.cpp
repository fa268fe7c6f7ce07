/*
 * Keeps a loop of edges that may follow a construct, and answers nearest-edge questions about it.
 * When collisions are asked for, each edge gets a static segment shape in a private Chipmunk
 * space, with the edge as the shape's user data. Each query turns world points into the
 * construct's frame with toLocal, collects candidate edges with a circle probe, and then ranks
 * them. It ranks by distance, by a matching normal, or by aiming direction through
 * EdgeClosenessResult, whose compare orders two results. Construction indexes and links the edges
 * and adds their shapes before building outline sections. The destructor undoes those links.
 */
#include "level/SurfaceOutline.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "physics/PhysConstruct.h"
#include "physics/PhysicsShape.h"

// ---------------------------------------------------------------- EdgeClosenessResult

void EdgeClosenessResult::resetWithEdge(Edge* edge) {
    // Only the flags are cleared. t1_, t2_, cutDist_ and dotAngle_ keep stale values until the
    // matching mark or limit call sets them.
    edge_ = edge;
    isCut_ = startLimited_ = endLimited_ = startIsCloser_ = isBackWards_ = false;
}

void EdgeClosenessResult::limitStart(float t) {
    startLimited_ = true;
    t1_ = t;
}

void EdgeClosenessResult::limitEnd(float t) {
    endLimited_ = true;
    t2_ = t;
}

void EdgeClosenessResult::markCut(float distance) {
    isCut_ = true;
    // A negative distance means the crossing lies behind; it is stored as a magnitude with the
    // backwards flag set, so -4 gives cutDist_ 4 and isBackWards_ true.
    if (distance < 0) {
        isBackWards_ = true;
        distance = -distance;
    }
    cutDist_ = distance;
}

void EdgeClosenessResult::markAngle(float angle, bool isStart) {
    startIsCloser_ = isStart;
    dotAngle_ = angle;
    // A negative cosine means the edge lies against the aiming direction.
    isBackWards_ = angle < 0;
}

void EdgeClosenessResult::replaceWith(const EdgeClosenessResult* other) {
    // A null or self copy does nothing.
    if (!other || other == this) return;
    edge_ = other->edge_;
    isCut_ = other->isCut_;
    cutDist_ = other->cutDist_;
    dotAngle_ = other->dotAngle_;
    startLimited_ = other->startLimited_;
    endLimited_ = other->endLimited_;
    t1_ = other->t1_;
    t2_ = other->t2_;
    startIsCloser_ = other->startIsCloser_;
    isBackWards_ = other->isBackWards_;
}

// A result of -1 means this result is the better one. The order is: a result without an edge
// loses, forward beats backwards, two cuts compare by the smaller cut distance, a cut beats no
// cut, and otherwise the larger dotAngle_ wins (0.9 against 0.5 gives -1).
int EdgeClosenessResult::compare(const EdgeClosenessResult* other) const {
    if (!edge_) return 1;
    if (!other || !other->edge_) return -1;
    if (isBackWards_ != other->isBackWards_) return isBackWards_ ? 1 : -1;
    if (isCut_ && other->isCut_) {
        if (cutDist_ == other->cutDist_) return 0;
        return cutDist_ < other->cutDist_ ? -1 : 1;
    }
    if (isCut_ != other->isCut_) return isCut_ ? -1 : 1;
    if (dotAngle_ == other->dotAngle_) return 0;
    return dotAngle_ > other->dotAngle_ ? -1 : 1;
}

cpVect EdgeClosenessResult::closestPointInGlobalCoordsFrom(cpVect from, cpVect towards) const {
    if (!edge_) return from;
    // A cut result is the crossing of the line through from and towards with the edge.
    if (isCut_) {
        if (from.x == towards.x && from.y == towards.y) {
            // The search aimed along the construct's x axis; so does the crossing.
            PhysConstruct* c = edge_->construct();
            towards = cpvadd(from, c ? c->rot() : cpv(1, 0));
        }
        return edge_->intersectionPointsOfLineFrom(from, towards);
    }
    cpVect s = edge_->startPoint(), e = edge_->endPoint();
    // Otherwise the closer endpoint is used, or the clipped point on the edge. With s (0,0), e
    // (4,0) and t1_ 0.25 this gives (1,0).
    if (startIsCloser_) return startLimited_ ? cpvadd(s, cpvmult(cpvsub(e, s), t1_)) : s;
    return endLimited_ ? cpvadd(s, cpvmult(cpvsub(e, s), t2_)) : e;
}

// ---------------------------------------------------------------- construction

RefPtr<SurfaceOutline> SurfaceOutline::initWithEdges(std::vector<RefPtr<Edge>> edges, std::vector<std::string> shapes,
                                                     std::string uniqueName, PhysConstruct* followedConstruct,
                                                     bool collisions) {
    auto o = makeRef<SurfaceOutline>();
    o->followedConstruct_ = followedConstruct;
    o->edges_ = std::move(edges);
    // Null edges are dropped before indexing, so the indices run 0..n-1 without gaps.
    std::erase(o->edges_, nullptr);
    o->shapeNames_ = std::move(shapes);
    o->uniqueName_ = std::move(uniqueName);
    // Without a space, createShapeFor returns null and the circle queries find nothing.
    if (collisions) o->surfaceSpace_ = cpSpaceNew();
    int i = 0;
    for (const RefPtr<Edge>& e : o->edges_) {
        e->setIndexInSurface(i++);
        e->setSurfaceOutline(o.get());
        if (cpShape* shape = o->createShapeFor(e.get())) {
            cpSpaceAddShape(o->surfaceSpace_, shape);
            o->edgeShapes_.push_back(shape);
        }
    }
    if (o->surfaceSpace_) cpSpaceStep(o->surfaceSpace_, 0.1);
    // Sections are built only after every edge knows its index and outline.
    o->initOutlineSections();
    return o;
}

SurfaceOutline::~SurfaceOutline() {
    if (surfaceSpace_) {
        // Shapes are removed from the space before they are freed, and the space is freed last.
        for (cpShape* shape : edgeShapes_) {
            cpSpaceRemoveShape(surfaceSpace_, shape);
            cpShapeFree(shape);
        }
        cpSpaceFree(surfaceSpace_);
    }
    for (const RefPtr<Edge>& e : edges_) {
        // An edge that has been moved to another outline keeps that outline.
        if (e->surfaceOutline() == this) e->setSurfaceOutline(nullptr);
        e->setOulineSection(nullptr);
    }
    outlineSections_.clear();
    // Edges that someone else still holds must not point at neighbours that go with the outline.
    std::unordered_set<const Edge*> survivors;
    for (const RefPtr<Edge>& e : edges_)
        if (e->retainCount() > 1) survivors.insert(e.get());
    for (const Edge* s : survivors) {
        Edge* e = const_cast<Edge*>(s);
        // For example, in a loop A→B→C where only B is held elsewhere, B's next and previous
        // pointers are both cleared.
        if (!survivors.count(e->nextEdge())) e->setNextEdge(nullptr);
        if (!survivors.count(e->previousEdge())) e->setPreviousEdge(nullptr);
    }
}

cpShape* SurfaceOutline::createShapeFor(Edge* edge) {
    if (!surfaceSpace_ || !edge) return nullptr;
    // Segments use local coordinates on the space's static body, which is why the queries convert
    // points with toLocal.
    cpShape* shape = cpSegmentShapeNew(cpSpaceGetStaticBody(surfaceSpace_), edge->localSP(), edge->localEP(), 0);
    cpShapeSetUserData(shape, edge);
    return shape;
}

void SurfaceOutline::initOutlineSections() {
    outlineSections_.clear();
    const size_t n = edges_.size();
    if (n == 0) return;
    // This looks for the first edge whose type differs from the one before it. If there is none,
    // the whole loop becomes one section made from the last edge.
    size_t first = n;
    for (size_t i = 1; i < n; ++i) {
        if (edges_[i]->type() != edges_[i - 1]->type()) {
            first = i;
            break;
        }
    }
    if (first == n) {
        outlineSections_.push_back(edges_[n - 1]->createOutlineSection());
        return;
    }
    Edge* e = edges_[first].get();
    // The walk follows nextEdge for at most n steps and starts a new section at each change of
    // type. With types A A B B, first is 2, so sections start at edge 2 and at edge 0, whose
    // previous edge 3 is B.
    for (size_t k = 0; e && k < n; ++k) {
        Edge* prev = e->previousEdge();
        if (e == edges_[first].get() || !prev || prev->type() != e->type()) outlineSections_.push_back(e->createOutlineSection());
        e = e->nextEdge();
        if (e == edges_[first].get()) break;
    }
}

// ---------------------------------------------------------------- queries

cpVect SurfaceOutline::toLocal(cpVect p) const {
    PhysConstruct* c = followedConstruct_.get();
    if (!c) return p;
    // This maps a world point into the followed construct's frame; with no construct, points stay
    // in world coordinates.
    return cpvunrotate(cpvsub(p, c->pos()), c->rot());
}

namespace {
void collectEdge(cpShape* shape, cpContactPointSet*, void* data) {
    auto* out = static_cast<std::vector<Edge*>*>(data);
    // Shapes without an edge are skipped.
    if (auto* e = static_cast<Edge*>(cpShapeGetUserData(shape))) out->push_back(e);
}
}  // namespace

std::vector<Edge*> SurfaceOutline::findEdgesWithCircleAt2(cpVect point, float radius) {
    std::vector<Edge*> found;
    if (!surfaceSpace_) return found;
    // The probe's offset carries the local point, so it is placed at the origin with no rotation.
    // It is never added to the space and is freed after the query.
    cpShape* probe = PhysicsShape::newCircle(nullptr, radius, toLocal(point));
    PhysicsShape::placeDetached(probe, cpvzero, cpv(1, 0));
    cpSpaceShapeQuery(surfaceSpace_, probe, collectEdge, &found);
    cpShapeFree(probe);
    return found;
}

Edge* SurfaceOutline::findEdgesWithCircleAt(cpVect point, float radius) {
    Edge* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    const float r2 = radius * radius;
    for (Edge* e : findEdgesWithCircleAt2(point, radius)) {
        float d = static_cast<float>(cpvlengthsq(e->shortestDisplacementTo(point)));
        // An edge counts only if it lies strictly inside the radius and is no farther than the
        // current best; all distances are squared.
        if (!(d < r2 && d <= bestD)) continue;
        // A clear difference (1 or more in squared units) or a non-neighbour simply replaces the
        // best, which is never farther away.
        if (std::fabs(d - bestD) >= 1 || !e->isNextTo(best)) {
            best = e;
            bestD = d;
            continue;
        }
        // Neighbours at nearly the same distance: prefer the one that faces the point more.
        cpVect corner = best == e->nextEdge() ? e->endPoint() : best->endPoint();
        cpVect rel = cpvsub(point, corner);
        float l = static_cast<float>(cpvdot(rel, e->normal()));
        float m = static_cast<float>(cpvdot(rel, best->normal()));
        // For example, l 0.5 and m 0.2 picks e.
        if ((l > 0 && m > 0 && l > m) || (l > 0 && m <= 0) || (l < 0 && m < 0)) {
            best = e;
            bestD = d;
        }
    }
    return best;
}

Edge* SurfaceOutline::findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance) {
    const double m2 = maxDistance * maxDistance;
    for (Edge* e : findEdgesWithCircleAt2(point, maxDistance)) {
        cpVect s = e->startPoint(), end = e->endPoint(), d = e->dir(), n = e->normal();
        // Normals must be almost parallel, with a dot product of 0.999 or more; the first matching
        // candidate in query order is returned.
        if (static_cast<float>(cpvdot(normal, n)) < 0.999f) continue;
        if (cpvdistsq(point, s) > m2 && static_cast<float>(cpvdot(cpvsub(point, s), d)) < 0) continue;
        if (cpvdistsq(point, end) > m2 && static_cast<float>(cpvdot(cpvsub(point, end), d)) > 0) continue;
        // This is the point's offset from the edge's line along the normal; its squared length is
        // the squared perpendicular distance.
        cpVect q = cpvmult(n, cpvdot(cpvsub(point, s), n) / cpvdot(n, n));
        if (static_cast<float>(cpvlengthsq(q)) < m2) return e;
    }
    return nullptr;
}

RefPtr<EdgeClosenessResult> SurfaceOutline::findClosestEdgesWithDirectionFrom(cpVect from, cpVect to, float radius) {
    std::vector<Edge*> candidates = findEdgesWithCircleAt2(from, radius);
    cpVect f = toLocal(from), t = toLocal(to);
    cpVect delta = cpvsub(t, f);
    double len = cpvlength(delta);
    // A zero-length aim falls back to the local x axis.
    cpVect u = len > 0 ? cpvmult(delta, 1.0 / len) : cpv(1, 0);
    const double r2 = static_cast<float>(radius * radius);

    RefPtr<EdgeClosenessResult> best;
    auto working = makeRef<EdgeClosenessResult>();
    for (Edge* e : candidates) {
        // best is created only when there is a candidate, so with no candidates the result is
        // null.
        if (!best) best = makeRef<EdgeClosenessResult>();
        working->resetWithEdge(e);
        cpVect s = e->localSP(), end = e->localEP();
        cpVect a = cpvsub(s, f);
        // An endpoint outside the circle is moved to where the edge meets the circle, and that
        // parameter is remembered for closestPointInGlobalCoordsFrom.
        if (cpvlengthsq(a) > r2) {
            float t1 = e->collisionT1FromCenter(f, radius);
            a = cpvsub(cpvadd(s, cpvmult(cpvsub(end, s), t1)), f);
            working->limitStart(t1);
        }
        cpVect b = cpvsub(end, f);
        if (cpvlengthsq(b) > r2) {
            float t2 = e->collisionT2FromCenter(f, radius);
            b = cpvsub(cpvadd(s, cpvmult(cpvsub(end, s), t2)), f);
            working->limitEnd(t2);
        }
        float ca = static_cast<float>(u.x * a.y - u.y * a.x);
        float cb = static_cast<float>(u.x * b.y - u.y * b.x);
        // Cross products with opposite signs, or a zero, mean the edge touches or straddles the
        // aiming line.
        bool crosses = ca == 0 || cb == 0 || (ca < 0) != (cb < 0);
        bool cut = false;
        if (crosses) {
            // Without a direction (F = T) the aiming line runs along the frame's x axis.
            cpVect q = cpvsub(e->intersectionPointsOfLineFromInLocalCoordinates(f, len > 0 ? t : cpvadd(f, u)), f);
            // Only a crossing ahead of from counts as a cut. Its squared distance is stored, so
            // cutDist_ holds a squared length here.
            if (static_cast<float>(cpvdot(u, q)) > 0) {
                working->markCut(static_cast<float>(cpvlengthsq(q)));
                cut = true;
            }
        }
        if (!cut) {
            double la = cpvlength(a), lb = cpvlength(b);
            if (!(la > 0) || !(lb > 0)) {
                // An endpoint lying exactly at from counts as straight ahead (angle 1), and the
                // start is marked closer when the start is the one at from.
                working->markAngle(1, !(la > 0));
            } else {
                float da = static_cast<float>(cpvdot(u, cpvmult(a, 1.0 / la)));
                float db = static_cast<float>(cpvdot(u, cpvmult(b, 1.0 / lb)));
                // The score is the larger cosine of the two endpoint directions. For example, da
                // 0.8 and db 0.3 give angle 0.8 with the start closer.
                working->markAngle(std::max(da, db), da > db);
            }
        }
        // The winner is copied into best, and working is reused for the next candidate.
        if (working->isCloserMatchThan(best.get())) best->replaceWith(working.get());
    }
    return best;
}

bool SurfaceOutline::edgeOnSurface(const Edge* edge) const {
    for (const RefPtr<Edge>& e : edges_)
        if (e.get() == edge) return true;
    return false;
}

void SurfaceOutline::updatePosition() {
    PhysConstruct* c = followedConstruct_.get();
    if (!c) return;
    cpVect pos = c->pos(), rot = c->rot();
    // The pose is stored only when it differs from the one last stored; with no construct nothing
    // changes.
    if (cpvdistsq(pos, parentOldPos_) > 0 || cpvdistsq(rot, parentOldRot_) > 0) {
        parentOldPos_ = pos;
        parentOldRot_ = rot;
    }
}
