#pragma once
// One straight edge of a surface loop. The geometry is stored in the local frame of the construct that
// carries the surface; world values follow the construct's position and rotation and are recomputed
// only when that pose changes. Edges are linked into a closed loop (previous/next) and carry loop
// offsets: distances along the loop from its first edge's start, growing in the loop's direction
// ("clockwise" here always means that direction).
//
// Links, outline, section and construct are not kept: the outline owns its edges and the level owns
// its constructs. Every walk over the loop is bounded by the loop's edge count, so a broken loop ends
// the walk instead of hanging.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class OutlineSection;
class StepPosition;
class StepPositionWithOffset;
class SurfaceOutline;

class Edge : public Ref {
public:
    // A new edge from start to end (local points) with the given local unit normal and type tag.
    static RefPtr<Edge> edgeFrom(cpVect start, cpVect end, cpVect normal, uint64_t type);
    void initFrom(cpVect start, cpVect end, cpVect normal, uint64_t type);

    // ---- fields ----
    const std::string& uniqueName() const { return uniqueName_; }
    void setUniqueName(std::string name) { uniqueName_ = std::move(name); }
    // Local values, as stored.
    cpVect localSP() const { return startPoint_; }
    cpVect localEP() const { return endPoint_; }
    cpVect localDir() const { return dir_; }
    cpVect relativeNormal() const { return normal_; }
    void setStartPoint(cpVect p);
    void setEndPoint(cpVect p);
    void setDir(cpVect d);
    void setNormal(cpVect n);
    uint64_t type() const { return type_; }
    void setType(uint64_t t) { type_ = t; }
    PhysConstruct* construct() const { return construct_.get(); }
    void setConstruct(PhysConstruct* c);
    Edge* previousEdge() const { return previousEdge_; }
    void setPreviousEdge(Edge* e) { previousEdge_ = e; }
    Edge* nextEdge() const { return nextEdge_; }
    void setNextEdge(Edge* e) { nextEdge_ = e; }
    SurfaceOutline* surfaceOutline() const { return surfaceOutline_; }
    void setSurfaceOutline(SurfaceOutline* s) { surfaceOutline_ = s; }
    int indexInSurface() const { return indexInSurface_; }
    void setIndexInSurface(int i) { indexInSurface_ = i; }
    OutlineSection* oulineSection() const { return oulineSection_; }
    void setOulineSection(OutlineSection* s) { oulineSection_ = s; }
    float startOffset() const { return startOffset_; }
    void setStartOffset(float o) { startOffset_ = o; }
    float endOffset() const { return endOffset_; }
    void setEndOffset(float o) { endOffset_ = o; }
    float loopLength() const { return loopLength_; }
    void setLoopLength(float l) { loopLength_ = l; }
    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }

    // ---- world geometry (brought up to date from the construct's pose first) ----
    cpVect startPoint();
    cpVect endPoint();
    cpVect dir();
    cpVect normal();
    // Recomputes the world values when the construct's position or rotation changed.
    void assureClean();
    void updateCachedValues();

    // Walkable surface types (metal, electric surface, chain).
    bool isWalkable() const;
    // The world bounding box overlaps the box (touching counts).
    bool collidesWithBB(double left, double bottom, double right, double top);
    bool isNextTo(const Edge* edge) const { return edge && (edge == nextEdge_ || edge == previousEdge_); }

    // ---- point tests, world values ----
    // (P - S)·D >= 0: only the start side is tested.
    bool betweenEndPoints(cpVect p);
    bool pointBetweenLimits(cpVect p);
    bool outsideNormalArea(cpVect p);
    // The part of P - S along the normal.
    cpVect normalVectorTo(cpVect p);
    // From the nearest point of the edge to P.
    cpVect shortestDisplacementTo(cpVect p);
    cpVect shortestDisplacementToInLocalCoordinates(cpVect p) const;
    float distanceFrom(cpVect p);
    bool insideCircleAt(cpVect center, float radius);
    // Projection onto the edge's line (not clamped to the edge).
    cpVect projectedPositionOnEdge(cpVect p);
    // Where the line through A and B meets the edge's line.
    cpVect intersectionPointsOfLineFrom(cpVect a, cpVect b);
    cpVect intersectionPointsOfLineFromInLocalCoordinates(cpVect a, cpVect b) const;
    // Parameters along the local segment where it enters and leaves the circle; 0 and 0 when it misses.
    float collisionT1FromCenter(cpVect center, float radius) const;
    float collisionT2FromCenter(cpVect center, float radius) const;

    // ---- loop offsets ----
    void calcOffsetFromPreviousEdge();
    float calcLoopLength() const;
    // Loop offset of P's projection onto the edge (not limited to endOffset).
    float calcOffsetAt(cpVect p);
    cpVect posAtOffset(float offset);
    // The loop's edge holding the offset, searched alternately on both sides; null when no edge of the
    // loop holds it.
    Edge* findEdgeWithOffset(float offset, bool clockwise);

    // ---- step positions ----
    // Moves by a length along the loop from a loop offset, wrapping around the loop.
    RefPtr<StepPositionWithOffset> findNextStepPositionFrom(float offset, float length, bool goingClockwise);
    // Walks edge by edge from a world point.
    RefPtr<StepPosition> findNextStepPositionFrom(cpVect from, float lenght, bool goingClockwise);
    // n (at most 4) positions away from p, farthest first.
    std::vector<RefPtr<StepPosition>> stepPositionsFrom(StepPosition* p, float spacing, int nSteps, bool goingClocwise);
    // n (at most 8) positions around p: the counter-clockwise ones farthest first, p, then the
    // clockwise ones nearest first.
    std::vector<RefPtr<StepPosition>> stepPositionsAround(StepPosition* p, float spacing, int nSteps);
    // Walking distance from the point on this edge to the target along the loop.
    float distanceTo(StepPosition* target, cpVect from, bool goingClocwise);
    // The first corner of the nearest walkable edge in that direction, or null.
    RefPtr<StepPosition> findNextWalkableStepPositionGoingClocwise(bool goingClocwise);
    // The point of this edge nearest to Q that the circle (C, r) allows.
    cpVect closestPointTo(cpVect q, cpVect center, float radius);
    // Among the walkable edges of the list, the one whose allowed point is nearest to Q.
    static RefPtr<StepPosition> findEdgeNearestTo(cpVect q, const std::vector<Edge*>& edges, cpVect center, float radius);
    RefPtr<StepPosition> findPositionNear(cpVect q, float maxDistance, cpVect center, float r);
    // Told when a tentacle grabs the edge; nothing to do.
    void onStep(Ref* object) { (void)object; }
    std::string description();

    // ---- sections ----
    RefPtr<OutlineSection> createEmptySection();
    // The run of equal-type edges starting here, following nextEdge.
    RefPtr<OutlineSection> createOutlineSection();

    // Number of edges on this edge's loop: its outline's edge count, or for an edge outside an outline
    // the edges reached following nextEdge (for an open chain, both ways); at most `limit`.
    int loopEdgeCount(int limit = 1 << 20) const;

private:
    std::string uniqueName_;
    cpVect startPoint_ = cpvzero, endPoint_ = cpvzero, normal_ = cpv(0, 1), dir_ = cpvzero;
    uint64_t type_ = 0;
    WeakRef<PhysConstruct> construct_;
    Edge* previousEdge_ = nullptr;
    Edge* nextEdge_ = nullptr;
    SurfaceOutline* surfaceOutline_ = nullptr;
    int indexInSurface_ = 0;
    OutlineSection* oulineSection_ = nullptr;
    float startOffset_ = 0, endOffset_ = 0, loopLength_ = 0;
    int index_ = 0;

    // World cache.
    bool cacheValid_ = false;
    cpVect cachedPos_ = cpvzero, cachedRot_ = cpv(1, 0);
    cpVect wStart_ = cpvzero, wEnd_ = cpvzero, wDir_ = cpvzero, wNormal_ = cpv(0, 1);
    double bbLeft_ = 0, bbBottom_ = 0, bbRight_ = 0, bbTop_ = 0;
};
