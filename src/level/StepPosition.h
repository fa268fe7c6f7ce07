#pragma once
// Positions on the edges of a surface loop. A step position is a world point together with the edge
// it belongs to; the creature's legs stand on them and the walking and grabbing searches make them.
// The edge is not kept: a step position outliving its outline reads a null edge.
#include <chipmunk/chipmunk.h>

#include "platform/Ref.h"

class Edge;

class StepPosition : public Ref {
public:
    static RefPtr<StepPosition> positionAt(Edge* edge, cpVect point);

    Edge* edge() const { return edge_.get(); }
    void setEdge(Edge* edge) { edge_ = edge; }
    // World coordinates.
    cpVect stepPosition() const { return stepPosition_; }
    void setStepPosition(cpVect p) { stepPosition_ = p; }

private:
    WeakRef<Edge> edge_;
    cpVect stepPosition_ = cpvzero;
};

// A step position that also knows its distance along the loop from the loop's start.
class StepPositionWithOffset : public StepPosition {
public:
    static RefPtr<StepPositionWithOffset> positionAt(Edge* edge, cpVect point, float offset);

    float offsetFromStart() const { return offsetFromStart_; }
    void setOffsetFromStart(float o) { offsetFromStart_ = o; }

private:
    float offsetFromStart_ = 0;
};

// A position with a velocity.
class PosAndVel : public Ref {
public:
    static RefPtr<PosAndVel> pos(cpVect pos, cpVect vel);

    cpVect pos() const { return pos_; }
    void setPos(cpVect p) { pos_ = p; }
    cpVect vel() const { return vel_; }
    void setVel(cpVect v) { vel_ = v; }

private:
    cpVect pos_ = cpvzero;
    cpVect vel_ = cpvzero;
};
