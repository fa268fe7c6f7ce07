#pragma once
// The clockwise polygon model of level outlines: a closed ring of vertices with a derived ring of
// edges, its repair, the tests the convex decomposition relies on, and the decomposition itself.
//
// Coordinates are level points (y up). Every polygon that leaves a factory is wound clockwise, the
// winding the physics library demands of convex polygon shapes. Two vertices are the same when x and
// y each differ by less than 0.0001 and their distance is below 0.0001.
#include <chipmunk/chipmunk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ref.h"

class ZLPolygon;
class ZLEdge;

// Told about a polygon's external errors (nullptr when they were cleared).
class ZLPolygonOwner {
public:
    virtual ~ZLPolygonOwner() = default;
    virtual void onPolygonError(const std::vector<std::string>* errors) = 0;
};

class ZLPoint {
public:
    ZLPoint(cpVect position, ZLPolygon* parent) : pos(position), parent(parent) {}

    cpVect pos;
    ZLPoint* prevP = nullptr;
    ZLPoint* nextP = nullptr;
    ZLPolygon* parent;
    bool isVisited = false;
    ZLEdge* inEdge = nullptr;
    ZLEdge* outEdge = nullptr;

    // The next vertex in ring order, or nullptr at the polygon's last vertex.
    ZLPoint* iteratorNext() const;
    bool isSame(const ZLPoint* other) const;
    ZLEdge* otherEdge(const ZLEdge* edge) const;
    std::string description() const;
};

class ZLEdge {
public:
    ZLEdge(ZLPoint* start, ZLPoint* end, ZLPolygon* parent);

    ZLPoint* startP() const { return startP_; }
    ZLPoint* endP() const { return endP_; }
    ZLPolygon* parentPol() const { return parentPol_; }
    cpVect startPosition() const { return startP_->pos; }
    cpVect endPosition() const { return endP_->pos; }

    cpVect dir;
    cpVect nDir;  // non-finite for a zero-length edge
    ZLEdge* prevEdge = nullptr;
    ZLEdge* nextEdge = nullptr;

    void recalc();
    // Same edge in either direction (by vertex tolerance), or the same object.
    bool isSame(const ZLEdge* other) const;
    bool sameEndpointsWith(const ZLEdge* other) const;
    bool commonEndPointWith(const ZLEdge* other) const;
    // Crossing point of the two segments; none when they share an end point or do not cross.
    std::optional<cpVect> intersectionPointWith(const ZLEdge* other) const;
    bool intersectsWith(const ZLEdge* other) const { return intersectionPointWith(other).has_value(); }
    ZLEdge* otherEdge(const ZLEdge* edge) const;
    std::string description() const;

private:
    ZLPoint* startP_;
    ZLPoint* endP_;
    ZLPolygon* parentPol_;
};

// A crossing of two edges, oriented by the turn from one edge to the other.
class ZLIntersectionPoint {
public:
    ZLIntersectionPoint(cpVect point, ZLEdge* p, ZLEdge* q);
    cpVect intersectionPoint;
    bool isVisited = false;
    ZLEdge* inEdge() const { return inEdge_; }
    ZLEdge* outEdge() const { return outEdge_; }
    ZLEdge* otherEdge(const ZLEdge* edge) const { return edge == inEdge_ ? outEdge_ : inEdge_; }

private:
    ZLEdge* inEdge_;
    ZLEdge* outEdge_;
};

class ZLPolygon : public Ref {
public:
    ZLPolygon() = default;
    ~ZLPolygon() override;
    ZLPolygon(const ZLPolygon&) = delete;
    ZLPolygon& operator=(const ZLPolygon&) = delete;

    // Vertices in the order they were added (ring order until the ring is inverted).
    const std::vector<ZLPoint*>& allPoints() const { return allPoints_; }
    size_t pointCount() const { return allPoints_.size(); }
    ZLPoint* firtsPoint() const { return firtsPoint_; }
    ZLPoint* lastPoint() const { return lastPoint_; }
    // Positions in ring order, from the first vertex.
    std::vector<cpVect> ringPositions() const;

    ZLPolygonOwner* parentObj = nullptr;
    bool edgesDirty = true;
    bool isInverted = false;

    void addPoint(cpVect position);
    void removePoint(ZLPoint* point);
    void invert();
    // The edge ring, rebuilt when the ring changed since the last read.
    const std::vector<ZLEdge*>& edges();
    // Twice the signed area; positive for a clockwise ring.
    double area();
    bool isClockwise() { return area() > 0; }
    void makeFinal();
    void removeDegenerateVerts();
    bool point(const ZLPoint* v, cpVect isOnLine) const;
    bool containsDegenerateVerts() const;
    bool intersectsWith(ZLPolygon* other);
    std::vector<std::string> validatePolygon();
    void setError(const std::string& text);
    void clearErrors();
    const std::vector<std::string>& externalErrors() const { return externalErrors_; }
    RefPtr<ZLPolygon> unintersect();
    RefPtr<ZLPolygon> offset(float distance) const;
    bool convexContainsPoint(cpVect q) const;
    bool isConvex();
    static bool vectConvexCheck(cpVect p1, cpVect p2, cpVect p3);
    static bool convexCheck(cpVect p1, cpVect p2, cpVect p3, bool useDoubles);

    // Decomposition into convex clockwise pieces of three or more vertices.
    std::vector<RefPtr<ZLPolygon>> convexPolygons() const;
    bool isEar(const ZLPoint* p) const;
    bool allPointsOutsideTriangleOf(const ZLPoint* p, bool useDoubles) const;
    void clipEar(ZLPoint* p);
    ZLEdge* findCommonEdgeWith(ZLPolygon* other);
    ZLPoint* pointAt(cpVect position) const;
    RefPtr<ZLPolygon> joinWith(ZLPolygon* other, ZLEdge* atEdge);

    // Factories; every one returns a new clockwise polygon.
    static RefPtr<ZLPolygon> polygonFromPoints(const cpVect* points, int nPoints, ZLPolygonOwner* parentObj);
    static RefPtr<ZLPolygon> polygonFromVerts(const float* xyPairs, int nPoints, ZLPolygonOwner* parentObj);
    static RefPtr<ZLPolygon> polygonFromVWs(const std::vector<cpVect>& points, ZLPolygonOwner* parentObj);
    static RefPtr<ZLPolygon> clonePolygon(const ZLPolygon* source);
    static RefPtr<ZLPolygon> polygonWithRadius(float radius, int nPoints);
    static RefPtr<ZLPolygon> repositionPolygon(const ZLPolygon* source, cpVect dp, float rot, cpVect scale);
    static RefPtr<ZLPolygon> triangleFromPoint(const ZLPoint* p, ZLPolygonOwner* parentObj);
    // Fan triangulation: three points per triangle.
    static std::vector<cpVect> trianglesAsVectorWrappers(const std::vector<RefPtr<ZLPolygon>>& polygons);

private:
    void unlink(ZLPoint* p);
    void retire(ZLPoint* p);

    std::vector<ZLPoint*> allPoints_;
    // Vertices removed from the ring stay alive until the polygon goes, so plain references that
    // edges or callers still hold never dangle.
    std::vector<std::unique_ptr<ZLPoint>> owned_;
    std::vector<std::unique_ptr<ZLEdge>> edgeStore_;
    std::vector<ZLEdge*> edges_;
    ZLPoint* firtsPoint_ = nullptr;
    ZLPoint* lastPoint_ = nullptr;
    std::vector<std::string> externalErrors_;
};
