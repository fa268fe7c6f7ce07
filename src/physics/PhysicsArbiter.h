#pragma once
// The contact record of a pair of touching shapes, as collision handlers see it. Inside a handler
// registered for the types (A, B), the first shape is always the one of type A. Conventions:
//  - normal: unit vector pointing from the first shape towards the second;
//  - depth: the signed distance of the contact along the normal, negative while the shapes overlap
//    (a penetration of 2 points reads -2);
//  - point: the middle of the two surface points of the contact.
#include <chipmunk/chipmunk.h>

class PhysicsArbiter {
public:
    explicit PhysicsArbiter(cpArbiter* arbiter) : arb_(arbiter) {}

    cpArbiter* raw() const { return arb_; }
    cpShape* firstShape() const {
        CP_ARBITER_GET_SHAPES(arb_, a, b);
        (void)b;
        return a;
    }
    cpShape* secondShape() const {
        CP_ARBITER_GET_SHAPES(arb_, a, b);
        (void)a;
        return b;
    }
    cpBody* firstBody() const { return cpShapeGetBody(firstShape()); }
    cpBody* secondBody() const { return cpShapeGetBody(secondShape()); }

    int contactCount() const { return cpArbiterGetCount(arb_); }
    cpVect normal() const { return cpArbiterGetNormal(arb_); }
    cpVect point(int i) const {
        cpVect a = cpArbiterGetPointA(arb_, i), b = cpArbiterGetPointB(arb_, i);
        return cpv((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
    }
    cpFloat depth(int i) const { return cpArbiterGetDepth(arb_, i); }
    bool isFirstContact() const { return cpArbiterIsFirstContact(arb_); }
    cpVect totalImpulse() const { return cpArbiterTotalImpulse(arb_); }

private:
    cpArbiter* arb_;
};
