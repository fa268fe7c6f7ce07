#pragma once
// Curves through a handful of (x, y) points edited in the level editor. The straight-line
// interpolator (piecewise linear, both coordinates held in [0, 1]) is the one levels use; its
// base interpolates with one Lagrange polynomial through all points.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "platform/Ref.h"

class ZLPolynomialInterpolator;

class LagrangeBasisPolynomial {
public:
    LagrangeBasisPolynomial(const ZLPolynomialInterpolator* parent, int polIndex);
    // Product over the other points j of (x - xj) / (xi - xj); 1 without points.
    double functionValueAt(double x) const;
    double dataValueAtNdx() const { return dataValueAtNdx_; }
    int polIndex() const { return polIndex_; }

private:
    const ZLPolynomialInterpolator* parent_;
    int polIndex_;
    double dataValueAtNdx_;
};

class ZLPolynomialInterpolator : public Ref {
public:
    // Sorted by x, near-duplicates (x within 0.00001 of the last kept point) removed.
    explicit ZLPolynomialInterpolator(std::vector<cpVect> dataPoints);
    static RefPtr<ZLPolynomialInterpolator> initWithDataPoints(std::vector<cpVect> dataPoints);
    // A straight-line interpolator of the points.
    static RefPtr<ZLPolynomialInterpolator> curveWith(std::vector<cpVect> dataPoints);

    virtual float functionValueAt(double x) const;
    double dataXAt(int ndx) const;
    const std::vector<cpVect>& dataPoints() const { return dataPoints_; }
    const std::vector<LagrangeBasisPolynomial>& basisPolynomials() const { return basisPolynomials_; }

protected:
    struct NoBasis {};
    ZLPolynomialInterpolator(std::vector<cpVect> dataPoints, NoBasis);
    static std::vector<cpVect> sortedWithoutDuplicates(std::vector<cpVect> points);

    std::vector<cpVect> dataPoints_;
    std::vector<LagrangeBasisPolynomial> basisPolynomials_;
};

class ZLStraightCurveInterpolator : public ZLPolynomialInterpolator {
public:
    explicit ZLStraightCurveInterpolator(std::vector<cpVect> dataPoints);
    static RefPtr<ZLStraightCurveInterpolator> initWithDataPoints(std::vector<cpVect> dataPoints);
    // Linear between the neighbouring points; 0 before the first and after the last point, and
    // for a curve without points.
    float functionValueAt(double x) const override;
};
