/*
 * Reads level-line bezier curves from construct records and turns them into triangle data for
 * drawing. Each record's bezier triples become anchor points. pathPointsOf samples the curves into
 * points about 5 units apart, and splitToSegments cuts those into one piece or into dashes, with
 * delays that add up along the path. lineTriangles then builds a centre band plus an outline with
 * end caps for each piece. One reader at a time is held in a static slot, replaced by initInstance
 * and cleared by dropInstance.
 */
#include "render/LineDataReader.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "platform/Log.h"

namespace {

RefPtr<LineDataReader>& current() {
    // A function-local static holds the current reader.
    static RefPtr<LineDataReader> reader;
    return reader;
}

// These are half widths across the line: the band spans ±1.25, and the outline fills from 1.25 to
// 3.25 on each side.
constexpr double kBandHalfWidth = 1.25;
constexpr double kOutlineHalfWidth = 3.25;
// The colour of every vertex: white at half alpha.
const ccColor4F kLineColor{1, 1, 1, 0.5f};

}  // namespace

// ---------------------------------------------------------------- ZLLineSegment

RefPtr<ZLLineSegment> ZLLineSegment::initWithPoints(const std::vector<cpVect>& points, float initialDelay) {
    auto s = makeRef<ZLLineSegment>();
    s->points_ = points;
    s->delays_.reserve(points.size());
    // Delays grow with path length. Point i gets initialDelay plus the distance walked to it
    // divided by kUnitsPerSecond, so points (0,0) and (3,4) with delay 0 give delays 0 and 5 /
    // kUnitsPerSecond, and totalLength_ 5.
    double length = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            s->delays_.push_back(initialDelay);
            continue;
        }
        const double d = cpvdist(points[i - 1], points[i]);
        length += d;
        s->delays_.push_back(float(double(s->delays_.back()) + d / LineDataReader::kUnitsPerSecond));
    }
    s->totalLength_ = float(length);
    return s;
}

std::string ZLLineSegment::description() const { return fmt::format("{}", totalLength_); }

// ---------------------------------------------------------------- LineRenderData

RefPtr<LineRenderData> LineRenderData::initWithVerts(std::vector<ccVertex2F> verts, std::vector<ccVertex2F> zlVerts,
                                                     std::vector<float> delays, std::vector<float> zlDelays,
                                                     std::vector<ccTex2F> zlTexCoords, std::vector<float> maxFadeAs,
                                                     std::vector<float> zlMaxFadeAs, float length) {
    auto rd = makeRef<LineRenderData>();
    // The colour lists are sized from the vertex lists before those lists are moved out below.
    rd->colors_.assign(verts.size(), kLineColor);
    rd->zlColors_.assign(zlVerts.size(), kLineColor);
    rd->verts_ = std::move(verts);
    rd->zlVerts_ = std::move(zlVerts);
    rd->delays_ = std::move(delays);
    rd->zlDelays_ = std::move(zlDelays);
    rd->zlTexcoords_ = std::move(zlTexCoords);
    rd->maxFadeAlphas_ = std::move(maxFadeAs);
    rd->zlMaxFadeAlphas_ = std::move(zlMaxFadeAs);
    rd->length_ = length;
    return rd;
}

// ---------------------------------------------------------------- LineDataReader

LineDataReader* LineDataReader::initInstance(const std::vector<ConstructData*>& records) {
    // The old reader is dropped before the new one is built, so instance() returns null during the
    // build.
    current() = nullptr;
    current() = initWithConstructDatas(records);
    return current().get();
}

LineDataReader* LineDataReader::instance() { return current().get(); }

void LineDataReader::dropInstance() { current() = nullptr; }

RefPtr<LineDataReader> LineDataReader::initWithConstructDatas(const std::vector<ConstructData*>& records) {
    auto reader = makeRef<LineDataReader>();
    for (ConstructData* record : records) {
        if (!record) continue;
        const PlistValue& data = record->bezierData();
        if (!data.isArray()) continue;
        std::vector<BezierPoint> points;
        for (const PlistValue& triple : data.items()) {
            // Each bezier point must be a list of three strings: first control point, anchor,
            // second control point.
            if (!triple.isArray() || triple.size() != 3 || !triple.at(0).isString() || !triple.at(1).isString() ||
                !triple.at(2).isString()) {
                zlog::warn("LineDataReader: a bezier point of '{}' is not three vector texts; left out", record->ID());
                continue;
            }
            const cpVect cp1 = LevelDataReader::vectForString(&triple.at(0));
            const cpVect p = LevelDataReader::vectForString(&triple.at(1));
            const cpVect cp2 = LevelDataReader::vectForString(&triple.at(2));
            points.push_back(BezierPoint::fromTriple(cp1, p, cp2));
        }
        // A record with no usable points gets no path, no flags and no render data.
        if (points.empty()) continue;
        // A later record with the same ID replaces the earlier points.
        reader->bezierPointsByName_[record->ID()] = std::move(points);
        if (LevelValues::looseFlag(record->custom("isDashed"))) reader->dashedLineNames_.insert(record->ID());
        if (LevelValues::looseFlag(record->custom("isFlipped"))) reader->flippedLineNames_.insert(record->ID());
    }
    // Render data is built only after every record is read. IDs whose triangles come out null get
    // no render data.
    for (const auto& [id, points] : reader->bezierPointsByName_)
        if (RefPtr<LineRenderData> rd = reader->lineTriangles(id)) reader->lineRenderDatasByName_[id] = rd;
    return reader;
}

// The maximum fade alpha depends on the distance drawn: 1 up to 20, 0 past 70, and linear between.
// For example, 45 gives 1 - 25/50 = 0.5.
float LineDataReader::maxAForLength(float length) {
    if (length < 20) return 1;
    if (length > 70) return 0;
    return 1 - (length - 20) / 50;
}

std::vector<cpVect> LineDataReader::pathPointsOf(const std::string& ID) const {
    std::vector<cpVect> out;
    auto it = bezierPointsByName_.find(ID);
    if (it == bezierPointsByName_.end() || it->second.empty()) return out;
    const std::vector<BezierPoint>& bp = it->second;
    // Each pair of neighbouring anchors makes one cubic from A's anchor and second control offset
    // and B's first control offset and anchor.
    for (size_t i = 0; i + 1 < bp.size(); ++i) {
        const BezierPoint& A = bp[i];
        const BezierPoint& B = bp[i + 1];
        const cpVect c1 = cpvadd(A.p, A.cp2Offset), c2 = cpvadd(B.p, B.cp1Offset);
        cpVect previous = LineIterator::bezierFrom(A.p, B.p, c1, c2, 0);
        out.push_back(previous);
        double walked = 0;
        // Each cubic is sampled in steps of t = 0.001. A point is kept whenever the chord length
        // summed since the last kept point reaches 5, so any remainder shorter than that at the
        // end of a curve adds no point.
        for (int k = 1; k <= 1000; ++k) {
            const cpVect q = LineIterator::bezierFrom(A.p, B.p, c1, c2, float(k * 0.001));
            walked += cpvdist(previous, q);
            previous = q;
            if (walked >= 5) {
                out.push_back(q);
                walked = 0;
            }
        }
    }
    // The final anchor always ends the path, even when it lies closer than 5 to the last sample. A
    // line with one anchor is just that point.
    out.push_back(bp.back().p);
    // Flipped lines are reversed, so their dashes and delays run from the other end.
    if (flippedLineNames_.count(ID)) std::reverse(out.begin(), out.end());
    return out;
}

std::vector<RefPtr<ZLLineSegment>> LineDataReader::splitToSegments(const std::vector<cpVect>& points, bool dashed) {
    std::vector<RefPtr<ZLLineSegment>> pieces;
    if (points.empty()) return pieces;
    if (!dashed) {
        // A solid line is one piece, with delays starting at 0.
        pieces.push_back(ZLLineSegment::initWithPoints(points, 0));
        return pieces;
    }
    const double period = kDashLength + kGapLength;
    double L = 0;
    for (size_t i = 1; i < points.size(); ++i) L += cpvdist(points[i - 1], points[i]);
    // A dash every 27 units: a line longer than any level (or of unreadable points) would make
    // pieces without end.
    if (!std::isfinite(L) || L > kMaxDashedLength) {
        zlog::error("LineDataReader: a dashed line of length {} cannot be cut into dashes; left out", L);
        return pieces;
    }
    // e is where in the dash pattern the line starts, chosen so that both ends match. When L mod
    // period equals kDashLength, e is 0 and the line starts and ends with a full dash. When L is a
    // whole number of periods, e is half a dash and both ends show half a dash.
    double e = std::fmod((kDashLength - std::fmod(L, period)) / 2, period);
    // fmod keeps the sign of a negative input, so e is shifted into the range 0 to period.
    if (e < 0) e += period;
    bool inDash = e <= kDashLength;
    // remaining is how far the current dash or gap still runs from the first point.
    double remaining = inDash ? kDashLength - e : kGapLength - (e - kDashLength);

    std::vector<cpVect> collected{points.front()};
    float lastDelay = 0;
    // Every finished piece, dash or gap, moves lastDelay on, so the delays keep counting through
    // gaps even though only dashes are kept.
    auto finishPiece = [&](bool keep) {
        RefPtr<ZLLineSegment> piece = ZLLineSegment::initWithPoints(collected, lastDelay);
        lastDelay = piece->delays().back();
        if (keep) pieces.push_back(piece);
    };
    for (size_t i = 1; i < points.size(); ++i) {
        cpVect from = points[i - 1];
        const cpVect to = points[i];
        double left = cpvdist(from, to);
        while (left >= remaining) {
            // One step can cross several dash and gap boundaries. Each boundary point is found by
            // interpolation and starts the next piece. The left > 0 test avoids dividing by zero
            // on a zero-length step.
            const cpVect end = left > 0 ? cpvlerp(from, to, remaining / left) : to;
            collected.push_back(end);
            finishPiece(inDash);
            collected.assign(1, end);
            left -= remaining;
            from = end;
            inDash = !inDash;
            remaining = inDash ? kDashLength : kGapLength;
        }
        remaining -= left;
        collected.push_back(to);
    }
    // A path that ends inside a dash keeps that partial dash; a path that ends in a gap drops it.
    if (inDash && collected.size() > 1) finishPiece(true);
    return pieces;
}

void LineDataReader::generateEndingAt(cpVect P, cpVect D, cpVect N, float delay, std::vector<ccVertex2F>& verts,
                                      std::vector<ccTex2F>& texCoords, std::vector<float>& delays,
                                      std::vector<float>& zlMaxFadeAs, float maxA) {
    // The cap is four triangles. On each side an outer triangle spans from 3.25 in to 1.25, and a
    // middle pair covers ±1.25. Their inner points are pushed 2 units along D.
    const cpVect in = cpvmult(N, kBandHalfWidth), out = cpvmult(N, kOutlineHalfWidth), ahead = cpvmult(D, 2);
    const cpVect pts[12] = {
        cpvsub(P, out),           cpvsub(P, in),  cpvadd(cpvsub(P, in), ahead),
        cpvadd(cpvsub(P, in), ahead), cpvsub(P, in), cpvadd(cpvadd(P, in), ahead),
        cpvsub(P, in),            cpvadd(P, in),  cpvadd(cpvadd(P, in), ahead),
        cpvadd(cpvadd(P, in), ahead), cpvadd(P, in), cpvadd(P, out),
    };
    const ccTex2F tex[12] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 0},
                             {0, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 1}, {1, 0}};
    // Every cap vertex takes the same delay and the same fade alpha.
    for (int i = 0; i < 12; ++i) {
        verts.push_back(ccVertex2F{float(pts[i].x), float(pts[i].y)});
        texCoords.push_back(tex[i]);
        delays.push_back(delay);
        zlMaxFadeAs.push_back(maxA);
    }
}

RefPtr<LineRenderData> LineDataReader::lineTriangles(const std::string& ID) const {
    const std::vector<cpVect> points = pathPointsOf(ID);
    if (points.empty()) return nullptr;
    std::vector<ccVertex2F> verts, zlVerts;
    std::vector<float> delays, zlDelays, fades, zlFades;
    std::vector<ccTex2F> zlTex;
    double drawn = 0;
    float capFade = 1;  // the first start cap
    // Only dashes come back from the split, so drawn, and the fade with it, counts the drawn
    // length and leaves out the gaps.
    for (const RefPtr<ZLLineSegment>& piece : splitToSegments(points, isDashed(ID))) {
        const std::vector<LinePartData> parts = LineIterator::lineParts(piece->points());
        if (parts.empty()) continue;
        const std::vector<float>& d = piece->delays();
        // The start cap points backward along the negated direction. Its fade is the one carried
        // over from the previous piece's last part, or 1 for the first piece.
        generateEndingAt(parts.front().startP, cpvneg(parts.front().dir), parts.front().startNormal, d.front(), zlVerts,
                         zlTex, zlDelays, zlFades, capFade);
        for (size_t i = 0; i < parts.size(); ++i) {
            const LinePartData& part = parts[i];
            const cpVect S = part.startP, E = part.endP, nS = part.startNormal, nE = part.endNormal;
            // Part i runs between the piece's points i and i + 1 and takes their delays at its two
            // ends.
            const float dS = d[i], dE = d[i + 1];
            const float fS = maxAForLength(float(drawn));
            drawn += cpvdist(S, E);
            const float fE = maxAForLength(float(drawn));
            // The end cap and the next piece's start cap both take the fade at the start of the
            // last part drawn.
            capFade = fS;
            auto at = [](cpVect p, cpVect n, double k) { return cpvadd(p, cpvmult(n, k)); };
            auto push = [](std::vector<ccVertex2F>& v, cpVect p) { v.push_back(ccVertex2F{float(p.x), float(p.y)}); };
            // The band: two triangles.
            const cpVect band[6] = {at(S, nS, kBandHalfWidth), at(S, nS, -kBandHalfWidth), at(E, nE, kBandHalfWidth),
                                    at(S, nS, -kBandHalfWidth), at(E, nE, -kBandHalfWidth), at(E, nE, kBandHalfWidth)};
            // These flags mark which band vertices sit at E and take the end delay and fade. The
            // outline strips reuse the same pattern because their vertices lie at the same ends.
            const bool bandAtEnd[6] = {false, false, true, false, true, true};
            for (int k = 0; k < 6; ++k) {
                push(verts, band[k]);
                delays.push_back(bandAtEnd[k] ? dE : dS);
                fades.push_back(bandAtEnd[k] ? fE : fS);
            }
            // The outline: one strip on each side between 1.25 and 3.25 from the centre line.
            for (double side : {1.0, -1.0}) {
                const cpVect strip[6] = {at(S, nS, side * kOutlineHalfWidth), at(S, nS, side * kBandHalfWidth),
                                         at(E, nE, side * kOutlineHalfWidth), at(S, nS, side * kBandHalfWidth),
                                         at(E, nE, side * kBandHalfWidth),    at(E, nE, side * kOutlineHalfWidth)};
                const ccTex2F tex[6] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};
                for (int k = 0; k < 6; ++k) {
                    push(zlVerts, strip[k]);
                    zlTex.push_back(tex[k]);
                    zlDelays.push_back(bandAtEnd[k] ? dE : dS);
                    zlFades.push_back(bandAtEnd[k] ? fE : fS);
                }
            }
        }
        generateEndingAt(parts.back().endP, parts.back().dir, parts.back().endNormal, d.back(), zlVerts, zlTex,
                         zlDelays, zlFades, capFade);
    }
    // The length passed on is the total drawn length over all dashes.
    return LineRenderData::initWithVerts(std::move(verts), std::move(zlVerts), std::move(delays), std::move(zlDelays),
                                         std::move(zlTex), std::move(fades), std::move(zlFades), float(drawn));
}
