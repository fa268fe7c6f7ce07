#include "physics/SimplePath.h"

#include <cmath>

SimplePath::SimplePath(const cpVect* points, int32_t nPoints) : points_(points), nPoints_(points ? nPoints : 0) {
    if (nPoints_ < 0) nPoints_ = 0;
    for (int32_t i = 1; i < nPoints_; ++i) length_ += static_cast<float>(cpvdist(points_[i - 1], points_[i]));
}

RefPtr<SimplePath> SimplePath::initWithPoints(const cpVect* points, int32_t nPoints) {
    return makeRef<SimplePath>(points, nPoints);
}

PosAndRot SimplePath::pointWithDistance(float d) const {
    if (nPoints_ <= 0) return PosAndRot::pos(cpvzero, cpv(1, 0));
    if (!(length_ > 0) || !std::isfinite(d)) return PosAndRot::pos(points_[0], cpv(1, 0));
    if (d > length_) {
        // Past the end the distance starts over from the start, but an exact multiple of the length
        // is the end of the last segment, as the length itself is.
        d = std::fmod(d, length_);
        if (d == 0) d = length_;
    } else if (d < 0) {
        d = std::fmod(d, length_);
        if (d < 0) d += length_;
    }
    float before = 0;
    int32_t lastSegment = 0;
    for (int32_t i = 1; i < nPoints_; ++i) {
        const float segment = static_cast<float>(cpvdist(points_[i - 1], points_[i]));
        if (segment <= 0) continue;  // a repeated point has no direction
        lastSegment = i;
        if (before + segment >= d) {
            const cpVect dir = cpvnormalize(cpvsub(points_[i], points_[i - 1]));
            return PosAndRot::pos(cpvadd(points_[i - 1], cpvmult(dir, d - before)), dir);
        }
        before += segment;
    }
    // Rounding left d a hair beyond the summed segments: the end of the last one.
    const cpVect dir = cpvnormalize(cpvsub(points_[lastSegment], points_[lastSegment - 1]));
    return PosAndRot::pos(points_[lastSegment], dir);
}
