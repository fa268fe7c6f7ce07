#pragma once
// The base of every construct: one body with its shapes and joints, display nodes, an optional movement
// path, a place in the tree of tick parents and tick children, a gravity controller, sound sources,
// life-cycle and event listeners, surface outlines and a state (0 alive, 2 dead).
//
// The construct owns its body, shapes and joints and frees them when it is destroyed; by then the world
// has taken them out of the space. Each step it is placed where its path and its tick parent say and
// its body gets the velocity of that motion (see tick / handleMove / updateVelocity), then it ticks its
// tick children.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EventListener.h"
#include "core/Tickable.h"
#include "framework/CCNode.h"
#include "physics/GravityController.h"
#include "physics/MovePath.h"
#include "physics/PhysConstruct.h"
#include "physics/SurfaceOutline.h"
#include "platform/PropertyList.h"

class OutlineRenderData;
class SimpleRenderData;
class VBORenderDataVertIndicesColors;
class VBORenderDataVertIndicesUColor;
struct ccColor4F;

// Told when a construct that names it as delegate dies or is removed.
class PhysConstructDelegate {
public:
    virtual ~PhysConstructDelegate() = default;
    virtual void onDelegatedDied(PhysConstruct* construct) { (void)construct; }
    virtual void onDelegatedRemoved(PhysConstruct* construct) { (void)construct; }
};

class PhysConstructBase : public PhysConstruct, public EventListener, public PathFollower {
public:
    static constexpr int32_t kDefaultEntityType = 72;

    // A construct without body; subclasses set the body and shapes and finish with postInit.
    explicit PhysConstructBase(uint64_t collisionType);
    ~PhysConstructBase() override;

    // Restarts the per-level numbering of constructs at 0.
    static void initializeLevel();
    // The number the next construct gets.
    static int64_t nextID();

    // Records the body's current position as initialPos.
    virtual void postInit();

    // ---- PhysConstruct ----
    int32_t state() override { return state_; }
    void setState(int32_t state) override { state_ = state; }
    bool isStatic() override { return isStatic_; }
    void setIsStatic(bool s) { isStatic_ = s; }
    bool isSensor() override { return isSensor_; }
    void setIsSensor(bool s) { isSensor_ = s; }
    cpBody* body() override { return body_; }
    // Takes ownership of the body (a previous body is freed when it is not in a space).
    void setBody(cpBody* body);
    const std::vector<cpShape*>& shapes() override { return shapesList_; }
    const std::vector<cpConstraint*>& constraints() override { return joints_; }
    // The construct owns what is added here.
    void addShape(cpShape* shape) { if (shape) shapesList_.push_back(shape); }
    void addConstraint(cpConstraint* joint) { if (joint) joints_.push_back(joint); }
    const std::string& uniqueName() override { return uniqueName_; }
    void setUniqueName(const std::string& name) { uniqueName_ = name; }
    uint64_t collisionType() override { return collisionType_; }
    void setCollisionType(uint64_t type) { collisionType_ = type; }
    // Clears the body's accumulated force and torque (waking it).
    void reset() override;
    PhysConstruct* tickParent() override { return tickParent_.get(); }
    // Refuses (and logs) a parent that would close a loop of tick parents.
    void setTickParent(PhysConstruct* parent);
    bool tickInPausedMode() override { return false; }
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    bool subjectToGrabity() override { return affectedByGravity(); }
    virtual bool affectedByGravity() { return affectedByGravity_; }
    void setAffectedByGravity(bool a) { affectedByGravity_ = a; }
    cpVect pos() override;
    cpVect rot() override;
    float mass() override;
    cpVect velocity() override { return velocity_; }
    void setVelocity(cpVect v) { velocity_ = v; }
    float angularVelocity() override { return angularVelocity_; }
    void setAngularVelocity(float w) { angularVelocity_ = w; }
    cpVect pathVelocity() override;
    float pathAngularVelocity() override;
    PhysConstruct* parent() override { return parent_.get(); }
    void setParent(PhysConstruct* parent) override { parent_ = parent; }
    int32_t entityType() override { return entityType_; }
    void setEntityType(int32_t t) { entityType_ = t; }
    Edge* findEdgeWithNormal(cpVect normal, cpVect point, float maxDistance) override;
    float surfaceSpeedAtEdge(Edge*) override { return surfaceVelocity_; }
    // Moves |surfaceVelocity x dt| along the edge's loop, clockwise when the speed is negative.
    RefPtr<StepPositionWithOffset> findNewPositionWithTimeStep(float dt, float offset, Edge* edge) override;
    RefPtr<StepPosition> findNewPositionWithTimeStep(float dt, cpVect from, Edge* edge) override;
    void onZentConnectedAt(Zent2*, cpVect, cpVect) override { zentConnectedToConstruct_ = true; }
    cpVect onZentDisconnectedAt(Zent2*, cpVect, cpVect) override {
        zentConnectedToConstruct_ = false;
        return cpvzero;
    }
    void onRope(Zent2*, Tentacle4*) override { zentConnectedToConstruct_ = true; }
    void onRopeDisconnected(Zent2*, Tentacle4*) override { zentConnectedToConstruct_ = false; }
    // The path's current angle, 0 without a path.
    virtual float currentRelAngle() { return path_ ? path_->currentAngle() : 0.0f; }

    // ---- collision questions ----
    // Asks proxiedCH when one is set, YES otherwise.
    bool handleCollisionWith(cpShape* other, cpVect collisionPoint, cpVect collisionNormal, float depth) override;
    using CollisionHandler::handleCollisionWith;

    // ---- life cycle ----
    void onBirthInWorld(GameRunner* world) override;
    void onLevelStarted(GameRunner* world) override;
    void onDeathInWorld(GameRunner* world) override;
    void onRemoveInWorld(GameRunner* world) override;

    // ---- motion (see the .cpp) ----
    virtual void handleMove(float dt);
    virtual void updateVelocity();
    // Called once per tick after the placement decision; the base does nothing.
    virtual void onTick(float dt, bool hasMoved) { (void)dt, (void)hasMoved; }
    // Answers the start and stop events of following the tick parent.
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    // Sets the body's angular velocity and velocity to zero.
    void stop();
    // Called by the path when it reaches an end; the base does nothing.
    void onPathEndReached() override {}

    // ---- fields ----
    int64_t ID() const { return ID_; }
    MovePath* path() const { return path_.get(); }
    // Keeps the new path; a path joins the life-cycle listeners once (an old path stays there).
    void setPath(MovePath* path);
    CollisionHandler* proxiedCH() const { return proxiedCH_; }
    // The handler that answers this construct's collision question in its place (kept).
    void setProxiedCH(RefPtr<Ref> handler);
    const std::string& tickParentUniqueName() const { return tickParentUniqueName_; }
    void setTickParentUniqueName(const std::string& n) { tickParentUniqueName_ = n; }
    const std::vector<RefPtr<PhysConstruct>>& tickChildren() const { return tickChildren_; }
    // Refuses (and logs) a child whose subtree holds this construct: ticking would never end.
    void addTickChild(PhysConstruct* child);
    // Companion objects ticked with the construct.
    const std::vector<TickableHandle>& eventListeners() const { return eventListeners_; }
    void addEventListener(TickableHandle listener);
    const std::vector<LifeCycleEventListener*>& lifeCycleEventListeners() const { return lifeCycleEventListeners_; }
    // Adds a listener told the construct's life-cycle events (kept when it is a Ref).
    void addLifeCycleEventListener(LifeCycleEventListener* listener);
    GravityController* gravityController() const { return gravityController_.get(); }
    GravityController* previousGravityController() const { return previousGravityController_.get(); }
    void setPreviousGravityController(GravityController* controller) { previousGravityController_ = controller; }
    // The installed controller (if any) becomes the previous one; then the new one is kept.
    void setGravityController(GravityController* controller);
    // For areas that swap their own controller in while a body is inside them: areas may overlap and be
    // left in any order, so each installs and releases its own controller here. The current controller
    // is the latest installed one still held, or, when all are released, the one before the first.
    void installGravityController(GravityController* controller);
    void releaseGravityController(GravityController* controller);
    // Sound sources ticked with the construct (event-driven and position-sensitive).
    Tickable* soundSource() const { return soundSource_.get(); }
    void setSoundSource(TickableHandle source) { soundSource_ = std::move(source); }
    Tickable* posSounds() const { return posSounds_.get(); }
    void setPosSounds(TickableHandle source) { posSounds_ = std::move(source); }
    const PlistValue& customData() const { return customData_; }
    void setCustomData(PlistValue data) { customData_ = std::move(data); }
    // Display nodes owned by the construct; removed from their parents when it is destroyed.
    const std::vector<RefPtr<CCNode>>& sprites() const { return sprites_; }
    void addSprite(CCNode* sprite) { if (sprite) sprites_.emplace_back(sprite); }
    bool rotateWithParent() const { return rotateWithParent_; }
    void setRotateWithParent(bool r) { rotateWithParent_ = r; }
    bool negateParentRotation() const { return negateParentRotation_; }
    void setNegateParentRotation(bool n) { negateParentRotation_ = n; }
    cpVect initialTickParentPos() const { return initialTickParentPos_; }
    void setInitialTickParentPos(cpVect p) { initialTickParentPos_ = p; }
    float initialTickParentAngle() const { return initialTickParentAngle_; }
    void setInitialTickParentAngle(float a) { initialTickParentAngle_ = a; }
    cpVect initialPos() const { return initialPos_; }
    void setInitialPos(cpVect p) { initialPos_ = p; }
    bool usesBatchNode() const { return usesBatchNode_; }
    void setUsesBatchNode(bool u) { usesBatchNode_ = u; }
    PhysConstructDelegate* delegate() const { return delegate_; }
    void setDelegate(PhysConstructDelegate* d) { delegate_ = d; }
    float surfaceVelocity() const { return surfaceVelocity_; }
    void setSurfaceVelocity(float v) { surfaceVelocity_ = v; }
    cpVect pathOffset() const { return pathOffset_; }
    void setPathOffset(cpVect o) { pathOffset_ = o; }
    int32_t targetLayer() const { return targetLayer_; }
    void setTargetLayer(int32_t l) { targetLayer_ = l; }
    bool isWater() const { return isWater_; }
    void setIsWater(bool w) { isWater_ = w; }
    bool actionStopped() const { return actionStopped_; }
    void setActionStopped(bool s) { actionStopped_ = s; }
    bool stationary() const { return stationary_; }
    void setStationary(bool s) { stationary_ = s; }
    bool alwaysActive() const { return alwaysActive_; }
    void setAlwaysActive(bool a) { alwaysActive_ = a; }
    bool freeMovement() const { return freeMovement_; }
    void setFreeMovement(bool f) { freeMovement_ = f; }
    int32_t zIndex() const { return zIndex_; }
    void setZIndex(int32_t z) { zIndex_ = z; }
    bool dirty() const { return dirty_; }
    void setDirty(bool d) { dirty_ = d; }
    bool zentConnectedToConstruct() const { return zentConnectedToConstruct_; }
    void setZentConnectedToConstruct(bool c) { zentConnectedToConstruct_ = c; }
    bool notFollowing() const { return notFollowing_; }
    const std::string& followEventName() const { return followEventName_; }
    const std::string& unfollowEventName() const { return unfollowEventName_; }

    // ---- surface outlines ----
    // Outlines by unique name; read once, in name order, by the first operation that needs them.
    std::map<std::string, RefPtr<SurfaceOutline>>& outlines() { return outlines_; }
    const std::vector<RefPtr<SurfaceOutline>>& orderedOutlines();
    // Tells every outline to follow the construct's new position.
    void updateOutlines();

    // ---- drawing data ----
    // Filled-polygon triangles and soft edges of the construct, in body coordinates (set by the loader).
    VBORenderDataVertIndicesUColor* trianglesRD() const { return trianglesRD_.get(); }
    void setTrianglesRD(VBORenderDataVertIndicesUColor* rd);
    VBORenderDataVertIndicesColors* softEdges() const { return softEdges_.get(); }
    void setSoftEdges(VBORenderDataVertIndicesColors* rd);
    // Debug geometry: one outline per circle or polygon shape / one line list per surface outline
    // (in outline order), each replacing the previous lists.
    void generateCollisionLines(const ccColor4F& color);
    void generateCollisionOutlines(const ccColor4F& color);
    const std::vector<RefPtr<SimpleRenderData>>& collisionRenderData() const { return collisionRenderData_; }
    const std::vector<RefPtr<OutlineRenderData>>& collisionOutlineRenderDatas() const { return collisionOutlineRenderDatas_; }

    // -1 when this construct draws before the other (lower zIndex, or same zIndex and lower ID), 1 after,
    // 0 for the same.
    int depthOrder(PhysConstructBase* other) const;
    // YES for constructs that leave blood when they die; the base answers NO.
    virtual bool spillBlood() { return false; }
    virtual bool drawCollisionShapeInDBGMode() { return true; }

    // Places the sprite at the body's position with minus the body angle in degrees.
    static void setSpritePosition(CCNode* sprite, cpBody* body);
    void setSpritePositionToBody(CCNode* sprite, cpBody* body) { setSpritePosition(sprite, body); }
    // Position in pixels and rotation of minus the angle (degrees).
    static void setSpriteTo(CCNode* sprite, cpVect position, float rotation);

    // The tick children of a construct, empty for constructs that are not PhysConstructBase.
    static const std::vector<RefPtr<PhysConstruct>>* childrenOf(PhysConstruct* c);

protected:
    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapesList_;
    std::vector<cpConstraint*> joints_;

private:
    std::vector<RefPtr<SimpleRenderData>> collisionRenderData_;
    std::vector<RefPtr<OutlineRenderData>> collisionOutlineRenderDatas_;
    RefPtr<VBORenderDataVertIndicesUColor> trianglesRD_;
    RefPtr<VBORenderDataVertIndicesColors> softEdges_;
    std::map<std::string, RefPtr<SurfaceOutline>> outlines_;
    std::vector<RefPtr<SurfaceOutline>> orderedOutlines_;
    bool outlinesOrdered_ = false;
    bool affectedByGravity_ = true;
    cpVect initialPos_ = cpvzero;
    int64_t ID_ = 0;
    std::vector<TickableHandle> eventListeners_;
    std::vector<LifeCycleEventListener*> lifeCycleEventListeners_;
    std::vector<RefPtr<Ref>> lifeCycleHolds_;
    RefPtr<MovePath> path_;
    RefPtr<Ref> proxiedHold_;
    CollisionHandler* proxiedCH_ = nullptr;
    std::string tickParentUniqueName_;
    std::vector<RefPtr<PhysConstruct>> tickChildren_;
    std::string uniqueName_;
    RefPtr<GravityController> gravityController_;
    RefPtr<GravityController> previousGravityController_;
    std::vector<RefPtr<GravityController>> installedControllers_;
    RefPtr<GravityController> controllerBeforeAreas_;
    TickableHandle soundSource_;
    PlistValue customData_;
    std::vector<RefPtr<CCNode>> sprites_;
    WeakRef<PhysConstruct> tickParent_;
    bool rotateWithParent_ = true;
    bool negateParentRotation_ = false;
    cpVect initialTickParentPos_ = cpvzero;
    float initialTickParentAngle_ = 0;
    int32_t state_ = 0;
    uint64_t collisionType_ = 0;
    bool isStatic_ = false;
    bool isSensor_ = false;
    bool usesBatchNode_ = false;
    PhysConstructDelegate* delegate_ = nullptr;
    WeakRef<PhysConstruct> parent_;
    float surfaceVelocity_ = 0;
    cpVect velocity_ = cpvzero;
    float angularVelocity_ = 0;
    cpVect pathOffset_ = cpvzero;
    int32_t targetLayer_ = 1;
    bool isWater_ = false;
    bool actionStopped_ = false;
    bool stationary_ = false;
    bool alwaysActive_ = false;
    bool freeMovement_ = false;
    int32_t zIndex_ = 0;
    bool dirty_ = false;
    int32_t entityType_ = kDefaultEntityType;
    bool zentConnectedToConstruct_ = false;
    TickableHandle posSounds_;
    bool notFollowing_ = false;
    std::string followEventName_;
    std::string unfollowEventName_;
    cpVect prevParentPos_ = cpvzero;
    cpVect prevParentRot_ = cpv(1, 0);
    // The rotation (cos, sin) of the last angle asked for: the angle of a moving construct is asked for
    // twice per tick (placement and velocity) and often stays the same from tick to tick.
    cpVect rotationFor(double angle);
    uint64_t rotationAngleBits_ = 0;  // +0.0
    cpVect rotationForAngle_ = cpv(1, 0);
};
