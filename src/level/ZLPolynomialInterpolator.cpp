/*
 * Builds 1D interpolators over (x, y) data points that are sorted by x, with NaN and near-repeated
 * x values removed. The polynomial interpolator sums one Lagrange basis polynomial per point, each
 * scaled by its point's y. The straight-curve variant builds no basis polynomials; it clamps its
 * points into [0,1] and interpolates linearly between them.
 */
#include "level/ZLPolynomialInterpolator.h"

#include <algorithm>
#include <cmath>

// at() bounds-checks the index.
LagrangeBasisPolynomial::LagrangeBasisPolynomial(const ZLPolynomialInterpolator* parent, int polIndex)
    : parent_(parent), polIndex_(polIndex), dataValueAtNdx_(parent->dataPoints().at(static_cast<size_t>(polIndex)).y) {}

double LagrangeBasisPolynomial::functionValueAt(double x) const {
    const auto& points = parent_->dataPoints();
    double xi = points[static_cast<size_t>(polIndex_)].x;
    double value = 1.0;
    for (size_t j = 0; j < points.size(); ++j) {
        if (static_cast<int>(j) == polIndex_) continue;
        // The product is 1 at this point's x and 0 at every other data x. The kept x values differ
        // by at least 0.00001, so no denominator is zero.
        value *= (x - points[j].x) / (xi - points[j].x);
    }
    return value;
}

std::vector<cpVect> ZLPolynomialInterpolator::sortedWithoutDuplicates(std::vector<cpVect> points) {
    // NaN abscissas cannot be ordered: they are dropped.
    points.erase(std::remove_if(points.begin(), points.end(), [](cpVect p) { return std::isnan(p.x); }), points.end());
    // The sort is stable, so of several x values within 0.00001, the first given is kept. Input
    // (0,1),(0.000005,2),(1,3) keeps (0,1),(1,3).
    std::stable_sort(points.begin(), points.end(), [](cpVect a, cpVect b) { return a.x < b.x; });
    std::vector<cpVect> kept;
    for (cpVect p : points)
        if (kept.empty() || p.x - kept.back().x >= 0.00001) kept.push_back(p);
    return kept;
}

ZLPolynomialInterpolator::ZLPolynomialInterpolator(std::vector<cpVect> dataPoints, NoBasis)
    : dataPoints_(sortedWithoutDuplicates(std::move(dataPoints))) {}

ZLPolynomialInterpolator::ZLPolynomialInterpolator(std::vector<cpVect> dataPoints)
    : ZLPolynomialInterpolator(std::move(dataPoints), NoBasis{}) {
    for (size_t i = 0; i < dataPoints_.size(); ++i) basisPolynomials_.emplace_back(this, static_cast<int>(i));
}

RefPtr<ZLPolynomialInterpolator> ZLPolynomialInterpolator::initWithDataPoints(std::vector<cpVect> dataPoints) {
    return makeRef<ZLPolynomialInterpolator>(std::move(dataPoints));
}

RefPtr<ZLPolynomialInterpolator> ZLPolynomialInterpolator::curveWith(std::vector<cpVect> dataPoints) {
    return RefPtr<ZLPolynomialInterpolator>(makeRef<ZLStraightCurveInterpolator>(std::move(dataPoints)));
}

float ZLPolynomialInterpolator::functionValueAt(double x) const {
    double sum = 0;
    // With no basis polynomials the sum stays 0.
    for (const auto& b : basisPolynomials_) sum += b.dataValueAtNdx() * b.functionValueAt(x);
    return static_cast<float>(sum);
}

double ZLPolynomialInterpolator::dataXAt(int ndx) const {
    // An index outside the data gives 0.
    if (ndx < 0 || ndx >= static_cast<int>(dataPoints_.size())) return 0;
    return dataPoints_[static_cast<size_t>(ndx)].x;
}

namespace {
double hold01(double v) {
    if (v > 1) return 1;
    if (!(v > 0)) return 0;  // also NaN
    return v;
}
}  // namespace

ZLStraightCurveInterpolator::ZLStraightCurveInterpolator(std::vector<cpVect> dataPoints)
    : ZLPolynomialInterpolator(std::move(dataPoints), NoBasis{}) {
    // Clamping keeps the order but can make x values repeat, for example 1.5 and 2 both become 1.
    for (cpVect& p : dataPoints_) p = cpv(hold01(p.x), hold01(p.y));
}

RefPtr<ZLStraightCurveInterpolator> ZLStraightCurveInterpolator::initWithDataPoints(std::vector<cpVect> dataPoints) {
    return makeRef<ZLStraightCurveInterpolator>(std::move(dataPoints));
}

float ZLStraightCurveInterpolator::functionValueAt(double x) const {
    const cpVect* left = nullptr;
    for (const cpVect& p : dataPoints_) {
        if (p.x <= x) left = &p;
        if (p.x >= x) {
            // A query below the first point, or NaN, gives 0, as does one above the last point.
            if (!left) return 0;
            double dx = p.x - left->x;
            // An exact hit or a repeated x returns that point's y. For (0,0),(1,1), x = 0.25 gives
            // 0 + 1·0.25 = 0.25.
            if (dx <= 0) return static_cast<float>(p.y);
            return static_cast<float>(left->y + (p.y - left->y) / dx * (x - left->x));
        }
    }
    return 0;
}
