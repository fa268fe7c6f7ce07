#pragma once
// Geometry for lines that draw themselves: from the bezier curves of level records, per line a thin
// white band with a wider outline, optionally dashed (17 units drawn, 10 left out), with a delay
// per vertex (the line grows 300 units per second along its length) and a fade limit per vertex
// (the line fades out over its first 70 units).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "level/LineIterator.h"
#include "platform/Ref.h"

class ConstructData;
class VectorWrapper;

// One piece of a line: its points and the time the line reaches each.
class ZLLineSegment : public Ref {
public:
    static RefPtr<ZLLineSegment> initWithPoints(const std::vector<cpVect>& points, float initialDelay);

    const std::vector<cpVect>& points() const { return points_; }
    const std::vector<float>& delays() const { return delays_; }
    float totalLength() const { return totalLength_; }
    std::string description() const;

private:
    std::vector<cpVect> points_;
    std::vector<float> delays_;
    float totalLength_ = 0;
};

class LineRenderData : public Ref {
public:
    static RefPtr<LineRenderData> initWithVerts(std::vector<ccVertex2F> verts, std::vector<ccVertex2F> zlVerts,
                                                std::vector<float> delays, std::vector<float> zlDelays,
                                                std::vector<ccTex2F> zlTexCoords, std::vector<float> maxFadeAs,
                                                std::vector<float> zlMaxFadeAs, float length);

    int nVerts() const { return int(verts_.size()); }
    const std::vector<ccVertex2F>& verts() const { return verts_; }
    const std::vector<ccColor4F>& colors() const { return colors_; }
    const std::vector<float>& delays() const { return delays_; }
    const std::vector<float>& maxFadeAlphas() const { return maxFadeAlphas_; }
    int nZLVerts() const { return int(zlVerts_.size()); }
    const std::vector<ccVertex2F>& zlVerts() const { return zlVerts_; }
    const std::vector<ccColor4F>& zlColors() const { return zlColors_; }
    const std::vector<float>& zlDelays() const { return zlDelays_; }
    const std::vector<ccTex2F>& zlTexcoords() const { return zlTexcoords_; }
    const std::vector<float>& zlMaxFadeAlphas() const { return zlMaxFadeAlphas_; }
    float length() const { return length_; }

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    std::vector<float> delays_, maxFadeAlphas_;
    std::vector<ccVertex2F> zlVerts_;
    std::vector<ccColor4F> zlColors_;
    std::vector<float> zlDelays_;
    std::vector<ccTex2F> zlTexcoords_;
    std::vector<float> zlMaxFadeAlphas_;
    float length_ = 0;
};

class LineDataReader : public Ref {
public:
    static constexpr float kDashLength = 17;
    static constexpr float kGapLength = 10;
    static constexpr float kUnitsPerSecond = 300;
    // Longer dashed lines are refused (far beyond any level's size).
    static constexpr double kMaxDashedLength = 1e6;

    // Drops the current reader and makes a new one from the records.
    static LineDataReader* initInstance(const std::vector<ConstructData*>& records);
    static LineDataReader* instance();
    static void dropInstance();

    static RefPtr<LineDataReader> initWithConstructDatas(const std::vector<ConstructData*>& records);

    bool isDashed(const std::string& ID) const { return dashedLineNames_.count(ID) > 0; }
    static float maxAForLength(float length);
    std::vector<cpVect> pathPointsOf(const std::string& ID) const;
    static std::vector<RefPtr<ZLLineSegment>> splitToSegments(const std::vector<cpVect>& points, bool dashed);
    RefPtr<LineRenderData> lineTriangles(const std::string& ID) const;
    // The twelve vertices of the cap that closes the outline two units beyond P.
    static void generateEndingAt(cpVect P, cpVect D, cpVect N, float delay, std::vector<ccVertex2F>& verts,
                                 std::vector<ccTex2F>& texCoords, std::vector<float>& delays,
                                 std::vector<float>& zlMaxFadeAs, float maxA);

    const std::map<std::string, std::vector<BezierPoint>>& bezierPointsByName() const { return bezierPointsByName_; }
    const std::set<std::string>& dashedLineNames() const { return dashedLineNames_; }
    const std::set<std::string>& flippedLineNames() const { return flippedLineNames_; }
    const std::map<std::string, RefPtr<LineRenderData>>& lineRenderDatasByName() const { return lineRenderDatasByName_; }

private:
    std::map<std::string, std::vector<BezierPoint>> bezierPointsByName_;
    std::set<std::string> dashedLineNames_;
    std::set<std::string> flippedLineNames_;
    std::map<std::string, RefPtr<LineRenderData>> lineRenderDatasByName_;
};
