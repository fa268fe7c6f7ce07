/*
 * Implements the walker. Construction sums the segment lengths and places the walker at the first
 * point, facing along the first segment. updatePos moves forward one segment at a time and carries
 * any overshoot into the next segment; it hands negative distances to walkBack, which retreats
 * through earlier segments down to the first point. prevNdx_ is the index of the current segment's
 * start point and distanceFromPrevPoint_ the distance along that segment, and lenghtTravelled_ is
 * kept in step with both.
 */
#include "worldmap/brush/SimplePathWithCurrentPos.h"

#include <cmath>

#include "core/VectorWrapper.h"

RefPtr<SimplePathWithCurrentPos> SimplePathWithCurrentPos::initWithPoints(const std::vector<cpVect>& points) {
    auto w = makeRef<SimplePathWithCurrentPos>();
    w->pathPoints_ = points;
    w->nPathPoints_ = int(points.size());
    // The length is the sum of the distances between consecutive points, e.g. (0,0), (3,4), (3,10)
    // gives 5 + 6 = 11.
    for (size_t i = 1; i < points.size(); ++i) w->length_ += float(cpvdist(points[i - 1], points[i]));
    if (!points.empty()) w->currentPos_ = points.front();
    if (points.size() >= 2) {
        // With fewer than two points currentDir_ stays zero.
        w->currentDir_ = cpvnormalize(cpvsub(points[1], points[0]));
    } else {
        // Nothing to walk: the walker stands at its end.
        w->prevNdx_ = w->nPathPoints_;
    }
    return w;
}

RefPtr<SimplePathWithCurrentPos> SimplePathWithCurrentPos::initWithVWs(const std::vector<RefPtr<VectorWrapper>>& points) {
    std::vector<cpVect> p;
    for (const RefPtr<VectorWrapper>& v : points)
        if (v) p.push_back(v->v());
    return initWithPoints(p);
}

void SimplePathWithCurrentPos::updatePos(float d) {
    if (d < 0) {
        walkBack(-d);
        return;
    }
    // Each pass passes one segment at most, so the walk ends after as many passes as segments.
    for (;;) {
        // No segment starts at prevNdx_ here, so this snaps to the end state: last point, full
        // length travelled, prevNdx_ one past the last index.
        if (prevNdx_ >= nPathPoints_ - 1) {
            distanceFromPrevPoint_ = 0;
            lenghtTravelled_ = length_;
            prevNdx_ = nPathPoints_;
            if (!pathPoints_.empty()) currentPos_ = pathPoints_.back();
            return;
        }
        const cpVect a = pathPoints_[size_t(prevNdx_)];
        const cpVect seg = cpvsub(pathPoints_[size_t(prevNdx_) + 1], a);
        const float len = float(cpvlength(seg));
        // Zero-length segments are skipped, so the divisions below never divide by zero.
        if (len == 0) {
            ++prevNdx_;
            continue;
        }
        // rest is what remains of the segment after the move. rest == 0 keeps the walker on the
        // segment at full length. Example: len 5, already 2 along, d 4 gives rest -1, so 3 is
        // added to the travelled length and the next segment is tried with d = 1.
        const float rest = len - distanceFromPrevPoint_ - d;
        if (rest >= 0) {
            lenghtTravelled_ += d;
            distanceFromPrevPoint_ = len - rest;
            currentPos_ = cpvadd(a, cpvmult(seg, distanceFromPrevPoint_ / len));
            currentDir_ = cpvmult(seg, 1.0 / cpvlength(seg));
            return;
        }
        const float over = -rest;
        lenghtTravelled_ += d - over;
        distanceFromPrevPoint_ = 0;
        ++prevNdx_;
        d = over;
    }
}

void SimplePathWithCurrentPos::walkBack(float d) {
    if (nPathPoints_ < 2) return;
    // prevNdx_ == nPathPoints_ is the end state set by updatePos.
    if (prevNdx_ >= nPathPoints_) {
        // From the end state: stand at the full end of the last segment first.
        prevNdx_ = nPathPoints_ - 2;
        distanceFromPrevPoint_ = float(cpvdist(pathPoints_[size_t(prevNdx_)], pathPoints_[size_t(prevNdx_) + 1]));
    }
    while (d > 0) {
        if (distanceFromPrevPoint_ >= d) {
            distanceFromPrevPoint_ -= d;
            lenghtTravelled_ -= d;
            d = 0;
            break;
        }
        d -= distanceFromPrevPoint_;
        lenghtTravelled_ -= distanceFromPrevPoint_;
        distanceFromPrevPoint_ = 0;
        // On the first segment any leftover distance is dropped and the walker stops at the first
        // point.
        if (prevNdx_ == 0) break;
        --prevNdx_;
        distanceFromPrevPoint_ = float(cpvdist(pathPoints_[size_t(prevNdx_)], pathPoints_[size_t(prevNdx_) + 1]));
    }
    // Resets the travelled length to exactly 0 at the start, whatever float drift the subtractions
    // left.
    if (prevNdx_ == 0 && distanceFromPrevPoint_ <= 0) {
        distanceFromPrevPoint_ = 0;
        lenghtTravelled_ = 0;
    }
    const cpVect a = pathPoints_[size_t(prevNdx_)];
    const cpVect seg = cpvsub(pathPoints_[size_t(prevNdx_) + 1], a);
    const double len = cpvlength(seg);
    // On a zero-length segment the walker stands at its start and keeps its old direction.
    if (len > 0) {
        currentPos_ = cpvadd(a, cpvmult(seg, distanceFromPrevPoint_ / len));
        currentDir_ = cpvmult(seg, 1.0 / len);
    } else {
        currentPos_ = a;
    }
}
