/*
 * Handles one body part of an exploding bunny: a body with its shapes and follower sprites, plus a
 * part type (skin, flesh, bone or organ). A non-skin part of a bunny that is not black keeps its
 * shapes out of the space. They come back in two steps: enableCollisions sets a flag, and the
 * part's next onTick adds them. Connections to neighbours are counted per neighbour name, and only
 * the last cut between two parts unlinks them. Unlinking runs a graph walk to decide whether the
 * part group splits. explodeAt gathers the IDs of the part's constraints and has the bunny cut
 * them by name.
 */
#include "bunnies/MultiSpriteConstruct.h"

#include <algorithm>

#include "core/GameRunner.h"
#include "core/SelectorCommand.h"
#include "creature/EatTentacleOrganizer.h"
#include "creature/TentacleActionWrapper.h"
#include "creature/Zent2.h"
#include "bunnies/ConstraintDetails.h"
#include "bunnies/ExplodingBunny.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsSpace.h"
#include "render/BodyFollowingSprite.h"

namespace {
// enumForString and nameForNdx both map through this table, so a type's number is its index here.
// An unknown string gives -1, and an index outside 0..3 gives no name.
const char* const kTypeNames[] = {"PT_SKIN", "PT_FLESH", "PT_BONE", "PT_ORGAN"};

// Shapes of a skin part, and every shape of a black bunny's parts, are in the space from the start.
bool shapesInSpaceFromStart(int32_t type, ExplodingBunny* bunny) {
    return type == MultiSpriteConstruct::kSkin || (bunny && bunny->isBlack());
}
}  // namespace

int32_t MultiSpriteConstruct::enumForString(const std::string& s) {
    for (int32_t i = 0; i < 4; ++i)
        if (s == kTypeNames[i]) return i;
    return -1;
}

std::optional<std::string> MultiSpriteConstruct::nameForNdx(int32_t i) {
    if (i < 0 || i > 3) return std::nullopt;
    return std::string(kTypeNames[i]);
}

RefPtr<MultiSpriteConstruct> MultiSpriteConstruct::initWithCollisionType(uint64_t collisionType, cpBody* body,
                                                                         const std::vector<cpShape*>& shapes,
                                                                         const std::vector<RefPtr<CCSprite>>& sprites,
                                                                         int32_t type, bool isBlack,
                                                                         ExplodingBunny* parent) {
    (void)isBlack;
    return makeRef<MultiSpriteConstruct>(collisionType, body, shapes, sprites, type, parent);
}

MultiSpriteConstruct::MultiSpriteConstruct(uint64_t collisionType, cpBody* body, const std::vector<cpShape*>& shapes,
                                           const std::vector<RefPtr<CCSprite>>& sprites, int32_t type,
                                           ExplodingBunny* parent)
    : UnaccurateSlimeCollider(collisionType, body,
                              shapesInSpaceFromStart(type, parent) ? shapes : std::vector<cpShape*>{}, nullptr),
      particleType_(type),
      parentBunny_(parent) {
    // The body is woken and tied back to this part before the shapes and sprites are set up.
    if (body_) {
        cpBodyActivate(body_);
        setBodyOwner(body_, this);
    }
    // Example: a flesh part of a white bunny gives the base class an empty shape list. Its shapes,
    // minus nulls, wait here until enableCollisions.
    if (!shapesInSpaceFromStart(type, parent)) {
        std::vector<cpShape*> held;
        for (cpShape* s : shapes)
            if (s) held.push_back(s);
        shapesNotInSpace_ = std::move(held);
    }
    for (const auto& s : sprites) addSprite(s.get());
    // Every shape, in the space or held back, answers to this part.
    std::vector<cpShape*> all = shapesList_;
    if (shapesNotInSpace_) all.insert(all.end(), shapesNotInSpace_->begin(), shapesNotInSpace_->end());
    for (cpShape* s : all) adoptShape(s);
    // Follower sprites take the body's pose at once with a zero step, so they are placed before
    // the first tick.
    for (const auto& s : sprites)
        if (auto* follower = dynamic_cast<BodyFollowingSpriteProtocol*>(s.get())) follower->tick(0, this);
    postInit();
    // Layers, group and waking are set on held-back shapes too. That way they match the others
    // when they later join the space.
    for (cpShape* s : all) {
        PhysicsShape::setLayers(s, kLayers);
        PhysicsShape::setGroup(s, static_cast<uintptr_t>(kCreatureShapeGroup));
        if (cpBody* b = cpShapeGetBody(s)) cpBodyActivate(b);
    }
    setAffectedByGravity(false);
    // A static part gets no gravity controller at all.
    if (body_ && cpBodyGetType(body_) == CP_BODY_TYPE_STATIC) setGravityController(nullptr);
}

MultiSpriteConstruct::~MultiSpriteConstruct() {
    // Held-back shapes are freed with the others.
    if (shapesNotInSpace_)
        for (cpShape* s : *shapesNotInSpace_) shapesList_.push_back(s);
    shapesNotInSpace_.reset();
}

void MultiSpriteConstruct::postInit() {
    UnaccurateSlimeCollider::postInit();
    // The subtype is METAL_BUNNY_PART for a black or final-level bunny, and BUNNY_PART otherwise.
    // Nothing is set when there is no handler.
    if (collisionHandler()) collisionHandler()->setColliderType(colliderSubType());
}

ExplodingBunny* MultiSpriteConstruct::parentBunny() const { return parentBunny_.get(); }
TentacleActionWrapper* MultiSpriteConstruct::grabbingTentacle() const { return grabbingTentacle_.get(); }
void MultiSpriteConstruct::setGrabbingTentacle(TentacleActionWrapper* w) { grabbingTentacle_ = w; }

// False when the bunny, held weakly, is gone, so an orphaned part counts as white and not
// final-level.
bool MultiSpriteConstruct::bunnyIsBlack() const {
    ExplodingBunny* b = parentBunny_.get();
    return b && b->isBlack();
}

bool MultiSpriteConstruct::bunnyIsBT() const {
    ExplodingBunny* b = parentBunny_.get();
    return b && b->btMode();
}

std::string MultiSpriteConstruct::colliderSubType() const {
    return bunnyIsBlack() || bunnyIsBT() ? "METAL_BUNNY_PART" : "BUNNY_PART";
}

void MultiSpriteConstruct::setVisible(bool visible) {
    for (const auto& s : sprites()) s->setVisible(visible);
}

// The list is replaced, not appended to. Nulls and duplicates are dropped.
void MultiSpriteConstruct::setCoveredParts(const std::vector<MultiSpriteConstruct*>& parts) {
    coveredParts_.clear();
    for (MultiSpriteConstruct* p : parts)
        if (p && !holds(coveredParts_, p)) coveredParts_.emplace_back(p);
}

// ---------------------------------------------------------------- held-back shapes

void MultiSpriteConstruct::enableCollisions() {
    // This only marks a request; the shapes join on the part's next onTick. A part with nothing
    // held back, whether never held or already released, ignores the call.
    if (shapesNotInSpace_) shapeAddRequested_ = true;
}

void MultiSpriteConstruct::executeEnableCollisions() {
    // The flag is cleared first, so a part with nothing held back does not try again every tick.
    shapeAddRequested_ = false;
    if (!shapesNotInSpace_) return;
    GameRunner* world = GameRunner::instance();
    PhysicsSpace* space = world ? world->physicsSpace() : nullptr;
    // Only a part whose body is in the space puts shapes there; a part not yet spawned takes them
    // into its shape list and the world adds them with the body.
    const bool bodyInSpace = space && body_ &&
                             (cpBodyGetType(body_) == CP_BODY_TYPE_STATIC || space->containsBody(body_));
    // Each shape enters the shape list either way, so removeFromSpace and the destructor reach it
    // later. A shape already in some space is not added again.
    for (cpShape* s : *shapesNotInSpace_) {
        if (bodyInSpace && !cpShapeGetSpace(s)) GameRunner::addShapeLogging(space, s);
        shapesList_.push_back(s);
    }
    // After the reset, later enableCollisions calls do nothing.
    shapesNotInSpace_.reset();
}

// ---------------------------------------------------------------- tick and death

void MultiSpriteConstruct::onTick(float dt, bool hasMoved) {
    // The timer keeps falling below zero. Example: 1.5 seconds at 60 steps a second runs out after
    // 90 ticks; only the sign matters to handleCollisionWith.
    collisionDisableTimer_ -= dt;
    if (shapeAddRequested_) executeEnableCollisions();
    if (body_ && cpBodyGetType(body_) == CP_BODY_TYPE_DYNAMIC) {
        // Only a body already in a space is woken. Spin is damped by 0.2% a tick: 10 rad/s becomes
        // 9.98, then 9.96004.
        if (cpBodyGetSpace(body_)) cpBodyActivate(body_);
        cpBodySetAngularVelocity(body_, cpBodyGetAngularVelocity(body_) * 0.998);
    }
    // Sprites follow only when the body moved or the part is always active.
    if (hasMoved || alwaysActive())
        for (const auto& s : sprites())
            if (auto* follower = dynamic_cast<BodyFollowingSpriteProtocol*>(s.get())) follower->tick(dt, this);
}

void MultiSpriteConstruct::onDeathInWorld(GameRunner* world) {
    // Sprites leave their parents after the base collider has handled the death.
    UnaccurateSlimeCollider::onDeathInWorld(world);
    for (const auto& s : sprites()) s->removeFromParent();
}

// ---------------------------------------------------------------- connections

bool MultiSpriteConstruct::holds(const std::vector<WeakRef<MultiSpriteConstruct>>& list,
                                 const MultiSpriteConstruct* part) {
    // Compares by address. A gone part reads as null and never matches a live one.
    for (const auto& p : list)
        if (p.get() == part) return true;
    return false;
}

void MultiSpriteConstruct::removeFrom(std::vector<WeakRef<MultiSpriteConstruct>>& list,
                                      const MultiSpriteConstruct* part) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const WeakRef<MultiSpriteConstruct>& p) { return p.get() == part; }),
               list.end());
}

void MultiSpriteConstruct::onParentBunnyInited() {
    // The list is rebuilt from the counts: each name the bunny knows adds its part once, whatever
    // the count. Names the bunny lacks are skipped.
    connectedParts_.clear();
    ExplodingBunny* bunny = parentBunny_.get();
    if (!bunny) return;
    // std::map keeps the names in ascending order.
    for (const auto& [name, count] : nConnectionsByName_) {
        (void)count;
        auto it = bunny->bodyPartsByName().find(name);
        if (it != bunny->bodyPartsByName().end() && !holds(connectedParts_, it->second.get()))
            connectedParts_.emplace_back(it->second.get());
    }
}

// Depth-first search from `from` for any part that lists this one; `visited` stops cycles.
// Example: with links A–B and B–C and the link A–C just removed, A.graphConnectedTo(C) visits C,
// goes on to B, finds A in B's list and returns true.
bool MultiSpriteConstruct::graphConnectedTo(MultiSpriteConstruct* from, std::vector<MultiSpriteConstruct*>& visited) {
    if (!from) return false;
    visited.push_back(from);
    if (holds(from->connectedParts_, this)) return true;
    // Copied: the walk must not see the list change under it.
    const std::vector<WeakRef<MultiSpriteConstruct>> next = from->connectedParts_;
    for (const auto& w : next) {
        MultiSpriteConstruct* p = w.get();
        if (!p || std::find(visited.begin(), visited.end(), p) != visited.end()) continue;
        if (graphConnectedTo(p, visited)) return true;
    }
    return false;
}

void MultiSpriteConstruct::notifyDisconnectFrom(MultiSpriteConstruct* other) {
    if (!other) return;
    // Both parts stay referenced until the call returns, while the group and bunny code below
    // runs.
    RefPtr<MultiSpriteConstruct> keepA(this), keepB(other);
    auto entry = nConnectionsByName_.find(other->uniqueName());
    // An unknown neighbour or a zero count has nothing to undo.
    if (entry == nConnectionsByName_.end() || entry->second == 0) return;
    const int n = entry->second;
    // Counts stay equal on both sides. Example: two constraints give a count of 2; the first cut
    // sets both sides to 1 and returns, and only the second cut unlinks the parts.
    if (n >= 2) {
        entry->second = n - 1;
        other->nConnectionsByName_[uniqueName()] = n - 1;
        return;
    }
    // Last link: the names and list entries go on both sides, and both parts ask for their
    // held-back shapes.
    nConnectionsByName_.erase(entry);
    other->nConnectionsByName_.erase(uniqueName());
    removeFrom(coveredParts_, other);
    removeFrom(connectedParts_, other);
    removeFrom(other->connectedParts_, this);
    enableCollisions();
    other->enableCollisions();
    std::vector<MultiSpriteConstruct*> visited;
    // The group splits only when no remaining path of connections leads from the neighbour back to
    // this part.
    if (!graphConnectedTo(other, visited))
        if (PartGroup* g = parentGroup()) g->onGroupBrokenFrom(this, other);
    ExplodingBunny* bunny = parentBunny_.get();
    if (!bunny) return;
    // Blood comes only from a part that is not finished and whose type spills blood.
    if (!finished_ && shouldSpillBlood()) bunny->spillBlood(this);
    if (!other->finished_ && other->shouldSpillBlood()) bunny->spillBlood(other);
}

// ---------------------------------------------------------------- collisions

bool MultiSpriteConstruct::handleCollisionWith(cpShape* other, cpVect point, cpVect normal, float depth) {
    // While the collision-free timer is positive, every contact, the creature's included, gets
    // false. So the part cannot be grabbed yet.
    if (collisionDisableTimer_ > 0) return false;
    // The first touch of the creature's body marks the bunny grabbed at once, so further touches
    // in the same step do nothing more. onPartGrabbed is left for the world to run when safe.
    if (other && cpShapeGetCollisionType(other) == kCreatureBodyCollisionType) {
        ExplodingBunny* bunny = parentBunny_.get();
        if (bunny && !bunny->grabbed()) {
            bunny->setGrabbed(true);
            if (GameRunner* world = GameRunner::instance())
                world->runWhenSafe(
                    SelectorCommand::selectorCommandWithDelegate(this, &MultiSpriteConstruct::handleGrabWhenSafe));
        }
        return true;
    }
    // Other contacts get the base handling. The answer is false while this part's group is being
    // eaten.
    UnaccurateSlimeCollider::handleCollisionWith(other, point, normal, depth);
    EatTentacleOrganizer* eto = EatTentacleOrganizer::instance();
    return !(eto && eto->groupBeingEaten(parentGroup()));
}

void MultiSpriteConstruct::handleGrabWhenSafe() {
    if (ExplodingBunny* bunny = parentBunny_.get()) bunny->onPartGrabbed();
}

// ---------------------------------------------------------------- explosion

void MultiSpriteConstruct::cutAllConstraints() {
    // Gathers the IDs of this part's own constraints and of each neighbour's constraints on this
    // body, and releases the neighbours' held-back shapes. Cutting happens only after these loops
    // over the constraint lists.
    RefPtr<MultiSpriteConstruct> keep(this);
    std::vector<std::string> ids;
    for (cpConstraint* j : constraints())
        if (ConstraintDetails* d = ConstraintDetails::of(j)) ids.push_back(d->ID());
    const std::vector<WeakRef<MultiSpriteConstruct>> neighbours = connectedParts_;
    for (const auto& w : neighbours) {
        MultiSpriteConstruct* p = w.get();
        if (!p) continue;
        p->enableCollisions();
        for (cpConstraint* j : p->constraints())
            if (cpConstraintGetBodyA(j) == body_ || cpConstraintGetBodyB(j) == body_)
                if (ConstraintDetails* d = ConstraintDetails::of(j)) ids.push_back(d->ID());
    }
    coveredParts_.clear();
    PartGroup* g = parentGroup();
    // The bunny is reached through the part group. A part with no group cuts nothing.
    ExplodingBunny* bunny = g ? g->parentBunny() : nullptr;
    if (!bunny) return;
    RefPtr<ExplodingBunny> keepBunny(bunny);
    // An ID gathered twice finds its constraint out of the space on the second cut, and that cut
    // does nothing.
    for (const std::string& id : ids) bunny->cutConstraintByName(id);
}

void MultiSpriteConstruct::explodeAt(cpVect point, float explosionStrength, cpVect impulse, int32_t deathCause) {
    (void)explosionStrength;
    RefPtr<MultiSpriteConstruct> keep(this);
    // An inedible part being eaten is tossed by its tentacle and nothing else happens. An edible
    // one plays the eating sound once the feast is past 4 seconds.
    if (deathCause == kDeathByEaten) {
        if (!isEdible()) {
            if (RefPtr<TentacleActionWrapper> holder{grabbingTentacle_.get()}) holder->tossGrabbed();
            return;
        }
        if (GameRunner* world = GameRunner::instance())
            if (Zent2* zent = world->theZent())
                if (zent->isFeasting() && zent->feastTimer() > 4) zent->playGroup("ZENT_PART_EATED");
    }
    // Eaten, split and unconnected parts are finished before the cuts, which also stops
    // notifyDisconnectFrom from spilling blood from this part.
    if (deathCause == kDeathByEaten || deathCause == kDeathBySplit || connectedParts_.empty()) {
        finished_ = true;
        setState(2);
    }
    cutAllConstraints();
    if (RefPtr<TentacleActionWrapper> holder{grabbingTentacle_.get()}) holder->onGrabbedExploded();
    // A zero impulse skips the push. The impulse goes to the neighbours left in connectedParts_
    // after the cuts, then to this part, each applied at the point's offset from that body's
    // position.
    if (cpvlengthsq(impulse) > 0) {
        for (const auto& w : connectedParts_)
            if (MultiSpriteConstruct* p = w.get())
                if (cpBody* b = p->body()) PhysicsBody::applyImpulse(b, impulse, cpvsub(point, cpBodyGetPosition(b)));
        if (body_) PhysicsBody::applyImpulse(body_, impulse, cpvsub(point, cpBodyGetPosition(body_)));
    }
    if (ExplodingBunny* bunny = parentBunny_.get()) {
        // Bone and skin parts spray skin; any part that spills blood also bursts blood.
        if (particleType_ == kBone || particleType_ == kSkin) bunny->explodeSkin(this);
        if (shouldSpillBlood()) bunny->explodeBlood(this);
    }
}

// ---------------------------------------------------------------- feast questions

int MultiSpriteConstruct::grabOrder(const MultiSpriteConstruct* other) const {
    // Null compares equal, and a lower grabOrder_ comes first: 2 against 5 gives -1.
    if (!other) return 0;
    return grabOrder_ < other->grabOrder_ ? -1 : (grabOrder_ > other->grabOrder_ ? 1 : 0);
}

bool MultiSpriteConstruct::isEdible() const {
    // No part of a final-level bunny is edible. Otherwise every part but bone is.
    if (bunnyIsBT()) return false;
    return particleType_ != kBone;
}

TentacleActionWrapper* MultiSpriteConstruct::grabber() const {
    // The grabbing tentacle wins; otherwise the grabber object counts only if it is a tentacle
    // wrapper.
    if (TentacleActionWrapper* w = grabbingTentacle_.get()) return w;
    return dynamic_cast<TentacleActionWrapper*>(grabberObject_.get());
}

Ref* MultiSpriteConstruct::holder() const {
    if (TentacleActionWrapper* w = grabbingTentacle_.get()) return w;
    return grabberObject_.get();
}

// ---------------------------------------------------------------- limb answers

cpVect MultiSpriteConstruct::startPos() const { return body_ ? cpBodyGetPosition(body_) : cpvzero; }

// The rotation vector, which is (1, 0) at angle zero; a part without a body also gives (1, 0).
cpVect MultiSpriteConstruct::dir() const { return body_ ? cpBodyGetRotation(body_) : cpv(1, 0); }

// Joints, then shapes, then the body, each only if the space holds it. A part only partly in the
// space is removed without touching what is absent, and held-back shapes are not touched.
void MultiSpriteConstruct::removeFromSpace(PhysicsSpace* space) {
    if (!space) return;
    for (cpConstraint* j : joints_)
        if (space->containsConstraint(j)) GameRunner::removeConstraintLogging(space, j);
    for (cpShape* s : shapesList_)
        if (space->containsShape(s)) GameRunner::removeShapeLogging(space, s);
    if (body_ && space->containsBody(body_)) GameRunner::removeBodyLogging(space, body_);
}
