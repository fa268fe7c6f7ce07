#pragma once
// The drawn curve of a tentacle thrown as a rope or swung at a point: a smooth cubic Bezier curve from
// the creature's centre to an animated tip at the grip, bowed while the rope is slack. Its physical
// model owns it, passes it the rope events and, while the tentacle is a rope, asks it every shape and
// drawing question.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "creature/TentacleRepresentation.h"

class InertiaTentacleRepresentation;

class CurveTentacleRepr : public TentacleRepresentation {
public:
    static constexpr float kKneeDistance = 32.0f;
    static constexpr float kRootDistance = 12.0f;
    static constexpr float kTipAnimationTime = 0.1f;

    static RefPtr<CurveTentacleRepr> initWithParent(InertiaTentacleRepresentation* parentTR);

    // ---- TentacleRepresentation ----
    void onRopeFormedAt(cpVect point, cpVect surfaceNormal, bool succeeded) override;
    bool tick(double dt) override;
    void updateRenderData() override;
    void updateGrabPosition(cpVect point, cpVect normal) override {
        (void)normal;
        grabPos_ = point;
    }
    cpVect tipPosition() override { return currentTipPos_; }
    cpVect kneePosition() override;
    cpVect directionBelowKnee(cpVect point) override;
    const cpVect* pointsToKnee() override { return pointsToKnee_.data(); }
    int nPointsToKnee() override { return 4; }
    cpVect restDir() override;
    cpVect tentacleStartPosition() override;
    float flipperBodyRoundnessStrength() override { return 3.0f; }
    float flipperTentacleRoundnessStrength() override { return 0.0f; }
    float flipperBodyAngle() override { return 0.62831855f; }
    VBORenderDataVertIndicesColors* renderData() override;
    void setRenderData(VBORenderDataVertIndicesColors* renderData) override;
    cpVect* softCurvePoints() override { return softCurvePoints_.data(); }
    int nSoftCurvePoints() override;
    void setNSoftCurvePoints(int n) override { nSoftCurvePointsField_ = n; }

    // ---- the curve ----
    // Distance from the creature to the grip over the rope length (0 without a formed rope).
    float relLength();
    void animateTipPosition(float dt);
    void updatePointsToKnee();
    // The point at the distance along the polyline (the last point beyond its end).
    static cpVect posAlongCurve(const cpVect* points, int nVerts, float distanceFromStart);
    float curveStartAngleForRelLength(float r);
    float startControlPointOffsetLengthForRelLength(float r);
    float curveEndAngleForRelLength(float r);
    float endControlPointOffsetLengthForRelLength(float r);

    // ---- fields ----
    InertiaTentacleRepresentation* parentTR() const { return parentTR_; }
    cpVect grabPos() const { return grabPos_; }
    void setGrabPos(cpVect p) { grabPos_ = p; }
    cpVect currentTipPos() const { return currentTipPos_; }
    void setCurrentTipPos(cpVect p) { currentTipPos_ = p; }
    float animationTimer() const { return animationTimer_; }
    void setAnimationTimer(float t) { animationTimer_ = t; }
    const cpVect* curveControlPoints() const { return curveControlPoints_.data(); }
    float currentKneeDistanceAlongTentacle() const { return currentKneeDistanceAlongTentacle_; }
    int currentKneeNdx() const { return currentKneeNdx_; }
    void setCurrentKneeNdx(int n) { currentKneeNdx_ = n; }

private:
    cpVect zentPos();
    // The edge's normal for a formed rope, else the direction from the tentacle's root to the grip.
    cpVect gripNormal();

    InertiaTentacleRepresentation* parentTR_ = nullptr;  // not kept: it owns this curve
    cpVect grabPos_ = cpvzero;
    cpVect currentTipPos_ = cpvzero;
    float animationTimer_ = 0;
    std::vector<cpVect> curveControlPoints_;
    std::vector<cpVect> softCurvePoints_;
    std::vector<cpVect> pointsToKnee_;
    float currentKneeDistanceAlongTentacle_ = 0;
    RefPtr<VBORenderDataVertIndicesColors> renderData_;
    int currentKneeNdx_ = 0;
    int nSoftCurvePointsField_ = 0;
};
