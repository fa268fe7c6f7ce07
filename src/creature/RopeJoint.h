#pragma once
// The slide joints of the creature's rope, with the game's own solver steps. A rope joint is a slide
// joint of the physics library whose class record is the game's: the pre-step is the library's after a
// call of the world's constraint-logging hook; the impulse step, when the joint's second body belongs
// to a construct riding a chain (a chain, or a platform hinged to one), lets the part of the pull along
// the chain meet the chain as a mass moving at the chain's speed. Everything else (cached impulses, the
// impulse query) stays the library's, and every other slide joint of the game stays as the library
// makes it.
//
// The library's slide-joint accessors check the class record, so a rope joint is read and changed only
// through the functions here.
#include <chipmunk/chipmunk.h>

namespace RopeJoint {

// A new rope joint (not in a space); its bodies are woken when it is changed later.
cpConstraint* make(cpBody* a, cpBody* b, cpVect anchorA, cpVect anchorB, cpFloat min, cpFloat max);
// YES for joints made by make().
bool isRopeJoint(const cpConstraint* joint);
cpFloat min(const cpConstraint* joint);
cpFloat max(const cpConstraint* joint);
void setMax(cpConstraint* joint, cpFloat max);
cpVect anchorA(const cpConstraint* joint);
cpVect anchorB(const cpConstraint* joint);
void setAnchorB(cpConstraint* joint, cpVect anchor);
// Wakes the joint's two bodies.
void wakeBodies(cpConstraint* joint);
// The accumulated impulse of the last step, as the library's impulse query reports it.
cpFloat impulse(const cpConstraint* joint);

// The two solver steps, for tests and for the class record.
void ropeJointPreStep(cpConstraint* joint, cpFloat dt);
void ropeJointApplyImpulse(cpConstraint* joint, cpFloat dt);

}  // namespace RopeJoint
