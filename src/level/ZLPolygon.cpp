/*
 * Keeps each polygon as a closed ring of vertices, builds and caches its edges, and breaks it into
 * convex clockwise pieces for the physics library. Vertices live in owned_ for the polygon's whole
 * life; allPoints_ and the prevP/nextP links hold only the current ring. Any change to the ring
 * must set edgesDirty, so that the next call to edges() rebuilds the edge ring and its in/out
 * links. Most tests walk the ring with iteratorNext() from firtsPoint_ to lastPoint_, capped at
 * pointCount() steps. The factories add the points, make the ring clockwise and mostly remove
 * repeated and in-line vertices.
 */
#include "level/ZLPolygon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "physics/ChipmunkHelper.h"

namespace {
// Absolute tolerance used both for matching vertex positions and for merging near-repeated
// vertices.
constexpr double kTolerance = 0.0001;

// Z component of the 2D cross product: positive when b turns left of a. For a = (1,0) and b =
// (0,1) this gives 1.
double cross(cpVect a, cpVect b) { return a.x * b.y - a.y * b.x; }

// Cross product of (b - a) and (c - b) with every coordinate in single precision.
float crossF(cpVect a, cpVect b, cpVect c) {
    float ux = static_cast<float>(b.x) - static_cast<float>(a.x);
    float uy = static_cast<float>(b.y) - static_cast<float>(a.y);
    float vx = static_cast<float>(c.x) - static_cast<float>(b.x);
    float vy = static_cast<float>(c.y) - static_cast<float>(b.y);
    return ux * vy - uy * vx;
}

// The distance test alone would decide the result, because a distance below the tolerance already
// keeps each axis below it.
bool samePosition(cpVect a, cpVect b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance && cpvdist(a, b) < kTolerance;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// ZLPoint

ZLPoint* ZLPoint::iteratorNext() const { return parent && this == parent->lastPoint() ? nullptr : nextP; }

// A null pointer is never the same vertex; otherwise the same object or a position within
// kTolerance.
bool ZLPoint::isSame(const ZLPoint* other) const {
    if (!other) return false;
    return other == this || samePosition(pos, other->pos);
}

ZLEdge* ZLPoint::otherEdge(const ZLEdge* edge) const { return edge == inEdge ? outEdge : inEdge; }

std::string ZLPoint::description() const { return fmt::format("({:f}, {:f})", pos.x, pos.y); }

// ---------------------------------------------------------------------------------------------
// ZLEdge

ZLEdge::ZLEdge(ZLPoint* start, ZLPoint* end, ZLPolygon* parent) : startP_(start), endP_(end), parentPol_(parent) {
    recalc();
    // Constructing an edge rewires both end points, so the last edge built on a vertex is the one
    // its inEdge/outEdge report.
    start->outEdge = this;
    end->inEdge = this;
}

// A zero-length edge divides by zero here, which is why the header marks nDir as possibly
// non-finite.
void ZLEdge::recalc() {
    dir = cpvsub(endP_->pos, startP_->pos);
    double len = cpvlength(dir);
    nDir = cpv(dir.x / len, dir.y / len);
}

// Accepts either direction, so A->B matches B->A. This is how neighbouring clockwise pieces, which
// run a shared edge in opposite directions, are found.
bool ZLEdge::isSame(const ZLEdge* o) const {
    if (!o) return false;
    if (o == this) return true;
    return (startP_->isSame(o->startP_) && endP_->isSame(o->endP_)) ||
           (startP_->isSame(o->endP_) && endP_->isSame(o->startP_));
}

bool ZLEdge::sameEndpointsWith(const ZLEdge* o) const {
    return o && startP_->isSame(o->startP_) && endP_->isSame(o->endP_);
}

// Edges next to each other in one ring always share an end point, so they never count as crossing.
bool ZLEdge::commonEndPointWith(const ZLEdge* o) const {
    return o && (startP_->isSame(o->startP_) || startP_->isSame(o->endP_) || endP_->isSame(o->startP_) ||
                 endP_->isSame(o->endP_));
}

std::optional<cpVect> ZLEdge::intersectionPointWith(const ZLEdge* o) const {
    if (!o || commonEndPointWith(o)) return std::nullopt;
    return ChipmunkHelper::intersectionPointL1Start(startP_->pos, endP_->pos, o->startP_->pos, o->endP_->pos);
}

ZLEdge* ZLEdge::otherEdge(const ZLEdge* edge) const { return edge == prevEdge ? nextEdge : prevEdge; }

std::string ZLEdge::description() const {
    return fmt::format("({:f}, {:f}) -> ({:f}, {:f})", startP_->pos.x, startP_->pos.y, endP_->pos.x, endP_->pos.y);
}

// ---------------------------------------------------------------------------------------------
// ZLIntersectionPoint

ZLIntersectionPoint::ZLIntersectionPoint(cpVect point, ZLEdge* p, ZLEdge* q) : intersectionPoint(point) {
    cpVect pd = cpvsub(p->endPosition(), p->startPosition());
    cpVect qd = cpvsub(q->endPosition(), q->startPosition());
    // The sign is read after narrowing to float. For p along (1,0) and q along (0,1), c = 1 > 0,
    // so p enters the crossing and q leaves it.
    float c = static_cast<float>(cross(pd, qd));
    if (c > 0) {
        inEdge_ = p;
        outEdge_ = q;
    } else if (c < 0) {
        inEdge_ = q;
        outEdge_ = p;
    } else {
        // Parallel: the edge starting nearer to the crossing leaves it.
        double dp = cpvdistsq(p->startPosition(), point), dq = cpvdistsq(q->startPosition(), point);
        // On a tie the distances are equal, so q becomes the leaving edge.
        outEdge_ = dp < dq ? p : q;
        inEdge_ = outEdge_ == p ? q : p;
    }
}

// ---------------------------------------------------------------------------------------------
// ZLPolygon: ring maintenance

ZLPolygon::~ZLPolygon() = default;

std::vector<cpVect> ZLPolygon::ringPositions() const {
    std::vector<cpVect> out;
    out.reserve(allPoints_.size());
    // The guard stops the walk after pointCount() steps even if the links no longer close back on
    // lastPoint_.
    size_t guard = allPoints_.size();
    for (ZLPoint* p = firtsPoint_; p && guard-- > 0; p = p->iteratorNext()) out.push_back(p->pos);
    return out;
}

// The new vertex is spliced in between lastPoint_ and firtsPoint_. A lone first vertex keeps null
// links, and adding a second one closes the ring A<->B in both directions.
void ZLPolygon::addPoint(cpVect position) {
    edgesDirty = true;
    owned_.push_back(std::make_unique<ZLPoint>(position, this));
    ZLPoint* p = owned_.back().get();
    allPoints_.push_back(p);
    if (!firtsPoint_) {
        firtsPoint_ = lastPoint_ = p;
        return;
    }
    lastPoint_->nextP = p;
    firtsPoint_->prevP = p;
    p->prevP = lastPoint_;
    p->nextP = firtsPoint_;
    lastPoint_ = p;
}

// Splices p out of the ring and out of allPoints_, but leaves it in owned_, so the object stays
// valid.
void ZLPolygon::unlink(ZLPoint* p) {
    if (p->prevP) p->prevP->nextP = p->nextP;
    if (p->nextP) p->nextP->prevP = p->prevP;
    if (p == firtsPoint_) firtsPoint_ = p->nextP == p ? nullptr : p->nextP;
    if (p == lastPoint_) lastPoint_ = p->prevP == p ? nullptr : p->prevP;
    auto it = std::find(allPoints_.begin(), allPoints_.end(), p);
    if (it != allPoints_.end()) allPoints_.erase(it);
    // When a two-vertex ring A,B loses A, B's links both point back at B; they are cleared here to
    // match the link-free form a lone vertex has in addPoint.
    if (allPoints_.size() == 1) {
        // A lone vertex has no neighbours.
        allPoints_[0]->prevP = allPoints_[0]->nextP = nullptr;
        firtsPoint_ = lastPoint_ = allPoints_[0];
    } else if (allPoints_.empty()) {
        firtsPoint_ = lastPoint_ = nullptr;
    }
}

// Only vertices of this polygon are removed. edgesDirty is left unchanged, so callers set it, as
// removeDegenerateVerts does.
void ZLPolygon::removePoint(ZLPoint* p) {
    if (!p || p->parent != this) return;
    unlink(p);
    p->prevP = p->nextP = nullptr;
}

void ZLPolygon::clipEar(ZLPoint* p) {
    if (!p || p->parent != this) return;
    ZLPoint* prev = p->prevP;
    ZLPoint* next = p->nextP;
    unlink(p);
    // The clipped vertex keeps its own links.
    p->prevP = prev;
    // After the clip, p->prevP and p->nextP still name the vertices it sat between, although
    // neither links back to it.
    p->nextP = next;
    edgesDirty = true;
}

// The next pointer is saved before each swap. For A->B->C, after the walk the links run C->B->A
// with firtsPoint_ = C, and allPoints_ keeps its old order.
void ZLPolygon::invert() {
    size_t guard = allPoints_.size();
    ZLPoint* p = firtsPoint_;
    while (p && guard-- > 0) {
        ZLPoint* oldNext = p->nextP;
        std::swap(p->prevP, p->nextP);
        if (p == lastPoint_) break;
        p = oldNext;
    }
    std::swap(firtsPoint_, lastPoint_);
    edgesDirty = true;
    isInverted = true;
}

// A rebuild destroys every earlier ZLEdge, so edge pointers obtained before a ring change no
// longer point at live objects.
const std::vector<ZLEdge*>& ZLPolygon::edges() {
    if (!edgesDirty) return edges_;
    edgesDirty = false;
    // Clears the links on every owned vertex, including removed ones, so no vertex still points to
    // a destroyed edge.
    for (auto& p : owned_) p->inEdge = p->outEdge = nullptr;
    edgeStore_.clear();
    edges_.clear();
    size_t guard = allPoints_.size();
    for (ZLPoint* p = firtsPoint_; p && guard-- > 0; p = p->iteratorNext()) {
        ZLPoint* n = p->iteratorNext();
        if (!n) break;
        edgeStore_.push_back(std::make_unique<ZLEdge>(p, n, this));
    }
    // The closing edge is added only when at least one edge exists. One vertex gives no edges; two
    // give A->B and B->A.
    if (!edgeStore_.empty()) edgeStore_.push_back(std::make_unique<ZLEdge>(lastPoint_, firtsPoint_, this));
    for (auto& e : edgeStore_) edges_.push_back(e.get());
    size_t n = edges_.size();
    // Modulo n links the last edge back to the first, so nextEdge/prevEdge form a cycle.
    for (size_t i = 0; i < n; ++i) {
        edges_[i]->nextEdge = edges_[(i + 1) % n];
        edges_[(i + 1) % n]->prevEdge = edges_[i];
    }
    return edges_;
}

double ZLPolygon::area() {
    double sum = 0;
    for (ZLEdge* e : edges()) {
        cpVect s = e->startPosition(), t = e->endPosition();
        // Each edge adds the trapezoid term (x change)·(y sum). For the clockwise square
        // (0,0),(0,1),(1,1),(1,0) only the top edge adds (1)(2) = 2, twice the area of 1.
        sum += (t.x - s.x) * (t.y + s.y);
    }
    return sum;
}

// Cleaning comes first, so the winding is judged on the cleaned ring.
void ZLPolygon::makeFinal() {
    removeDegenerateVerts();
    if (!isClockwise()) invert();
}

// Tells whether w is parallel to the edge from v's predecessor to v. Double precision is tried
// first, then float, and a zero in either one counts.
bool ZLPolygon::point(const ZLPoint* v, cpVect w) const {
    if (!v || !v->prevP) return false;
    cpVect d = cpvsub(v->pos, v->prevP->pos);
    if (w.y * d.x - w.x * d.y == 0) return true;
    float dx = static_cast<float>(v->pos.x) - static_cast<float>(v->prevP->pos.x);
    float dy = static_cast<float>(v->pos.y) - static_cast<float>(v->prevP->pos.y);
    return static_cast<float>(w.y) * dx - static_cast<float>(w.x) * dy == 0;
}

void ZLPolygon::removeDegenerateVerts() {
    // Repeated vertices (the closing pair last-first is left to the straight-corner pass).
    if (firtsPoint_ != lastPoint_) {
        // After a removal p stays put, so a run of near-equal vertices collapses onto the first
        // vertex of the run.
        ZLPoint* p = firtsPoint_;
        while (allPoints_.size() >= 2) {
            ZLPoint* r = p->nextP;
            if (!r || r == firtsPoint_) break;
            // The distance is narrowed to float before it is compared with kTolerance.
            double d = static_cast<float>(cpvdist(p->pos, r->pos));
            if (d < kTolerance) {
                edgesDirty = true;
                removePoint(r);
                // Removing r when it was lastPoint_ makes p the new last vertex, so the walk has
                // reached the end.
                if (p == lastPoint_) break;
            } else {
                if (r == lastPoint_) break;
                p = r;
            }
        }
    }
    // Vertices exactly in line with their neighbours; the first vertex is never tested.
    ZLPoint* r = firtsPoint_;
    if (r == lastPoint_) return;
    while (allPoints_.size() >= 2) {
        ZLPoint* s = r->nextP;
        if (!s || s == firtsPoint_) break;
        // Asks whether r, s and s's successor lie on one line. For r = (0,0), s = (1,0), next =
        // (2,0): w = (-1,0), d = (1,0), cross 0, so s goes. A spike that doubles back on itself is
        // also in line and goes too.
        if (point(s->nextP, cpvsub(r->pos, s->pos))) {
            edgesDirty = true;
            removePoint(s);
            if (r == lastPoint_) break;
        } else {
            if (s == lastPoint_) break;
            r = s;
        }
    }
}

// Compares every pair of ring vertices against the tolerance, so the cost is quadratic in
// pointCount().
bool ZLPolygon::containsDegenerateVerts() const {
    for (size_t i = 0; i < allPoints_.size(); ++i)
        for (size_t j = i + 1; j < allPoints_.size(); ++j)
            if (allPoints_[i]->isSame(allPoints_[j])) return true;
    return false;
}

bool ZLPolygon::intersectsWith(ZLPolygon* other) {
    if (!other) return false;
    // Edges are compared pairwise. Equal edges are skipped, which also skips each edge against
    // itself when other == this.
    const std::vector<ZLEdge*> mine = edges();
    const std::vector<ZLEdge*>& theirs = other->edges();
    for (ZLEdge* e : mine)
        for (ZLEdge* f : theirs)
            if (!e->isSame(f) && e->intersectsWith(f)) return true;
    return false;
}

// Stored external errors are returned before any geometric check runs. An empty result means all
// the checks passed.
std::vector<std::string> ZLPolygon::validatePolygon() {
    if (!externalErrors_.empty()) return externalErrors_;
    if (intersectsWith(this)) return {"Polygon interesects with itself"};
    if (containsDegenerateVerts()) return {"Polygon contains degenerate verts"};
    return {};
}

// The owner receives a pointer to the stored list, which stays valid until the errors are next
// changed.
void ZLPolygon::setError(const std::string& text) {
    externalErrors_ = {text};
    if (parentObj) parentObj->onPolygonError(&externalErrors_);
}

void ZLPolygon::clearErrors() {
    externalErrors_.clear();
    if (parentObj) parentObj->onPolygonError(nullptr);
}

// At each edge its first crossing with a later edge is taken, and the loop between them is cut
// off. For the bow-tie (0,0),(1,1),(1,0),(0,1), edge 0 crosses edge 2 at (0.5,0.5), giving
// (0,0),(0.5,0.5),(0,1).
RefPtr<ZLPolygon> ZLPolygon::unintersect() {
    const std::vector<ZLEdge*> e = edges();
    size_t n = e.size();
    std::vector<cpVect> out;
    bool found = false;
    size_t i = 0;
    // The closing edge is only ever the later edge of a pair, never the one being walked.
    while (n > 1 && i < n - 1) {
        out.push_back(e[i]->startPosition());
        bool cut = false;
        for (size_t k = i + 1; k < n; ++k) {
            if (auto x = e[i]->intersectionPointWith(e[k])) {
                out.push_back(*x);
                found = cut = true;
                i = k + 1;
                break;
            }
        }
        if (!cut) ++i;
    }
    // When nothing crosses, this same polygon is returned, not a copy.
    if (!found) return RefPtr<ZLPolygon>(this);
    out.push_back(lastPoint_->pos);
    return polygonFromPoints(out.data(), static_cast<int>(out.size()), parentObj);
}

// Each vertex moves by distance along the unit bisector of its two edge normals. On a clockwise
// ring the left normal points outward, so a positive distance grows the outline. At a square
// corner the move is 0.707·distance from each edge.
RefPtr<ZLPolygon> ZLPolygon::offset(float distance) const {
    RefPtr<ZLPolygon> result = makeRef<ZLPolygon>();
    if (allPoints_.size() < 2) {
        for (cpVect p : ringPositions()) result->addPoint(p);
        return result;
    }
    auto leftNormal = [](cpVect from, cpVect to) {
        cpVect d = cpvsub(to, from);
        double len = cpvlength(d);
        return len > 0 ? cpv(-d.y / len, d.x / len) : cpvzero;
    };
    // The walk starts at the second vertex and follows nextP around the ring, so the output's
    // first vertex is the source's second.
    ZLPoint* s = firtsPoint_->nextP;
    for (size_t k = 0; k < allPoints_.size(); ++k, s = s->nextP) {
        cpVect nIn = leftNormal(s->prevP->pos, s->pos);
        cpVect nOut = leftNormal(s->pos, s->nextP->pos);
        cpVect sum = cpvadd(nIn, nOut);
        double len = cpvlength(sum);
        // If the two normals cancel, as at a spike, the incoming normal is used instead.
        cpVect bisector = len > 0 ? cpvmult(sum, 1.0 / len) : nIn;
        result->addPoint(cpvadd(s->pos, cpvmult(bisector, distance)));
    }
    return result;
}

bool ZLPolygon::convexContainsPoint(cpVect q) const {
    if (allPoints_.size() < 2) return true;
    bool first = true, side = false;
    size_t guard = allPoints_.size();
    for (ZLPoint* p = firtsPoint_; p && guard-- > 0; p = p->iteratorNext()) {
        cpVect next = p->nextP->pos;
        // Only requires q to lie on the same side of every edge, so it works for either winding. A
        // point on an edge line gives false, like interior points of a clockwise ring, so boundary
        // points count as inside there.
        bool s = static_cast<float>(cross(cpvsub(next, p->pos), cpvsub(q, p->pos))) > 0;
        if (first) {
            side = s;
            first = false;
        } else if (s != side) {
            return false;
        }
    }
    return true;
}

// True for a right turn or a straight line at b, which is what a convex corner of a clockwise ring
// gives.
bool ZLPolygon::vectConvexCheck(cpVect a, cpVect b, cpVect c) { return cross(cpvsub(b, a), cpvsub(c, b)) <= 0; }

bool ZLPolygon::convexCheck(cpVect a, cpVect b, cpVect c, bool useDoubles) {
    if (useDoubles) return cross(cpvsub(b, a), cpvsub(c, b)) > 0;
    return crossF(a, b, c) > 0;
}

// Each corner is checked through the ring links, so the wrap-around triples are included. A
// counter-clockwise ring reverses the triple, which flips the sign of the test.
bool ZLPolygon::isConvex() {
    if (allPoints_.size() < 2) return true;
    bool cw = isClockwise();
    ZLPoint* p = firtsPoint_;
    for (size_t k = 0; k < allPoints_.size(); ++k, p = p->nextP) {
        ZLPoint* b = p->nextP;
        ZLPoint* c = b->nextP;
        bool ok = cw ? vectConvexCheck(p->pos, b->pos, c->pos) : vectConvexCheck(c->pos, b->pos, p->pos);
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Decomposition

bool ZLPolygon::isEar(const ZLPoint* p) const {
    // For v = (0,1), next = (1,1), prev = (0,0): (1,0) x (0,-1) = -1 < 0, so v is a convex corner
    // of a clockwise ring.
    if (!p || !p->nextP || !p->prevP) return false;
    cpVect n = p->nextP->pos, v = p->pos, r = p->prevP->pos;
    float ax = static_cast<float>(n.x) - static_cast<float>(v.x);
    float ay = static_cast<float>(n.y) - static_cast<float>(v.y);
    float bx = static_cast<float>(r.x) - static_cast<float>(v.x);
    float by = static_cast<float>(r.y) - static_cast<float>(v.y);
    float cf = ax * by - ay * bx;
    double cd = cross(cpvsub(n, v), cpvsub(r, v));
    // A flat corner, zero in both precisions, counts as an ear, so straight and spike vertices get
    // clipped away.
    if (cf == 0 && cd == 0) return true;
    // If only one precision gives zero, or either turns left, this is not an ear.
    if (cf >= 0 || cd >= 0) return false;
    return allPointsOutsideTriangleOf(p, true) && allPointsOutsideTriangleOf(p, false);
}

bool ZLPolygon::allPointsOutsideTriangleOf(const ZLPoint* p, bool useDoubles) const {
    const ZLPoint* prev = p->prevP;
    const ZLPoint* next = p->nextP;
    // The triangle prev->p->next is clockwise, so a point strictly right of all three sides lies
    // strictly inside it.
    auto below = [useDoubles](cpVect a, cpVect b, cpVect r) {
        // (b - a) x (r - a) < 0
        if (useDoubles) return cross(cpvsub(b, a), cpvsub(r, a)) < 0;
        float ux = static_cast<float>(b.x) - static_cast<float>(a.x);
        float uy = static_cast<float>(b.y) - static_cast<float>(a.y);
        float wx = static_cast<float>(r.x) - static_cast<float>(a.x);
        float wy = static_cast<float>(r.y) - static_cast<float>(a.y);
        return ux * wy - uy * wx < 0;
    };
    // A vertex lying on the new diagonal prev-next (strictly between its ends) also blocks the ear:
    // cutting there would hand out a triangle that reaches across a notch of the outline.
    auto onDiagonal = [useDoubles](cpVect a, cpVect b, cpVect r) {
        double c, d, len;
        if (useDoubles) {
            c = cross(cpvsub(b, a), cpvsub(r, a));
            d = cpvdot(cpvsub(r, a), cpvsub(b, a));
            len = cpvdot(cpvsub(b, a), cpvsub(b, a));
        } else {
            float ux = static_cast<float>(b.x) - static_cast<float>(a.x);
            float uy = static_cast<float>(b.y) - static_cast<float>(a.y);
            float wx = static_cast<float>(r.x) - static_cast<float>(a.x);
            float wy = static_cast<float>(r.y) - static_cast<float>(a.y);
            c = ux * wy - uy * wx;
            d = ux * wx + uy * wy;
            len = ux * ux + uy * uy;
        }
        // For the diagonal (0,0)->(2,0) and r = (1,0): c = 0, d = 2, len = 4, so r lies between
        // the ends and blocks the ear.
        return c == 0 && d > 0 && d < len;
    };
    size_t guard = allPoints_.size();
    for (const ZLPoint* r = firtsPoint_; r && guard-- > 0; r = r->iteratorNext()) {
        // Vertices sitting on a triangle corner, within tolerance, never block the ear.
        if (r->isSame(p) || r->isSame(prev) || r->isSame(next)) continue;
        if (below(prev->pos, p->pos, r->pos) && below(p->pos, next->pos, r->pos) && below(next->pos, prev->pos, r->pos))
            return false;
        if (onDiagonal(next->pos, prev->pos, r->pos)) return false;
    }
    return true;
}

RefPtr<ZLPolygon> ZLPolygon::triangleFromPoint(const ZLPoint* p, ZLPolygonOwner* owner) {
    RefPtr<ZLPolygon> t = makeRef<ZLPolygon>();
    t->addPoint(p->pos);
    t->addPoint(p->nextP->pos);
    t->addPoint(p->prevP->pos);
    // p, next, prev keep the ring's cyclic order, so a convex corner is already clockwise. The
    // invert only runs for a flat triangle.
    if (!t->isClockwise()) t->invert();
    t->parentObj = owner;
    return t;
}

// The returned edge belongs to this polygon, which is what joinWith requires.
ZLEdge* ZLPolygon::findCommonEdgeWith(ZLPolygon* other) {
    if (!other) return nullptr;
    const std::vector<ZLEdge*> mine = edges();
    const std::vector<ZLEdge*>& theirs = other->edges();
    for (ZLEdge* e : mine)
        for (ZLEdge* f : theirs)
            if (e->isSame(f)) return e;
    return nullptr;
}

ZLPoint* ZLPolygon::pointAt(cpVect position) const {
    for (ZLPoint* p : allPoints_)
        if (samePosition(p->pos, position)) return p;
    return nullptr;
}

// Only joins if q runs the shared edge the other way (q2 just before q1), as neighbouring
// clockwise rings do. This triangle A,B,C with edge A->B and q = B,A,D give B,C,A,D.
RefPtr<ZLPolygon> ZLPolygon::joinWith(ZLPolygon* q, ZLEdge* e) {
    if (!q || !e || e->parentPol() != this) return nullptr;
    ZLPoint* q1 = q->pointAt(e->startPosition());
    ZLPoint* q2 = q->pointAt(e->endPosition());
    if (!q1 || !q2 || q1->prevP != q2) return nullptr;
    std::vector<float> xy;
    auto put = [&xy](cpVect v) {
        xy.push_back(static_cast<float>(v.x));
        xy.push_back(static_cast<float>(v.y));
    };
    size_t guard = allPoints_.size();
    // The walk goes from the edge's end round to its start, so all of this polygon's vertices are
    // taken once.
    ZLPoint* p = e->endP();
    while (p && guard-- > 0) {
        put(p->pos);
        if (p == e->startP()) break;
        p = p->nextP;
    }
    guard = q->pointCount();
    for (ZLPoint* r = q1->nextP; r && r != q2 && guard-- > 0; r = r->nextP) put(r->pos);
    // Two shared vertices are counted once. The count is capped by the collected pairs, so the
    // walks can only shorten it.
    int count = static_cast<int>(pointCount() + q->pointCount()) - 2;
    count = std::min(count, static_cast<int>(xy.size() / 2));
    return polygonFromVerts(xy.data(), count, parentObj);
}

std::vector<RefPtr<ZLPolygon>> ZLPolygon::convexPolygons() const {
    std::vector<RefPtr<ZLPolygon>> pieces;
    // The clone is not cleaned by clonePolygon, so it is cleaned here before the convexity test.
    RefPtr<ZLPolygon> s = clonePolygon(this);
    s->removeDegenerateVerts();
    if (!s->isConvex()) {
        ZLPolygon* last = nullptr;
        while (s->pointCount() >= 4) {
            ZLPoint* ear = nullptr;
            size_t guard = s->pointCount();
            // Takes the first ear in ring order from firtsPoint().
            for (ZLPoint* a = s->firtsPoint(); a && guard-- > 0; a = a->iteratorNext()) {
                if (s->isEar(a)) {
                    ear = a;
                    break;
                }
            }
            // No ear (a self-intersecting or numerically degenerate outline): keep the pieces found
            // so far and drop the remainder, which is not convex.
            if (!ear) break;
            // The triangle is built before the clip.
            RefPtr<ZLPolygon> t = triangleFromPoint(ear, parentObj);
            bool degenerate = t->containsDegenerateVerts();
            s->clipEar(ear);
            if (!degenerate) {
                // Each new triangle is merged only into the most recent piece, and only while the
                // merged result stays convex. A triangle that can neither merge nor pass isConvex
                // is dropped.
                if (!last) {
                    pieces.push_back(t);
                    last = t.get();
                } else {
                    ZLEdge* common = last->findCommonEdgeWith(t.get());
                    RefPtr<ZLPolygon> joined = common ? last->joinWith(t.get(), common) : nullptr;
                    if (joined && joined->isConvex()) {
                        pieces.back() = joined;
                        last = joined.get();
                    } else if (t->isConvex()) {
                        pieces.push_back(t);
                        last = t.get();
                    }
                }
            }
            s->removeDegenerateVerts();
            // Clipping stops as soon as the remainder is convex; the remainder then becomes the
            // last piece.
            if (s->isConvex()) break;
        }
    }
    if (s->isConvex()) pieces.push_back(s);
    std::vector<RefPtr<ZLPolygon>> result;
    for (auto& piece : pieces) {
        piece->makeFinal();
        // Tangled outlines can leave flat or inside-out remainders; the physics library only takes
        // convex clockwise pieces with an area.
        if (piece->pointCount() >= 3 && piece->isClockwise() && piece->isConvex()) result.push_back(piece);
    }
    return result;
}

// Works on a clone, so the sources are untouched. Clipping the first vertex each time fans around
// the last vertex: for A,B,C,D it gives (D,A,B) and then (D,B,C).
std::vector<cpVect> ZLPolygon::trianglesAsVectorWrappers(const std::vector<RefPtr<ZLPolygon>>& polygons) {
    std::vector<cpVect> out;
    for (const auto& source : polygons) {
        if (!source) continue;
        RefPtr<ZLPolygon> c = clonePolygon(source.get());
        while (c->pointCount() >= 3) {
            size_t count = c->pointCount();
            ZLPoint* f = c->firtsPoint();
            out.push_back(f->prevP->pos);
            out.push_back(f->pos);
            out.push_back(f->nextP->pos);
            // The last triangle is emitted without a clip.
            if (count < 4) break;
            c->clipEar(f);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Factories

RefPtr<ZLPolygon> ZLPolygon::polygonFromPoints(const cpVect* points, int nPoints, ZLPolygonOwner* owner) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    for (int i = 0; points && i < nPoints; ++i) p->addPoint(points[i]);
    // The winding is fixed before the cleanup, on the raw point list.
    if (!p->isClockwise()) p->invert();
    p->parentObj = owner;
    p->removeDegenerateVerts();
    return p;
}

RefPtr<ZLPolygon> ZLPolygon::polygonFromVerts(const float* xy, int nPoints, ZLPolygonOwner* owner) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    // xy holds interleaved x,y pairs; nPoints counts pairs, not floats.
    for (int i = 0; xy && i < nPoints; ++i) p->addPoint(cpv(xy[2 * i], xy[2 * i + 1]));
    if (!p->isClockwise()) p->invert();
    p->removeDegenerateVerts();
    p->parentObj = owner;
    return p;
}

RefPtr<ZLPolygon> ZLPolygon::polygonFromVWs(const std::vector<cpVect>& points, ZLPolygonOwner* owner) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    for (cpVect v : points) p->addPoint(v);
    if (!p->isClockwise()) p->invert();
    p->removeDegenerateVerts();
    p->parentObj = owner;
    return p;
}

// Copies positions in ring order, so an inverted source is copied as it is traversed. Repeated or
// in-line vertices are kept.
RefPtr<ZLPolygon> ZLPolygon::clonePolygon(const ZLPolygon* source) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    if (!source) return p;
    for (cpVect v : source->ringPositions()) p->addPoint(v);
    if (!p->isClockwise()) p->invert();
    p->parentObj = source->parentObj;
    return p;
}

RefPtr<ZLPolygon> ZLPolygon::polygonWithRadius(float radius, int nPoints) {
    RefPtr<ZLPolygon> p = makeRef<ZLPolygon>();
    if (nPoints <= 0) return p;
    // Points start at angle 0 and run counter-clockwise around the origin, so makeFinal turns the
    // ring round. For 4 points: (r,0),(0,r),(-r,0),(0,-r).
    float step = static_cast<float>(2 * M_PI / static_cast<float>(nPoints));
    float angle = 0;
    for (int i = 0; i < nPoints; ++i, angle += step) p->addPoint(cpv(radius * std::cos(angle), radius * std::sin(angle)));
    p->makeFinal();
    return p;
}

RefPtr<ZLPolygon> ZLPolygon::repositionPolygon(const ZLPolygon* source, cpVect dp, float rot, cpVect scale) {
    RefPtr<ZLPolygon> p = clonePolygon(source);
    p->edgesDirty = true;
    cpVect r = cpvforangle(rot);
    // Each vertex is scaled per axis, then rotated by rot (as cpvforangle's unit vector), then
    // moved by dp.
    for (ZLPoint* v : p->allPoints_) v->pos = cpvadd(dp, cpvrotate(cpv(scale.x * v->pos.x, scale.y * v->pos.y), r));
    // A mirror in exactly one axis reverses the winding, so the ring is inverted back to
    // clockwise. Negating both axes is a half turn and keeps the winding.
    if ((scale.x < 0) != (scale.y < 0)) p->invert();
    return p;
}
