/*
 * Drives one walking leg of the creature between its states: free, standing on an edge of a
 * physics construct, hanging from a rope of two rope joints, and removed. A grip is stored as an
 * offset in the grabbed body's frame plus an offset along its edge, so it follows a moving
 * construct. tick advances the grip each step, and a cut rope is held until the next tick or the
 * next formRopeAt before its joints are removed. Positions and events are forwarded to the
 * representation, which owns the curve and mesh. updateTail feeds the trail from the drawn mesh.
 * Mesh updates are recorded into a running replay frame.
 */
#include "creature/Tentacle4.h"

#include <cmath>

#include <fmt/format.h>

#include "core/GameRunner.h"
#include "core/VectorWrapper.h"
#include "creature/InertiaTentacleRepresentation.h"
#include "creature/RopeJoint.h"
#include "creature/Tail.h"
#include "creature/TentacleMesh.h"
#include "creature/TentacleFlipper.h"
#include "creature/TentacleRepresentation.h"
#include "creature/Zent2.h"
#include "replay/SavedZentState.h"
#include "level/StepPosition.h"
#include "physics/CollisionHandler.h"
#include "physics/PhysicsSpace.h"
#include "platform/Log.h"
#include "render/VBORenderData.h"

namespace {

// The point turned by minus the body's rotation: world offsets into the body's frame.
cpVect intoFrame(cpBody* body, cpVect worldOffset) { return cpvunrotate(worldOffset, cpBodyGetRotation(body)); }

// The same with the body's angle taken in single precision.
cpVect intoFrameSingle(cpBody* body, cpVect worldOffset) {
    // The angle goes through float before cos and sin; formRopeAt builds its rope anchors with
    // this version.
    const float angle = static_cast<float>(cpBodyGetAngle(body));
    return cpvunrotate(worldOffset, cpv(std::cos(angle), std::sin(angle)));
}

// A null body, or an owner that is not a PhysConstruct, gives null.
PhysConstruct* constructOf(cpBody* body) { return body ? dynamic_cast<PhysConstruct*>(bodyOwner(body)) : nullptr; }

}  // namespace

Tentacle4::~Tentacle4() {
    // The rope joints leave the space before they are freed.
    dropRopeJoint(ropeLengthConstraint_);
    dropRopeJoint(ropeDirectionConstraint_);
}

RefPtr<Tentacle4> Tentacle4::initWithZent(Zent2* zent, float angle, int32_t ndx) {
    auto t = makeRef<Tentacle4>();
    t->initialised_ = true;
    t->zent_ = zent;
    t->ndx_ = ndx;
    // The root sits on a circle of kRootRadius at the given angle, in the holder's frame;
    // tentacleStartPosition turns it into world space.
    t->startOffset_ = cpv(kRootRadius * std::cos(angle), kRootRadius * std::sin(angle));
    // Long legs rest at 80 units, the others at 50.
    t->restLength_ = isLong(ndx) ? 80.0f : 50.0f;
    t->tentacleState_ = kStateFree;
    t->flipper_ = makeRef<TentacleFlipper>();
    return t;
}

void Tentacle4::postInit() {
    if (zent_) currentTentacleHolder_ = zent_->currentTentacleHolder();
    representation_ = InertiaTentacleRepresentation::initWithZent(zent_, tentacleStartPosition(), this);
    tail_ = Tail::initWithNPoints(30, 0.5f, 0.6f, tipPosition(), {1, 1, 1, 0});
    tail_->setLineWidth(2);
}

void Tentacle4::onRemoveInWorld() {
    if (representation_) representation_->onRemoveInWorld();
    // The creature leaves the world: the rope leaves the space with it.
    dropRopeJoint(ropeLengthConstraint_);
    dropRopeJoint(ropeDirectionConstraint_);
    // The joints are already gone, so there is nothing left for tick to flush.
    ropeCutted_ = false;
}

GameRunner* Tentacle4::world() const { return GameRunner::instance(); }

// Takes the field by reference so the leg stops pointing at the joint whether it is freed or kept.
void Tentacle4::dropRopeJoint(cpConstraint*& joint) {
    if (!joint) return;
    GameRunner* w = world();
    PhysicsSpace* space = w ? w->physicsSpace() : nullptr;
    // Only the current world's space is asked to remove the joint, and only when it holds it.
    if (space && space->containsConstraint(joint)) GameRunner::removeConstraintLogging(space, joint);
    // A joint still in some other space (a world gone without taking the creature out) is kept
    // rather than freed under that space.
    if (!cpConstraintGetSpace(joint)) cpConstraintFree(joint);
    else zlog::error("Tentacle4 {}: a rope joint is still in a space; it is kept", ndx_);
    joint = nullptr;
}

void Tentacle4::setRepresentation(TentacleRepresentation* r) { representation_ = r; }
void Tentacle4::setTail(Tail* t) { tail_ = t; }
void Tentacle4::setFlipper(TentacleFlipper* f) { flipper_ = f; }
void Tentacle4::setPrevStandPos(VectorWrapper* p) { prevStandPos_ = p; }

// ---------------------------------------------------------------- grip and rope

void Tentacle4::grabAtEdge(Edge* edge, cpBody* body, cpVect point, bool slipperyPosition) {
    // A null edge gives a zero normal and an edge offset of 0, and no edge is notified.
    const cpVect n = edge ? edge->normal() : cpvzero;
    tentacleState_ = kStateStanding;
    connected_ = true;
    grabbedBody_ = body;
    slipperyPosition_ = slipperyPosition;
    // In the body's frame, so grabPosition follows the body as it moves and turns; without a body
    // the old offset stays.
    if (body) grabOffset_ = intoFrame(body, cpvsub(point, cpBodyGetPosition(body)));
    edgeOffset_ = edge ? edge->calcOffsetAt(point) : 0.0f;
    edge_ = edge;
    if (representation_) representation_->onGrabAt(point, n);
    if (edge) edge->onStep(this);
}

bool Tentacle4::grabBody(cpBody* body, cpVect point, cpVect surfaceNormal, bool slipperyPosition) {
    // Returns false with no change of state when the construct has no matching edge near the
    // point.
    Edge* e = findEdgeWithNormal(surfaceNormal, point, body);
    if (!e) return false;
    grabAtEdge(e, body, point, slipperyPosition);
    return true;
}

Edge* Tentacle4::findEdgeWithNormal(cpVect normal, cpVect point, cpBody* body) {
    PhysConstruct* c = constructOf(body);
    return c ? c->findEdgeWithNormal(normal, point, 5) : nullptr;
}

void Tentacle4::formRopeAt(cpVect point, cpBody* body, cpVect surfaceNormal) {
    if (ropeCutted_) flushRopeCut();
    // A rope formed again before the old one was released: the old joints go first.
    dropRopeJoint(ropeLengthConstraint_);
    dropRopeJoint(ropeDirectionConstraint_);
    // Set before the check below, so a missing body, holder or creature body leaves the leg in
    // rope state with no joints.
    grabbedBody_ = body;
    tentacleState_ = kStateRope;
    cpBody* holder = zent_ ? zent_->tentacleHolder() : nullptr;
    cpBody* zentBody = zent_ ? zent_->body() : nullptr;
    if (!body || !holder || !zentBody) return;
    // Example: L = 120 and a root offset r of length 10 give a length joint of up to 120 and a
    // direction joint of up to 110.
    const float L = static_cast<float>(cpvlength(cpvsub(point, cpBodyGetPosition(holder))));
    const cpVect g = intoFrameSingle(body, cpvsub(point, cpBodyGetPosition(body)));
    const cpVect r = intoFrameSingle(holder, cpvsub(tentacleStartPosition(), cpBodyGetPosition(zentBody)));
    const float directionMax = L - static_cast<float>(cpvlength(r));
    ropeDirectionConstraint_ = RopeJoint::make(holder, body, r, g, 0, directionMax);
    ropeLengthConstraint_ = RopeJoint::make(zentBody, body, cpvzero, g, 0, L);
    for (cpConstraint* j : {ropeLengthConstraint_, ropeDirectionConstraint_}) {
        // Each joint carries this leg as user data and wakes its bodies before it joins the space.
        cpConstraintSetUserData(j, this);
        RopeJoint::wakeBodies(j);
    }
    if (GameRunner* w = world()) {
        GameRunner::addConstraintLogging(w->physicsSpace(), ropeLengthConstraint_);
        GameRunner::addConstraintLogging(w->physicsSpace(), ropeDirectionConstraint_);
    }
    // Kept as the anchor in the grabbed body's frame so updateGrabPosition can slide both joints'
    // anchors along the edge.
    grabOffset_ = g;
    edge_ = findEdgeWithNormal(surfaceNormal, point, body);
    edgeOffset_ = edge_ ? edge_->calcOffsetAt(point) : 0.0f;
    currentRopeLength_ = L;
    if (representation_) representation_->onRopeFormedAt(point, surfaceNormal, true);
}

void Tentacle4::swingRopeAt(cpVect point, bool slow) {
    tentacleState_ = kStateRope;
    attackTimer_ = 0.1f;
    if (representation_) representation_->onRopeFormedAt(point, cpvzero, slow);
}

void Tentacle4::shorten() {
    if (!ropeLengthConstraint_) return;
    const float m = static_cast<float>(RopeJoint::max(ropeLengthConstraint_));
    // Each call shortens the rope by 2, down to 0.1. Example: 50 becomes 48. The direction joint
    // moves by the same change, so the gap between the two maxima stays fixed.
    const float shorter = std::max(m - 2.0f, 0.1f);
    RopeJoint::setMax(ropeLengthConstraint_, shorter);
    currentRopeLength_ = shorter;
    if (ropeDirectionConstraint_)
        RopeJoint::setMax(ropeDirectionConstraint_, RopeJoint::max(ropeDirectionConstraint_) + (shorter - m));
    if (representation_) representation_->onRopeLengthChanged();
}

void Tentacle4::flushRopeCut() {
    dropRopeJoint(ropeLengthConstraint_);
    dropRopeJoint(ropeDirectionConstraint_);
    ropeCutted_ = false;
}

void Tentacle4::letGo() {
    connected_ = false;
    grabbedBody_ = nullptr;
    // The grip stays readable for the previous stand (grabOffset_, edgeOffset_).
    const int32_t from = tentacleState_;
    if (from == kStateStanding) {
        // Keeps the last grip as a body-frame offset, which also marks that a previous stand
        // exists.
        prevStandPos_ = VectorWrapper::wrap(grabOffset_);
        tentacleState_ = kStateFree;
        // Taken from the tip's position now, after the grip is released.
        stepOffset_ = findStepOffset();
        stepNormal_ = zent_ ? zent_->targetSurfaceNormal() : cpvzero;
        prevGrabOffset_ = grabOffset_;
        prevEdgeOffset_ = edgeOffset_;
        if (representation_) representation_->onLetGo();
    } else if (from == kStateRope) {
        tentacleState_ = kStateFree;
        // The joints stay in the space for now; with zero max force they stop pulling, and the
        // flag has them dropped on the next tick or formRopeAt.
        ropeCutted_ = true;
        for (cpConstraint* j : {ropeLengthConstraint_, ropeDirectionConstraint_}) {
            if (!j) continue;
            cpConstraintSetMaxForce(j, 0);
            RopeJoint::wakeBodies(j);
        }
        if (representation_) representation_->onNinjaRopeEnded();
    }
    // These are cleared whatever the state was, including free or removed.
    edge_ = nullptr;
    currentRopeLength_ = -1;
}

void Tentacle4::letGoToJump() {
    letGo();
    if (representation_) representation_->onWalkEnded();
    // Forgets the previous stand as well, and forces the free state even from states letGo leaves
    // alone.
    prevStandPos_ = nullptr;
    tentacleState_ = kStateFree;
}

cpVect Tentacle4::lastImpulse() {
    if (!ropeLengthConstraint_) return lastImpulse_;
    const float i = static_cast<float>(RopeJoint::impulse(ropeLengthConstraint_));
    const cpVect d = cpvsub(tentacleStartPosition(), grabPosition());
    const double l = cpvlength(d);
    // A grip at the root gives zero rather than dividing by zero.
    if (!(l > 0)) return cpvzero;
    // The impulse lies along the unit vector from the grip to the root; d = (30,40) and impulse 5
    // give (3,4).
    return cpvmult(d, i / l);
}

// ---------------------------------------------------------------- per step

void Tentacle4::tick(float dt) {
    if (tentacleState_ == kStateRemoved) return;
    // Joints cut by letGo during the last step are removed here, at the start of the next one.
    if (ropeCutted_) flushRopeCut();
    if (connected_ || ropeLengthConstraint_) {
        updateGrabPosition(dt);
        prevRopePos_ = grabPosition();
        // wasRope_ is true while the representation ticks whenever the leg grips or holds a length
        // joint; afterwards it stays true only in rope state.
        wasRope_ = true;
    }
    // Read before the representation ticks, so it is the tip of the mesh drawn last.
    prevGraphicsTipPos_ = graphicsTipPosition();
    if (representation_) representation_->tick(dt);
    if (tentacleState_ != kStateRope) wasRope_ = false;
}

void Tentacle4::updateGrabPosition(float dt) {
    Edge* e = edge_.get();
    if (!e || !grabbedBody_) return;
    PhysConstruct* c = constructOf(grabbedBody_);
    if (!c) return;
    // The construct moves the grip along its edge by dt, possibly onto another edge; without a
    // result the grip stays where it was.
    RefPtr<StepPositionWithOffset> s = c->findNewPositionWithTimeStep(dt, edgeOffset_, e);
    if (s && s->edge()) {
        edge_ = s->edge();
        edgeOffset_ = s->offsetFromStart();
        grabOffset_ = intoFrame(grabbedBody_, cpvsub(s->stepPosition(), cpBodyGetPosition(grabbedBody_)));
        // Both rope joints' body anchors follow the grip, so a rope slides with the edge it holds.
        for (cpConstraint* j : {ropeLengthConstraint_, ropeDirectionConstraint_})
            if (j) RopeJoint::setAnchorB(j, grabOffset_);
    }
    if (prevStandPos_) {
        // The previous stand is tracked on the current edge, which may be the one just switched
        // to.
        RefPtr<StepPositionWithOffset> p = c->findNewPositionWithTimeStep(dt, prevEdgeOffset_, edge_.get());
        if (p && p->edge()) {
            prevStandNormal_ = p->edge()->relativeNormal();
            prevGrabOffset_ = intoFrame(grabbedBody_, cpvsub(p->stepPosition(), cpBodyGetPosition(grabbedBody_)));
            prevEdgeOffset_ = p->offsetFromStart();
        }
    } else if (edge_) {
        // With no previous stand, the previous grip mirrors the current one.
        prevStandNormal_ = edge_->relativeNormal();
        prevGrabOffset_ = grabOffset_;
        prevEdgeOffset_ = edgeOffset_;
    }
    if (representation_ && s && s->edge()) representation_->updateGrabPosition(s->stepPosition(), s->edge()->normal());
}

void Tentacle4::updateTail(float dt) {
    if (!tail_) return;
    // The trail shows only while the leg is free and none of the creature's legs is connected.
    const bool flying = tentacleState_ == kStateFree && zent_ && zent_->connectedTentacles().empty();
    if (flying) {
        float alpha = 0;
        if (!previousTailPointHidden_ && currentTentacleHolder_) {
            const float speed = static_cast<float>(cpvlength(cpBodyGetVelocity(zent_->tentacleHolder()
                                                                                   ? zent_->tentacleHolder()
                                                                                   : currentTentacleHolder_)));
            // Alpha grows linearly between tailMinSpeed_ and 600; with tailMinSpeed_ 200, a speed
            // of 400 gives 0.5. The first flying point after hidden ones stays at 0, so no visible
            // bridge is drawn.
            alpha = (speed - tailMinSpeed_) / (600.0f - tailMinSpeed_);
        }
        tail_->newPointAt(graphicsTipPosition(), alpha, ndx_);
        previousTailPointHidden_ = false;
    } else {
        // On the first hidden step the newest position is repeated, so the ribbon ends where it
        // was; later hidden points follow the tip invisibly.
        tail_->newPointAt(previousTailPointHidden_ ? graphicsTipPosition() : tail_->prevPos(), 0, ndx_);
        previousTailPointHidden_ = true;
    }
    tail_->tick(dt);
}

// ---------------------------------------------------------------- positions

cpVect Tentacle4::grabPosition() {
    if (!grabbedBody_) return grabPosition_;
    // Turns the body-frame offset back into world space.
    return cpvadd(cpBodyGetPosition(grabbedBody_), cpvrotate(grabOffset_, cpBodyGetRotation(grabbedBody_)));
}

RefPtr<VectorWrapper> Tentacle4::prevGrabPosition() {
    if (!prevStandPos_) return nullptr;
    // Without a body the stored offset is returned as it stands.
    if (!grabbedBody_) return VectorWrapper::wrap(prevGrabOffset_);
    return VectorWrapper::wrap(
        cpvadd(cpBodyGetPosition(grabbedBody_), cpvrotate(prevGrabOffset_, cpBodyGetRotation(grabbedBody_))));
}

cpVect Tentacle4::tentacleStartPosition() {
    cpBody* holder = currentTentacleHolder_;
    // Falls back to the creature's current holder; without either, the bare offset is returned.
    if (!holder && zent_) holder = zent_->currentTentacleHolder();
    if (!holder) return startOffset_;
    return cpvadd(cpBodyGetPosition(holder), cpvrotate(startOffset_, cpBodyGetRotation(holder)));
}

cpVect Tentacle4::tipPosition() { return representation_ ? representation_->tipPosition() : tipPosition_; }
// Without a representation the knee falls back to the root.
cpVect Tentacle4::kneePosition() { return representation_ ? representation_->kneePosition() : tentacleStartPosition(); }

cpVect Tentacle4::graphicsTipPosition() {
    // The drawn tip: the last vertex of the mesh the representation drew last (the point just beyond
    // the tip of its curve), so the trail starts where the tentacle is seen to end. Without a mesh,
    // the creature's centre.
    if (VBORenderDataVertIndicesColors* mesh = representation_ ? representation_->renderData() : nullptr;
        mesh && mesh->nVerts() > 0 && mesh->verts()) {
        const ccVertex2F& v = mesh->verts()[mesh->nVerts() - 1];
        return cpv(v.x, v.y);
    }
    if (zent_ && zent_->body()) return cpBodyGetPosition(zent_->body());
    return tipPosition_;
}

cpVect Tentacle4::directionBelowKnee(cpVect point) {
    // While standing, this is the unit vector from the point to the grip; otherwise it comes from
    // the representation, or is zero without one.
    if (tentacleState_ == kStateStanding) return cpvnormalize(cpvsub(grabPosition(), point));
    return representation_ ? representation_->directionBelowKnee(point) : cpvzero;
}

RefPtr<StepPosition> Tentacle4::stepPosition() { return StepPosition::positionAt(edge_.get(), grabPosition()); }

cpVect Tentacle4::findStepOffset() {
    if (!zent_) return cpvzero;
    const cpVect n = zent_->targetSurfaceNormal();
    const double n2 = cpvlengthsq(n);
    if (!(n2 > 0)) return cpvzero;
    const cpVect d = cpvsub(tipPosition(), zent_->pos());
    const cpVect t = cpv(-n.y, n.x);
    // Projects tip minus centre onto the surface tangent; dividing by n² lets n be of any length.
    // Example: n = (0,2), t = (-2,0) and d = (3,5) give -6 / 4 = -1.5 and a result of (3,0).
    return cpvmult(t, cpvdot(d, t) / n2);
}

cpVect Tentacle4::normal() { return edge_ ? edge_->normal() : cpvzero; }
cpVect Tentacle4::calcRelativeNormal() { return edge_ ? edge_->relativeNormal() : cpvzero; }
cpVect Tentacle4::calcDirection() { return edge_ ? edge_->dir() : cpvzero; }

// ---------------------------------------------------------------- damage and eating

void Tentacle4::explodeAt(cpVect point, double explosionStrength, cpVect impulse, int32_t deathCause) {
    (void)deathCause;
    letGo();
    GameRunner* w = world();
    const int32_t t = w ? w->timeStamp() : 0;
    // Only one explosion counts per world time stamp, though letGo runs on every call.
    if (t == latestExplosionTick_) return;
    latestExplosionTick_ = t;
    rippedOff_ = true;
    if (representation_) representation_->representationExplode(point, explosionStrength, impulse);
    // The count is checked before it is raised, so the leg is removed once more than one explosion
    // has already been counted.
    if (explosionCounter_ > 1) removeFromSpace();
    ++explosionCounter_;
}

void Tentacle4::ripOff() {
    // Happens only once; later calls change nothing.
    if (rippedOff_) return;
    rippedOff_ = true;
    if (representation_) representation_->ripOff();
}

void Tentacle4::startDrippingBlood() {
    // A ripped-off leg does not start dripping.
    if (!rippedOff_ && representation_) representation_->starDrippingBlood();
}

void Tentacle4::ragdollify() {
    // Happens only once; later calls change nothing.
    if (inRagdollState_) return;
    if (representation_) representation_->switchToRagdoll();
    inRagdollState_ = true;
}

void Tentacle4::onZentRipped() {
    if (representation_) representation_->onZentRipped();
}

void Tentacle4::reAttach(cpBody* body) {
    currentTentacleHolder_ = body;
    if (representation_) representation_->reAttach(body);
}

void Tentacle4::removeFromSpace() {
    letGo();
    rippedOff_ = true;
    // From now on tick returns at once.
    tentacleState_ = kStateRemoved;
    if (representation_) representation_->removeFromSpace();
}

void Tentacle4::onEatingStarted(Ref* bunny) {
    eatingTentacle_ = true;
    if (representation_) representation_->onEatingStarted(bunny);
}

// ---------------------------------------------------------------- ordering and names

namespace {
int compareInts(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

int Tentacle4::compareClockwise(Tentacle4* other) {
    // A leg without a representation counts as step index 0.
    const int a = representation_ ? representation_->stepNdx() : 0;
    const int b = other && other->representation_ ? other->representation_->stepNdx() : 0;
    return compareInts(a, b);
}

// The operands are swapped, so clockwise order sorts by ndx descending and counter-clockwise by
// ndx ascending.
int Tentacle4::compareStartPosCW(Tentacle4* other) const { return compareInts(other ? other->ndx_ : 0, ndx_); }
int Tentacle4::compareStartPosCCW(Tentacle4* other) const { return compareInts(ndx_, other ? other->ndx_ : 0); }

bool Tentacle4::startPosClocwise(Tentacle4* other) {
    const cpVect c = zent_ && zent_->body() ? cpBodyGetPosition(zent_->body()) : cpvzero;
    const cpVect a = cpvsub(tentacleStartPosition(), c);
    const cpVect b = cpvsub(other ? other->tentacleStartPosition() : c, c);
    // True when the cross product is not positive: the other root lies clockwise from this one
    // around the centre, with y pointing up, or on the same line.
    return cpvcross(a, b) <= 0;
}

// Example: leg 3 gives TENTACLE_4_3.
std::string Tentacle4::uniqueName() const { return fmt::format("TENTACLE_4_{}", ndx_); }

Tentacle4::Color Tentacle4::dbgColorFor(int32_t ndx) {
    static const Color kColors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1},
                                    {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
    // Indices 0 to 7 get a table colour; any other index gets grey.
    if (ndx >= 0 && ndx < 8) return kColors[ndx];
    return {0.5f, 0.5f, 0.5f, 1};
}

void Tentacle4::initializeStatics() {
    // The rope joints' class record is made on first use; making one here settles it at start-up.
    cpBody* a = cpBodyNew(1, 1);
    cpBody* b = cpBodyNew(1, 1);
    // The throwaway joint and its two bodies are freed at once; only the side effect of making it
    // is kept.
    cpConstraintFree(RopeJoint::make(a, b, cpvzero, cpvzero, 10, 20));
    cpBodyFree(a);
    cpBodyFree(b);
}

// ---------------------------------------------------------------- meshes

RefPtr<VBORenderDataVertIndicesColors> Tentacle4::createTentacleRenderData(int32_t nPoints) {
    return TentacleMesh::createTentacleRenderDataNormal(nPoints);
}

void Tentacle4::updateRenderData(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int32_t nPoints,
                                 int32_t kneeNdx, bool drawFromZent, int32_t tentacleNdx, cpVect zentPos,
                                 int32_t tentacleState, bool connectedToEdge, TentacleRepresentation* representation) {
    // A live tentacle's shape goes into the visual replay being recorded; a replayed one passes no
    // representation and records nothing.
    if (representation)
        if (SavedZentState* frame = SavedZentState::currentFrame())
            frame->saveTentacleShape(vects, nPoints, tentacleNdx, zentPos, tentacleState, connectedToEdge, kneeNdx,
                                     drawFromZent, representation);
    TentacleMesh::updateRenderDataNormal(renderData, vects, nPoints, kneeNdx, drawFromZent, tentacleNdx, zentPos,
                                         tentacleState, connectedToEdge, representation);
}

void Tentacle4::updateRenderData(VBORenderDataVertIndicesColors* renderData, const cpVect* vects, int32_t nPoints,
                                 int32_t kneeNdx, bool drawFromZent) {
    // The short form passes the leg's own index, the holder's position (zero without a holder),
    // its state, whether it is on an edge, and its representation, so it is recorded.
    cpBody* holder = currentTentacleHolder_;
    const cpVect holderPos = holder ? cpBodyGetPosition(holder) : cpvzero;
    updateRenderData(renderData, vects, nPoints, kneeNdx, drawFromZent, ndx_, holderPos, tentacleState_,
                     edge_ != nullptr, representation_.get());
}
