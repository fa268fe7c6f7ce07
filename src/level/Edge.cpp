/*
 * Edge geometry and walking along surface loops. Each edge stores its local start, end, direction
 * and normal, and the world getters refresh a cache from the owning construct's pose before they
 * answer. Point tests build on those world values, while the InLocalCoordinates variants and the
 * circle parameters use the stored local values directly. Loop offsets must be filled edge by edge
 * in loop order by calcOffsetFromPreviousEdge before offset lookups, wrapping or step placement
 * are used. Step placement and nearest-position searches walk the previous/next links, with each
 * walk capped by loopEdgeCount.
 */
#include "level/Edge.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/Defaults.h"
#include "level/OutlineSection.h"
#include "level/StepPosition.h"
#include "level/SurfaceOutline.h"

namespace {
// Length in single precision, as loop offsets are kept.
float flen(cpVect v) { return static_cast<float>(cpvlength(v)); }
// Dot product narrowed to float, so the endpoint tests below compare in single precision.
float fdot(cpVect a, cpVect b) { return static_cast<float>(cpvdot(a, b)); }
}  // namespace

// ---------------------------------------------------------------- step positions and sections

RefPtr<StepPosition> StepPosition::positionAt(Edge* edge, cpVect point) {
    // Each factory here makes a new object and only stores the given values through its setters.
    auto p = makeRef<StepPosition>();
    p->setEdge(edge);
    p->setStepPosition(point);
    return p;
}

RefPtr<StepPositionWithOffset> StepPositionWithOffset::positionAt(Edge* edge, cpVect point, float offset) {
    auto p = makeRef<StepPositionWithOffset>();
    p->setEdge(edge);
    p->setStepPosition(point);
    p->setOffsetFromStart(offset);
    return p;
}

RefPtr<PosAndVel> PosAndVel::pos(cpVect pos, cpVect vel) {
    auto p = makeRef<PosAndVel>();
    p->setPos(pos);
    p->setVel(vel);
    return p;
}

RefPtr<OutlineSectionImpl> OutlineSectionImpl::sectionWithParent(SurfaceOutline* parent) {
    auto s = makeRef<OutlineSectionImpl>();
    s->initWithParent(parent);
    return s;
}

// Clearing the edges makes a reused section start empty.
void OutlineSectionImpl::initWithParent(SurfaceOutline* parent) {
    edges_.clear();
    parentOutline_ = parent;
}

void OutlineSectionImpl::setParentOutline(SurfaceOutline* parent) { parentOutline_ = parent; }

void OutlineSectionImpl::addEdge(Edge* edge) {
    // Null edges are ignored.
    if (edge) edges_.emplace_back(edge);
}

// ---------------------------------------------------------------- construction

RefPtr<Edge> Edge::edgeFrom(cpVect start, cpVect end, cpVect normal, uint64_t type) {
    auto e = makeRef<Edge>();
    e->initFrom(start, end, normal, type);
    return e;
}

// dir is derived from the two points only here; the setters keep it independent, so a later
// setStartPoint or setEndPoint leaves dir as it was.
void Edge::initFrom(cpVect start, cpVect end, cpVect normal, uint64_t type) {
    startPoint_ = start;
    endPoint_ = end;
    normal_ = normal;
    type_ = type;
    dir_ = cpvsub(end, start);
    // Forces the next world getter to recompute even if the construct's pose is unchanged; every
    // setter below does the same.
    cacheValid_ = false;
}

void Edge::setStartPoint(cpVect p) {
    startPoint_ = p;
    cacheValid_ = false;
}
void Edge::setEndPoint(cpVect p) {
    endPoint_ = p;
    cacheValid_ = false;
}
void Edge::setDir(cpVect d) {
    dir_ = d;
    cacheValid_ = false;
}
void Edge::setNormal(cpVect n) {
    normal_ = n;
    cacheValid_ = false;
}
void Edge::setConstruct(PhysConstruct* c) {
    construct_ = c;
    cacheValid_ = false;
}

// ---------------------------------------------------------------- world values

void Edge::assureClean() {
    // construct_ is weak, so get() yields null both for an edge that never had a construct and for
    // one whose construct is gone.
    PhysConstruct* c = construct_.get();
    if (!c) {
        // Without a construct the local frame is the world frame; a construct that has gone keeps
        // the last values.
        if (!cacheValid_) {
            cachedPos_ = cpvzero;
            cachedRot_ = cpv(1, 0);
            updateCachedValues();
        }
        return;
    }
    cpVect pos = c->pos();
    // Exact comparison: any change of position or rotation, however small, triggers a recompute,
    // and an invalid cache always does.
    if (cacheValid_ && pos.x == cachedPos_.x && pos.y == cachedPos_.y) {
        cpVect rot = c->rot();
        if (rot.x == cachedRot_.x && rot.y == cachedRot_.y) return;
        cachedPos_ = pos;
        cachedRot_ = rot;
    } else {
        cachedPos_ = pos;
        cachedRot_ = c->rot();
    }
    updateCachedValues();
}

void Edge::updateCachedValues() {
    // World point = construct position + local point rotated by the unit vector rot. Example: rot
    // (0, 1) turns local (1, 0) into (0, 1) before pos is added. Direction and normal are only
    // rotated, not translated.
    wStart_ = cpvadd(cachedPos_, cpvrotate(startPoint_, cachedRot_));
    wEnd_ = cpvadd(cachedPos_, cpvrotate(endPoint_, cachedRot_));
    wDir_ = cpvrotate(dir_, cachedRot_);
    wNormal_ = cpvrotate(normal_, cachedRot_);
    // The box spans just the two endpoints, since the edge is a straight segment.
    bbLeft_ = std::min(wStart_.x, wEnd_.x);
    bbRight_ = std::max(wStart_.x, wEnd_.x);
    bbBottom_ = std::min(wStart_.y, wEnd_.y);
    bbTop_ = std::max(wStart_.y, wEnd_.y);
    cacheValid_ = true;
}

cpVect Edge::startPoint() {
    assureClean();
    return wStart_;
}
cpVect Edge::endPoint() {
    assureClean();
    return wEnd_;
}
cpVect Edge::dir() {
    assureClean();
    return wDir_;
}
cpVect Edge::normal() {
    assureClean();
    return wNormal_;
}

bool Edge::isWalkable() const { return Defaults::walkableType(static_cast<int>(type_)); }

bool Edge::collidesWithBB(double left, double bottom, double right, double top) {
    assureClean();
    // Interval overlap on both axes with inclusive bounds, so boxes that only touch count as
    // colliding.
    return bbLeft_ <= right && left <= bbRight_ && bbBottom_ <= top && bottom <= bbTop_;
}

// ---------------------------------------------------------------- point tests

bool Edge::betweenEndPoints(cpVect p) { return cpvdot(cpvsub(p, startPoint()), dir()) >= 0; }

// True inside the strip across the edge bounded by the lines through both endpoints perpendicular
// to dir, bounds included; the distance from the edge's own line is ignored.
bool Edge::pointBetweenLimits(cpVect p) {
    cpVect d = dir();
    return cpvdot(cpvsub(p, startPoint()), d) >= 0 && cpvdot(cpvsub(p, endPoint()), d) <= 0;
}

// Near complement of pointBetweenLimits, computed in float; points exactly on either bounding line
// count as outside here and also pass pointBetweenLimits.
bool Edge::outsideNormalArea(cpVect p) {
    cpVect d = dir();
    return fdot(cpvsub(p, startPoint()), d) <= 0 || fdot(cpvsub(p, endPoint()), d) >= 0;
}

cpVect Edge::normalVectorTo(cpVect p) {
    cpVect n = normal();
    // Dividing by n·n projects onto the normal's direction even when the normal is not unit
    // length.
    return cpvmult(n, cpvdot(cpvsub(p, startPoint()), n) / cpvdot(n, n));
}

cpVect Edge::shortestDisplacementTo(cpVect p) {
    cpVect s = startPoint(), e = endPoint(), d = dir();
    // Behind the start or past the end, the nearest point is that endpoint. In between, the
    // displacement is measured along the normal, which equals the perpendicular only when the
    // normal is at right angles to dir.
    if (fdot(cpvsub(p, s), d) <= 0) return cpvsub(p, s);
    if (fdot(cpvsub(p, e), d) >= 0) return cpvsub(p, e);
    return normalVectorTo(p);
}

cpVect Edge::shortestDisplacementToInLocalCoordinates(cpVect p) const {
    // Same rule as shortestDisplacementTo, applied to the stored local values without touching the
    // cache.
    if (fdot(cpvsub(p, startPoint_), dir_) <= 0) return cpvsub(p, startPoint_);
    if (fdot(cpvsub(p, endPoint_), dir_) >= 0) return cpvsub(p, endPoint_);
    return cpvmult(normal_, cpvdot(cpvsub(p, startPoint_), normal_) / cpvdot(normal_, normal_));
}

float Edge::distanceFrom(cpVect p) { return flen(shortestDisplacementTo(p)); }

// Touching the circle counts as inside.
bool Edge::insideCircleAt(cpVect center, float radius) { return flen(shortestDisplacementTo(center)) <= radius; }

cpVect Edge::projectedPositionOnEdge(cpVect p) {
    cpVect s = startPoint(), d = dir();
    // Unclamped projection: t = (P - S)·D / D·D can fall outside 0..1.
    return cpvadd(s, cpvmult(d, cpvdot(cpvsub(p, s), d) / cpvdot(d, d)));
}

namespace {
// Solves for t on s + t (e - s) with t = cross(a - s, d) / cross(e - s, d), where d = b - a. t is
// not limited to 0..1, so the point may lie beyond the edge or beyond A and B.
cpVect lineCrossing(cpVect a, cpVect b, cpVect s, cpVect e) {
    cpVect d = cpvsub(b, a);
    float t = static_cast<float>((a.x * d.y - a.y * d.x - (d.y * s.x - d.x * s.y)) /
                                 (d.y * (e.x - s.x) - d.x * (e.y - s.y)));
    return cpvadd(s, cpvmult(cpvsub(e, s), t));
}

// Entering and leaving parameters of the segment s + t (e - s) against the circle; 0, 0 on a miss.
void circleParameters(cpVect s, cpVect e, cpVect c, float r, float& t1, float& t2) {
    // Quadratic a t² + b t + c = 0 from |f + t d| = r with f = s - centre. Example: s (0, 0), e
    // (4, 0), centre (2, 0), r 1 gives a 16, b -16, disc 64, so t1 0.25 and t2 0.75.
    cpVect f = cpvsub(s, c), d = cpvsub(e, s);
    float b = static_cast<float>(2 * cpvdot(f, d));
    float a = static_cast<float>(cpvdot(d, d));
    float disc = b * b - 4 * a * (static_cast<float>(cpvdot(f, f)) - r * r);
    // Written as !(disc >= 0) so that a NaN discriminant also counts as a miss.
    if (!(disc >= 0)) {
        t1 = t2 = 0;
        return;
    }
    float root = std::sqrt(disc);
    t1 = (-b - root) / (2 * a);
    t2 = (root - b) / (2 * a);
}
}  // namespace

cpVect Edge::intersectionPointsOfLineFrom(cpVect a, cpVect b) { return lineCrossing(a, b, startPoint(), endPoint()); }

cpVect Edge::intersectionPointsOfLineFromInLocalCoordinates(cpVect a, cpVect b) const {
    return lineCrossing(a, b, startPoint_, endPoint_);
}

// Uses the local endpoints, so the centre must be given in the edge's local frame; the same holds
// for collisionT2FromCenter.
float Edge::collisionT1FromCenter(cpVect center, float radius) const {
    float t1, t2;
    circleParameters(startPoint_, endPoint_, center, radius, t1, t2);
    return t1;
}

float Edge::collisionT2FromCenter(cpVect center, float radius) const {
    float t1, t2;
    circleParameters(startPoint_, endPoint_, center, radius, t1, t2);
    return t2;
}

// ---------------------------------------------------------------- loop offsets

int Edge::loopEdgeCount(int limit) const {
    // An outline's loop never holds more edges than the outline lists.
    if (surfaceOutline_ && !surfaceOutline_->edges().empty())
        return static_cast<int>(std::min<size_t>(surfaceOutline_->edges().size(), static_cast<size_t>(limit)));
    // Counting starts at 1 for this edge and stops on returning to it, on a null link, or at the
    // limit. Example: for B in the open chain A -> B -> C, the forward pass counts B and C and the
    // backward pass adds A, giving 3.
    int n = 1;
    const Edge* e = nextEdge_;
    for (; e && e != this && n < limit; e = e->nextEdge_) ++n;
    if (e == this || n >= limit) return n;
    // An open chain: add the edges behind this one.
    for (e = previousEdge_; e && e != this && n < limit; e = e->previousEdge_) ++n;
    return n;
}

void Edge::calcOffsetFromPreviousEdge() {
    // Offsets chain from the previous edge, so callers must run this along the loop in order,
    // starting from its first edge; an edge with no previous edge begins at 0.
    startOffset_ = previousEdge_ ? previousEdge_->endOffset_ : 0.0f;
    endOffset_ = startOffset_ + flen(dir_);
}

// On the first edge of a closed loop the previous edge is the last one, whose end offset is the
// full loop length.
float Edge::calcLoopLength() const { return previousEdge_ ? previousEdge_->endOffset_ : endOffset_; }

float Edge::calcOffsetAt(cpVect p) {
    cpVect s = startPoint(), d = cpvsub(endPoint(), s);
    double c = cpvdot(cpvsub(p, s), d);
    // Points behind the start clamp to startOffset. Example: S (0, 0), E (10, 0), startOffset 5
    // and P (3, 4) give c 30 and projection (3, 0), so the offset is 8.
    if (static_cast<float>(c) <= 0) return startOffset_;
    return startOffset_ + flen(cpvmult(d, c / cpvdot(d, d)));
}

cpVect Edge::posAtOffset(float offset) {
    cpVect s = startPoint(), e = endPoint();
    // Linear interpolation by (offset - startOffset) over the edge's offset span; offsets outside
    // the edge's range extrapolate along its line.
    return cpvadd(s, cpvmult(cpvsub(e, s), (offset - startOffset_) / (endOffset_ - startOffset_)));
}

Edge* Edge::findEdgeWithOffset(float offset, bool clockwise) {
    // Half-open range, so an offset equal to endOffset belongs to the next edge.
    auto holds = [offset](const Edge* e) { return e->startOffset_ <= offset && offset < e->endOffset_; };
    if (holds(this)) return this;
    // Visit both sides alternately; a loop of n edges is exhausted after n - 1 visits, a broken
    // one when both sides have ended.
    const int n = loopEdgeCount();
    Edge* fwd = this;
    Edge* bwd = this;
    int visited = 1;
    while (visited < n && (fwd || bwd)) {
        for (int side = 0; side < 2; ++side) {
            // clockwise decides which side moves first in each round: next links first when true,
            // previous links first when false.
            bool next = (side == 0) == clockwise;
            Edge*& cur = next ? fwd : bwd;
            if (!cur) continue;
            cur = next ? cur->nextEdge_ : cur->previousEdge_;
            // A side that ends or comes back to this edge is dropped, and the loop stops once both
            // sides are dropped.
            if (!cur || cur == this) {
                cur = nullptr;
                continue;
            }
            if (holds(cur)) return cur;
            if (++visited >= n) break;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- step positions

RefPtr<StepPositionWithOffset> Edge::findNextStepPositionFrom(float offset, float length, bool goingClockwise) {
    const float loop = loopLength_;
    float e = goingClockwise ? offset + length : offset - length;
    // Wrapping happens only with a positive finite loop length; otherwise the raw offset is
    // searched.
    if (loop > 0 && std::isfinite(loop)) {
        // Example with loop 100: offset 90 plus 30 gives 120, reduced to 20; offset 10 minus 30
        // gives -20, moved to 80. An offset exactly equal to the loop length maps to 0 to match
        // the half-open edge ranges.
        if (std::fabs(e) > loop) e = e - loop * std::trunc(e / loop);
        if (e < 0) e += loop;
        if (e == loop) e = 0;
    }
    Edge* edge = findEdgeWithOffset(e, goingClockwise);
    // When no edge holds the offset, this edge extrapolates to it.
    if (!edge) edge = this;
    return StepPositionWithOffset::positionAt(edge, edge->posAtOffset(e), e);
}

RefPtr<StepPosition> Edge::findNextStepPositionFrom(cpVect from, float lenght, bool goingClockwise) {
    Edge* edge = this;
    int loopCount = 0;      // edges of the loop, counted when the walk first passes a corner
    int steps = 0;          // corners passed
    float walkedInLap = 0;  // length consumed since the last full lap
    for (;;) {
        cpVect u = cpvnormalize(edge->dir());
        cpVect candidate = goingClockwise ? cpvadd(from, cpvmult(u, lenght)) : cpvsub(from, cpvmult(u, lenght));
        // A length of zero or less ends the walk on the current edge at once.
        if (lenght <= 0 || edge->pointBetweenLimits(candidate)) return StepPosition::positionAt(edge, candidate);
        cpVect corner = goingClockwise ? edge->endPoint() : edge->startPoint();
        Edge* next = goingClockwise ? edge->nextEdge_ : edge->previousEdge_;
        // An open chain stops at its last corner.
        if (!next) return StepPosition::positionAt(edge, corner);
        // Example: on (0, 0) -> (10, 0) from (4, 0) with length 10 clockwise, the candidate (14,
        // 0) is past the end, so 6 is spent reaching the corner and 4 is carried to the next edge.
        float step = flen(cpvsub(corner, from));
        lenght = lenght - step;
        walkedInLap += step;
        from = corner;
        edge = next;
        // Counted lazily, only when the walk first passes a corner.
        if (loopCount == 0) loopCount = loopEdgeCount();
        ++steps;
        if (steps % loopCount == 0) {
            // From the second lap on a lap runs corner to corner, the whole loop: drop further
            // whole laps at once instead of walking them.
            if (steps >= 2 * loopCount && walkedInLap > 0 && lenght > 2 * walkedInLap) lenght = std::fmod(lenght, walkedInLap);
            walkedInLap = 0;
        }
        // Hard cap on corners passed, so a walk that never settles still returns, at the last
        // corner reached.
        if (steps > 4 * loopCount + 16) return StepPosition::positionAt(edge, from);
    }
}

std::vector<RefPtr<StepPosition>> Edge::stepPositionsFrom(StepPosition* p, float spacing, int nSteps, bool goingClocwise) {
    // The first four steps get these amounts added to their length. Example with spacing 10:
    // lengths 12, 16, 30 and 40, each measured from p itself rather than from the previous step.
    static constexpr float kAdjustments[4] = {2, -4, 0, 0};
    std::vector<RefPtr<StepPosition>> out;
    if (!p || nSteps <= 0) return out;
    out.reserve(static_cast<size_t>(nSteps));
    for (int k = 0; k < nSteps; ++k) {
        float adjust = k < 4 ? kAdjustments[k] : 0.0f;
        // Each walk starts on this edge from p's point.
        out.push_back(findNextStepPositionFrom(p->stepPosition(), spacing * static_cast<float>(k + 1) + adjust, goingClocwise));
    }
    // Built nearest first, then reversed to farthest first.
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<RefPtr<StepPosition>> Edge::stepPositionsAround(StepPosition* p, float spacing, int nSteps) {
    std::vector<RefPtr<StepPosition>> out;
    if (!p) return out;
    if (nSteps < 0) nSteps = 0;
    // The odd step goes counter-clockwise. Example: 5 steps give 3 counter-clockwise positions,
    // then p, then 2 clockwise ones, 6 entries in all.
    int clockwise = nSteps / 2;
    out = stepPositionsFrom(p, spacing, nSteps - clockwise, false);
    out.emplace_back(p);
    std::vector<RefPtr<StepPosition>> cw = stepPositionsFrom(p, spacing, clockwise, true);
    // Inserted in reverse to turn farthest-first into nearest-first.
    out.insert(out.end(), cw.rbegin(), cw.rend());
    return out;
}

float Edge::distanceTo(StepPosition* target, cpVect from, bool goingClocwise) {
    if (!target) return 0;
    Edge* goal = target->edge();
    // On the same edge the straight distance is used, whatever the direction.
    if (goal == this) return flen(cpvsub(target->stepPosition(), from));
    float dist = flen(cpvsub(from, goingClocwise ? endPoint() : startPoint()));
    const int n = loopEdgeCount();
    Edge* e = goingClocwise ? nextEdge_ : previousEdge_;
    // Adds the whole lengths of the edges in between, at most the loop's edge count of them.
    for (int k = 0; e && e != goal && k < n; ++k) {
        dist += flen(cpvsub(e->startPoint(), e->endPoint()));
        e = goingClocwise ? e->nextEdge_ : e->previousEdge_;
    }
    // If the goal was not reached, the partial sum is returned without a final piece.
    if (e && e == goal) dist += flen(cpvsub(target->stepPosition(), goingClocwise ? e->startPoint() : e->endPoint()));
    return dist;
}

RefPtr<StepPosition> Edge::findNextWalkableStepPositionGoingClocwise(bool goingClocwise) {
    const int n = loopEdgeCount();
    Edge* e = goingClocwise ? nextEdge_ : previousEdge_;
    for (int k = 0; e && k < n; ++k) {
        // The entry corner is the start when moving clockwise and the end when moving
        // counter-clockwise.
        if (e->isWalkable()) return StepPosition::positionAt(e, goingClocwise ? e->startPoint() : e->endPoint());
        e = goingClocwise ? e->nextEdge_ : e->previousEdge_;
    }
    return nullptr;
}

cpVect Edge::closestPointTo(cpVect q, cpVect center, float radius) {
    // p is the point of the edge nearest to q, and it is returned when it lies inside the circle.
    cpVect p = cpvsub(q, shortestDisplacementTo(q));
    const float r2 = radius * radius;
    if (static_cast<float>(cpvdistsq(center, p)) <= r2) return p;

    // Otherwise the code finds where the circle crosses the edge's line: g runs from the line to
    // the centre, h is that distance and u is its direction.
    cpVect g = normalVectorTo(center);
    double h = cpvlength(g);
    // With the centre on the edge's line the normal gives the side to measure from.
    cpVect u = h > 0 ? cpvmult(g, 1.0 / h) : cpvnormalize(normal());
    // a1 and a2 are the crossings, centre minus u h, plus or minus t r sin(theta). Example: edge
    // (0, 0) -> (10, 0), centre (5, 3), r 5, q (20, 0): p (10, 0) is outside, h is 3, cos is 0.6,
    // and the crossings are (9, 0) and (1, 0). Both are on the start side, so (9, 0), the one
    // nearer p, is returned.
    float theta = std::acos(static_cast<float>(h / radius));
    cpVect t = cpv(u.y, -u.x);
    double ct = std::cos(theta), st = std::sin(theta);
    cpVect a1 = cpvadd(center, cpvmult(cpvadd(cpvmult(u, -ct), cpvmult(t, st)), radius));
    cpVect a2 = cpvadd(center, cpvmult(cpvsub(cpvmult(u, -ct), cpvmult(t, st)), radius));
    // betweenEndPoints tests only the start side, so a crossing beyond the end still passes.
    bool b1 = betweenEndPoints(a1), b2 = betweenEndPoints(a2);
    cpVect s = startPoint(), e = endPoint();
    double ds = cpvdistsq(p, s), de = cpvdistsq(p, e);
    cpVect nearEnd = de < ds ? e : s;
    // With no usable crossing, the result falls back to the endpoint nearer p.
    if (!b1 && !b2) return nearEnd;
    if (b1 && b2) return cpvdistsq(p, a1) > cpvdistsq(p, a2) ? a2 : a1;
    cpVect x = b1 ? a1 : a2;
    // With one crossing, a nearer endpoint outside the circle loses; otherwise whichever of the
    // two is nearer to p wins.
    if (cpvdistsq(nearEnd, center) > static_cast<double>(r2)) return x;
    return cpvdistsq(p, x) > std::min(ds, de) ? nearEnd : x;
}

RefPtr<StepPosition> Edge::findEdgeNearestTo(cpVect q, const std::vector<Edge*>& edges, cpVect center, float radius) {
    Edge* best = nullptr;
    cpVect bestPoint = cpvzero;
    float bestD = std::numeric_limits<float>::infinity();
    for (Edge* e : edges) {
        if (!e || !e->isWalkable()) continue;
        cpVect x = e->closestPointTo(q, center, radius);
        float d = static_cast<float>(cpvdistsq(x, q));
        // Compares squared distances; strict less-than keeps the first of equal candidates.
        if (!best || d < bestD) {
            best = e;
            bestPoint = x;
            bestD = d;
        }
    }
    return best ? StepPosition::positionAt(best, bestPoint) : nullptr;
}

RefPtr<StepPosition> Edge::findPositionNear(cpVect q, float maxDistance, cpVect center, float r) {
    std::vector<Edge*> candidates;
    // This edge is a candidate only if it touches the circle (center, r).
    if (insideCircleAt(center, r)) candidates.push_back(this);
    const int n = surfaceOutline_ ? static_cast<int>(surfaceOutline_->edges().size()) : loopEdgeCount();
    for (int side = 0; side < 2; ++side) {
        bool forwards = side == 1;
        Edge* e = forwards ? nextEdge_ : previousEdge_;
        int walked = 0;
        // Each side walks while edges stay within maxDistance of q, stopping at the first edge
        // beyond it or on returning to this edge, and collects the edges that touch the circle.
        while (e != this) {
            // A null link or a walk longer than n returns null for the whole search, discarding
            // candidates already found.
            if (!e || ++walked > n) return nullptr;
            if (!e->insideCircleAt(q, maxDistance)) break;
            if (e->insideCircleAt(center, r)) candidates.push_back(e);
            e = forwards ? e->nextEdge_ : e->previousEdge_;
        }
    }
    return findEdgeNearestTo(q, candidates, center, r);
}

std::string Edge::description() {
    // Reading the world values refreshes the cache first.
    cpVect s = startPoint(), e = endPoint(), n = normal();
    return fmt::format("Edge {} local ({}, {}) -> ({}, {}) type {} normal ({}, {}); world ({}, {}) -> ({}, {}) normal ({}, {})",
                       uniqueName_, startPoint_.x, startPoint_.y, endPoint_.x, endPoint_.y, type_, normal_.x, normal_.y, s.x,
                       s.y, e.x, e.y, n.x, n.y);
}

// ---------------------------------------------------------------- sections

RefPtr<OutlineSection> Edge::createEmptySection() { return OutlineSectionImpl::sectionWithParent(surfaceOutline_); }

RefPtr<OutlineSection> Edge::createOutlineSection() {
    RefPtr<OutlineSection> section = createEmptySection();
    section->addEdge(this);
    // Each edge in the run records the section; the returned RefPtr is what holds the section.
    oulineSection_ = section.get();
    const int n = loopEdgeCount();
    Edge* e = nextEdge_;
    // The run follows nextEdge while the type stays the same and stops on returning to this edge;
    // it holds at most the loop's edge count of edges.
    for (int k = 1; e && e != this && e->type_ == type_ && k < n; ++k) {
        section->addEdge(e);
        e->oulineSection_ = section.get();
        e = e->nextEdge_;
    }
    // postInit runs once every edge has been added.
    section->postInit();
    return section;
}
