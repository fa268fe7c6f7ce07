/*
 * Computes the shape of a rope tentacle on every tick. animateTipPosition slides the tip towards
 * grabPos_, and relLength measures how taut the rope is. tick turns these into four cubic Bezier
 * control points running from the creature's centre to the tip, samples them into softCurvePoints_
 * and takes the four pointsToKnee_ by arc length. onRopeFormedAt and updateGrabPosition set the
 * grip. Lengths and the edge come from parent_, with zero vectors or fallbacks when it or the
 * creature's body is absent.
 */
#include "creature/CurveTentacleRepr.h"

#include <algorithm>
#include <cmath>

#include "creature/InertiaTentacleRepresentation.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "level/Edge.h"
#include "render/GLHelper.h"
#include "render/VBORenderData.h"

namespace {

// Gives the unit vector, or zero for a zero or non-finite length, so callers never divide by zero.
cpVect unitOrZero(cpVect v) {
    const double len = cpvlength(v);
    return len > 0 && std::isfinite(len) ? cpvmult(v, 1.0 / len) : cpvzero;
}

}  // namespace

RefPtr<CurveTentacleRepr> CurveTentacleRepr::initWithParent(InertiaTentacleRepresentation* parentTR) {
    auto c = makeRef<CurveTentacleRepr>();
    c->parentTR_ = parentTR;
    c->parent_ = parentTR ? parentTR->parent() : nullptr;
    // nSoftCurvePoints reads parent_, so parent_ must be set before this line; without a parent it
    // gives 11.
    const int n = c->nSoftCurvePoints();
    c->curveControlPoints_.assign(4, cpvzero);
    c->softCurvePoints_.assign(size_t(n), cpvzero);
    c->pointsToKnee_.assign(4, cpvzero);
    c->renderData_ = Tentacle4::createTentacleRenderData(n);
    // Fills every point at once, so queries made before the first real tick see a shape. With the
    // timer at 0, the tip is placed 10 behind the grip.
    c->tick(0);
    return c;
}

int CurveTentacleRepr::nSoftCurvePoints() { return parent_ ? parent_->nCurvePoints() : 11; }

cpVect CurveTentacleRepr::zentPos() {
    Zent2* z = parent_ ? parent_->zent() : nullptr;
    return z && z->body() ? cpBodyGetPosition(z->body()) : cpvzero;
}

cpVect CurveTentacleRepr::gripNormal() {
    if (parent_ && parent_->edge()) return parent_->edge()->normal();
    const cpVect root = parent_ ? parent_->tentacleStartPosition() : zentPos();
    return unitOrZero(cpvsub(grabPos_, root));
}

void CurveTentacleRepr::onRopeFormedAt(cpVect point, cpVect surfaceNormal, bool succeeded) {
    (void)surfaceNormal;
    if (succeeded) {
        grabPos_ = point;
        // The tip starts from the last section's tip and slides to the grip over
        // kTipAnimationTime.
        currentTipPos_ = parentTR_ ? parentTR_->lastSectionTipPos() : point;
        animationTimer_ = kTipAnimationTime;
    } else {
        // A missed throw reaches 150 towards the tap.
        const cpVect c = zentPos();
        grabPos_ = cpvadd(c, cpvmult(unitOrZero(cpvsub(point, c)), 150));
        // A negative timer makes the next animateTipPosition put the tip at its rest spot at once.
        animationTimer_ = -1;
    }
    tick(0);
}

void CurveTentacleRepr::animateTipPosition(float dt) {
    // The move is linear in time. For example, with timer 0.1 and dt 0.025, the fractions are 1/4,
    // 1/3, 1/2 and then 1 of what remains, so the tip is 3/4, 1/2, 1/4 and then 0 away.
    if (0 < animationTimer_ && dt <= animationTimer_) {
        // Move the fraction of the remaining way that arrives when the timer runs out.
        const float f = dt / animationTimer_;
        currentTipPos_ = cpvadd(currentTipPos_, cpvmult(cpvsub(grabPos_, currentTipPos_), f));
    } else {
        animationTimer_ = 0;
        currentTipPos_ = cpvsub(grabPos_, cpvmult(gripNormal(), 10));
    }
    // After a snap the timer goes negative and stays there, so the tip is snapped again on every
    // later tick.
    animationTimer_ -= dt;
}

float CurveTentacleRepr::relLength() {
    const float ropeLength = parent_ ? parent_->currentRopeLength() : -1.0f;
    // Without a rope (length -1, or no length yet) there is no slack to measure.
    if (!(ropeLength > 0)) return 0.0f;
    // For example, a grip 80 from the creature on a rope of 100 gives 0.8.
    const float r = static_cast<float>(cpvdist(grabPos_, zentPos())) / ropeLength;
    return std::isfinite(r) && r > 0 ? r : 0.0f;
}

float CurveTentacleRepr::curveStartAngleForRelLength(float r) { return r * 1.5707964f; }

float CurveTentacleRepr::startControlPointOffsetLengthForRelLength(float r) {
    const float ropeLength = parent_ ? parent_->currentRopeLength() : -1.0f;
    return r * (ropeLength * 0.7f);
}

float CurveTentacleRepr::curveEndAngleForRelLength(float r) { return -r * 1.5707964f; }

float CurveTentacleRepr::endControlPointOffsetLengthForRelLength(float r) {
    const float ropeLength = parent_ ? parent_->currentRopeLength() : -1.0f;
    return ropeLength * 0.5f * r;
}

bool CurveTentacleRepr::tick(double dt) {
    animateTipPosition(static_cast<float>(dt));
    const cpVect c = zentPos();
    const cpVect t = currentTipPos_;
    const float q = relLength();
    const float h = 1 - q;
    // The end handle shrinks as the rope tightens but never goes below 5. For example, with a rope
    // of 100 and q 0.8, h is 0.2 and e is 10.
    const float e = std::max(endControlPointOffsetLengthForRelLength(h), 5.0f);
    float alpha = 0, m = 1;
    // A taut rope (q at least 1) gets no bend and a start handle of length 1. For example, with q
    // 0.75 and a rope of 100, sh is 0.5, the start angle is a quarter of a half turn and m is 35.
    if (q < 1) {
        const float sh = std::sqrt(h);
        alpha = curveStartAngleForRelLength(sh);
        m = startControlPointOffsetLengthForRelLength(sh);
    }
    const cpVect u = cpvrotate(unitOrZero(cpvsub(t, c)), cpvforangle(alpha));
    const cpVect n = gripNormal();
    curveControlPoints_[0] = c;
    curveControlPoints_[1] = cpvadd(c, cpvmult(u, m));
    const int count = static_cast<int>(softCurvePoints_.size());
    // On an edge, the Bezier fills count-3 points ending at d, and the last three samples step
    // straight from d to the tip at thirds.
    if (parent_ && parent_->edge()) {
        // A straight end piece from 15 off the surface down to the tip.
        const cpVect d = cpvadd(t, cpvmult(n, 15));
        curveControlPoints_[2] = cpvadd(d, cpvmult(n, e));
        curveControlPoints_[3] = d;
        GLHelper::bezierPointsFrom(curveControlPoints_.data(), 4, softCurvePoints_.data(), count - 3);
        for (int k = 1; k <= 3; ++k)
            softCurvePoints_[size_t(count - 4 + k)] = cpvadd(d, cpvmult(cpvsub(t, d), k / 3.0));
    } else {
        curveControlPoints_[2] = cpvadd(t, cpvmult(n, e));
        curveControlPoints_[3] = t;
        GLHelper::bezierPointsFrom(curveControlPoints_.data(), 4, softCurvePoints_.data(), count);
    }
    updatePointsToKnee();
    return false;
}

// Walks the segments while summing their lengths. For example, for (0,0), (10,0), (10,10) at
// distance 15, the first segment ends at 10 and the point is 5 into the second, giving (10,5).
cpVect CurveTentacleRepr::posAlongCurve(const cpVect* points, int nVerts, float distanceFromStart) {
    if (!points || nVerts <= 0) return cpvzero;
    float sum = 0;
    for (int i = 1; i < nVerts; ++i) {
        const float len = static_cast<float>(cpvdist(points[i - 1], points[i]));
        if (sum + len >= distanceFromStart) {
            const float rest = distanceFromStart - sum;
            return len > 0 ? cpvlerp(points[i - 1], points[i], rest / len) : points[i - 1];
        }
        sum += len;
    }
    return points[nVerts - 1];
}

cpVect CurveTentacleRepr::kneePosition() {
    // Until this is first called, the knee distance is 0 and every point in pointsToKnee_ is the
    // curve's start.
    currentKneeDistanceAlongTentacle_ = kKneeDistance;
    return posAlongCurve(softCurvePoints_.data(), int(softCurvePoints_.size()), kKneeDistance);
}

void CurveTentacleRepr::updatePointsToKnee() {
    // The samples lie at 0, k/3, 2k/3 and k along the curve; for a knee at 32, that is about 10.7
    // and 21.3 for the middle two.
    const float k = currentKneeDistanceAlongTentacle_;
    const int n = int(softCurvePoints_.size());
    pointsToKnee_[0] = softCurvePoints_[0];
    pointsToKnee_[1] = posAlongCurve(softCurvePoints_.data(), n, k / 3);
    pointsToKnee_[2] = posAlongCurve(softCurvePoints_.data(), n, 2 * k / 3);
    pointsToKnee_[3] = posAlongCurve(softCurvePoints_.data(), n, k);
}

cpVect CurveTentacleRepr::tentacleStartPosition() {
    return posAlongCurve(softCurvePoints_.data(), int(softCurvePoints_.size()), kRootDistance);
}

cpVect CurveTentacleRepr::directionBelowKnee(cpVect point) { return unitOrZero(cpvsub(point, zentPos())); }

cpVect CurveTentacleRepr::restDir() { return unitOrZero(cpvsub(grabPos_, zentPos())); }

void CurveTentacleRepr::updateRenderData() {
    // The first soft point is the creature's centre already: not drawn from the creature.
    if (parent_)
        parent_->updateRenderData(renderData_.get(), softCurvePoints_.data(), int(softCurvePoints_.size()), 0, false);
}

VBORenderDataVertIndicesColors* CurveTentacleRepr::renderData() { return renderData_.get(); }

void CurveTentacleRepr::setRenderData(VBORenderDataVertIndicesColors* rd) { renderData_ = rd; }
