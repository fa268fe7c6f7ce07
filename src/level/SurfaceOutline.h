#pragma once
// The closed loop of edges around one surface of a construct, with searches over it. An outline made
// with queries on keeps a private physics space holding one static segment per edge in the
// construct's local frame; the searches turn their world points into that frame and ask the space
// for the edges near a point, so a moving construct never moves the segments.
//
// The outline owns its edges, sections, query space and shapes; it does not keep its construct.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "level/Edge.h"
#include "level/OutlineSection.h"
#include "level/StepPosition.h"
#include "platform/Ref.h"

class PhysConstruct;

// The result of the aiming search for one edge, and the order in which results compete.
class EdgeClosenessResult : public Ref {
public:
    Edge* edge() const { return edge_; }
    void setEdge(Edge* e) { edge_ = e; }
    bool isCut() const { return isCut_; }
    float cutDist() const { return cutDist_; }
    float dotAngle() const { return dotAngle_; }
    bool startLimited() const { return startLimited_; }
    bool endLimited() const { return endLimited_; }
    float t1() const { return t1_; }
    float t2() const { return t2_; }
    bool startIsCloser() const { return startIsCloser_; }
    bool isBackWards() const { return isBackWards_; }

    // Starts over on another edge; the numbers keep their values.
    void resetWithEdge(Edge* edge);
    void limitStart(float t);
    void limitEnd(float t);
    void markCut(float distance);
    void markAngle(float angle, bool isStart);
    void replaceWith(const EdgeClosenessResult* other);
    // -1 when this result orders before the other, 1 after, 0 equal.
    int compare(const EdgeClosenessResult* other) const;
    bool isCloserMatchThan(const EdgeClosenessResult* other) const { return compare(other) == -1; }
    // The world point to aim at along the line from F towards T.
    cpVect closestPointInGlobalCoordsFrom(cpVect from, cpVect towards) const;

private:
    Edge* edge_ = nullptr;
    bool isCut_ = false;
    float cutDist_ = 0;
    float dotAngle_ = 0;
    bool startLimited_ = false, endLimited_ = false;
    float t1_ = 0, t2_ = 0;
    bool startIsCloser_ = false;
    bool isBackWards_ = false;
};

class SurfaceOutline : public Ref {
public:
    // Takes the edges (linked into a loop), gives them their index and this outline, makes the query
    // space when `collisions` is on, and builds the sections.
    static RefPtr<SurfaceOutline> initWithEdges(std::vector<RefPtr<Edge>> edges, std::vector<std::string> shapes,
                                                std::string uniqueName, PhysConstruct* followedConstruct, bool collisions);
    SurfaceOutline() = default;
    ~SurfaceOutline() override;
    SurfaceOutline(const SurfaceOutline&) = delete;
    SurfaceOutline& operator=(const SurfaceOutline&) = delete;

    // The edge's segment in the query space (not yet added); null without a query space.
    cpShape* createShapeFor(Edge* edge);
    void initOutlineSections();

    // Every edge whose segment touches the circle, in the order the query space reports them.
    std::vector<Edge*> findEdgesWithCircleAt2(cpVect point, float radius);
    // The nearest edge within the radius, or null.
    virtual Edge* findEdgesWithCircleAt(cpVect point, float radius);
    // The first edge near the point whose normal is within about 2.5 degrees of the given unit
    // normal, or null.
    virtual Edge* findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance);
    // The best edge for aiming from F towards T within the radius, or null.
    RefPtr<EdgeClosenessResult> findClosestEdgesWithDirectionFrom(cpVect from, cpVect to, float radius);
    bool edgeOnSurface(const Edge* edge) const;
    // Records the followed construct's pose when it changed.
    virtual void updatePosition();

    virtual const std::string& ID() { return uniqueName_; }
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string n) { uniqueName_ = std::move(n); }
    const std::vector<RefPtr<Edge>>& edges() const { return edges_; }
    const std::vector<std::string>& shapeNames() const { return shapeNames_; }
    void setShapeNames(std::vector<std::string> names) { shapeNames_ = std::move(names); }
    const std::vector<RefPtr<OutlineSection>>& outlineSections() const { return outlineSections_; }
    PhysConstruct* followedConstruct() const { return followedConstruct_.get(); }
    void setFollowedConstruct(PhysConstruct* c) { followedConstruct_ = c; }
    cpVect parentOldPos() const { return parentOldPos_; }
    cpVect parentOldRot() const { return parentOldRot_; }
    cpSpace* surfaceSpace() const { return surfaceSpace_; }
    const std::vector<cpShape*>& edgeShapes() const { return edgeShapes_; }

private:
    // The world point in the construct's local frame.
    cpVect toLocal(cpVect p) const;

    std::string uniqueName_;
    std::vector<RefPtr<Edge>> edges_;
    std::vector<std::string> shapeNames_;
    std::vector<RefPtr<OutlineSection>> outlineSections_;
    WeakRef<PhysConstruct> followedConstruct_;
    cpVect parentOldPos_ = cpvzero;
    cpVect parentOldRot_ = cpv(1, 0);
    cpSpace* surfaceSpace_ = nullptr;
    std::vector<cpShape*> edgeShapes_;
};
