#pragma once
// A polyline walker: keeps a current position and direction on a polyline and moves along it by
// distances. Forked brushes walk their stroke with it, the map's camera paths their flights.
//
// A walker reaches its end state only by a move that goes past the last point; arriving exactly on
// it leaves it on the last segment at full length until the next positive move. Moving back (a
// negative distance) stays on the polyline and stops at its first point.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "platform/Ref.h"

class VectorWrapper;

class SimplePathWithCurrentPos : public Ref {
public:
    // Needs two points or more; with fewer the walker stands at its end (at the one point, or at
    // the origin with none).
    static RefPtr<SimplePathWithCurrentPos> initWithPoints(const std::vector<cpVect>& points);
    static RefPtr<SimplePathWithCurrentPos> initWithVWs(const std::vector<RefPtr<VectorWrapper>>& points);

    void updatePos(float distance);
    bool atEnd() const { return prevNdx_ == nPathPoints_ && distanceFromPrevPoint_ == 0; }
    bool atStart() const { return prevNdx_ == 0 && distanceFromPrevPoint_ == 0; }
    float lengtTravelled() const { return lenghtTravelled_; }
    float lengthLeft() const { return length_ - lenghtTravelled_; }
    float length() const { return length_; }
    cpVect startPos() const { return pathPoints_.empty() ? cpvzero : pathPoints_.front(); }
    cpVect currentPos() const { return currentPos_; }
    void setCurrentPos(cpVect p) { currentPos_ = p; }
    cpVect currentDir() const { return currentDir_; }
    void setCurrentDir(cpVect d) { currentDir_ = d; }
    int prevNdx() const { return prevNdx_; }

private:
    void walkBack(float distance);

    std::vector<cpVect> pathPoints_;
    int nPathPoints_ = 0;
    float length_ = 0;
    int prevNdx_ = 0;
    float distanceFromPrevPoint_ = 0;
    cpVect currentPos_ = cpvzero;
    cpVect currentDir_ = cpvzero;
    float lenghtTravelled_ = 0;
};
