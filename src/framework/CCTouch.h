#pragma once
// One finger on the screen. Locations are in view coordinates (window units, y down), as the
// platform reports them; CCDirector::convertToGL turns them into the framework's y-up points.
#include "framework/CCGeometry.h"
#include "platform/Ref.h"

class CCTouch : public Ref {
public:
    CCTouch() = default;
    CCTouch(int id, double x, double y) { setTouchInfo(id, x, y); }

    int id() const { return id_; }
    CCPoint locationInView() const { return point_; }
    CCPoint previousLocationInView() const { return prevPoint_; }
    // The location in GL coordinates (y up), through the shared director.
    CCPoint location() const;
    CCPoint previousLocation() const;

    // Sets the finger's id and its new location; the old location becomes the previous one
    // (for a new finger both are the same).
    void setTouchInfo(int id, double x, double y) {
        if (!started_ || id != id_) {
            prevPoint_ = CCPoint(x, y);
            started_ = true;
        } else {
            prevPoint_ = point_;
        }
        id_ = id;
        point_ = CCPoint(x, y);
    }

private:
    int id_ = 0;
    bool started_ = false;
    CCPoint point_;
    CCPoint prevPoint_;
};

// The platform event that carried touches. The platform layer has nothing to add to it; it is
// passed along so that delegates keep their familiar signatures.
class CCEvent {};
