#pragma once
// The game world of one level run. It owns the physics space and its collision handlers, the lists of
// constructs, entities and tickables, and the queues of deferred and after-tick commands, and advances
// them all by one fixed step per drawn frame (tick). There is one current world: the newest one made.
//
// Nothing is added to or removed from the space or the lists while they are iterated: a construct
// spawned while the space steps or while the constructs tick joins at the next flush of deferred
// commands; removals happen at the start of the tick.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ChipmunkCommand.h"
#include "core/Entity.h"
#include "core/EventListener.h"
#include "core/GameWorld.h"
#include "core/QueryResult.h"
#include "core/RendererDelegate.h"
#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"
#include "physics/PhysConstruct.h"
#include "platform/Ref.h"

class PhysicsSpace;
class GameSimulationLayer;
class GestureControllerBase;
class CCSprite;
class ZentLevelLoader;
class LevelSceneDelegate;
class GoalSettings;
class Edge;
class StepPosition;

class GameRunner : public Ref, public GameWorld, public EventListener {
public:
    // Gravity of the world: a force of this many times the body's mass, downwards.
    static constexpr double kGravity = 300.0;

    // Makes the world current (the previous current world's run is stopped), registers for the camera
    // focus events, creates the space with the game's settings and registers the collision handlers.
    explicit GameRunner(ZentLevelLoader* loader = nullptr);
    ~GameRunner() override;

    static GameRunner* instance();
    static GameRunner* unsafeInstance() { return instance(); }

    // Loads the level's constructs and tickables into the world and starts them.
    void startWithLevelLoader(ZentLevelLoader* loader, LevelSceneDelegate* scene);
    void stopCurrentRun() { runFinished_ = true; }
    // Locks input, stops the run of the current world and clears the current world.
    static void cleanup();

    // Spawning and removal.
    void spawnPhysConstruct(PhysConstruct* construct) override { spawnPhysConstruct(construct, true); }
    void spawnPhysConstruct(PhysConstruct* construct, bool callbacksCalled);
    void addConstructToSpace(PhysConstruct* construct) { addConstructToSpace(construct, true); }
    void addConstructToSpace(PhysConstruct* construct, bool callbacksCalled);
    void removeConstructFromSpace(PhysConstruct* construct);
    void addTickable(TickableHandle tickable) override;
    void spawnEntity(Entity* entity);
    PhysConstruct* findConstructWithID(const std::string& name) override;
    Zent2* theZent() override;
    // The construct spawned with the creature's collision type, whatever its class.
    PhysConstruct* creatureConstruct() const { return zent_; }
    std::vector<RefPtr<PhysConstruct>>& constructsOfType(uint64_t type) override;
    const std::vector<RefPtr<PhysConstruct>>& constructs() const { return constructs_; }
    const std::vector<TickableHandle>& tickables() const { return tickables_; }
    const std::unordered_map<std::string, RefPtr<PhysConstruct>>& constructsByID() const { return constructsByID_; }
    // Constructs taken out of the world that it still keeps alive: each stays valid for at least
    // kRemovedConstructGraceTicks ticks after its removal, and after that for as long as a joint in the
    // space or one of the creature's legs still holds its body (or while it is the creature).
    const std::vector<RefPtr<PhysConstruct>>& removedConstructs() const { return removedConstructs_; }
    static constexpr uint32_t kRemovedConstructGraceTicks = 120;
    const std::vector<RefPtr<Entity>>& allEntities() const { return entities_; }
    size_t countEntities() const { return entities_.size(); }
    std::vector<RefPtr<Entity>> entitiesOfType(int32_t type) const;

    // The tick.
    void tick(float frameTime, bool paused);
    static float timeStep();
    int32_t timeStamp() override;
    float time() override;
    void runWhenSafe(RefPtr<ChipmunkCommand> command) override;
    void runAfterTick(RefPtr<ChipmunkCommand> command) override;
    void setDelayedCommandsLock(bool locked) { updatingGameWorld_ = locked; }
    void flushDelayedCommands();
    void runAfterTickCommands();

    // Level flow.
    void onLevelFinished(bool bySecret) override;
    void onLevelFinished() { onLevelFinished(false); }
    void onZentDied() override;
    bool levelSuccesfullyFinished();
    void restartLevel() override;
    void restartLevelInstantly() override;
    std::string currentLevelName();
    bool countCurrentRunForStatistics();
    std::string uniqueName() const { return "GAME_RUNNER"; }
    void setCurrentGoal(GoalSettings* goal);
    GoalSettings* currentGoal() const { return currentGoal_.get(); }

    // Camera focus.
    void updateCamera();
    void setFocusPosition(CCPoint p, CCPoint velocity);
    void setFocusPosition(CCPoint p) { setFocusPosition(p, CCPoint(0, 0)); }
    void focusCameraToTarget(CCPoint p, CCPoint velocity) { setFocusPosition(p, velocity); }
    PhysConstruct* focused() const { return focused_.get(); }
    void setFocused(PhysConstruct* c) { focused_ = c; }
    PhysConstruct* yFocused() const { return yFocused_.get(); }
    void setYFocused(PhysConstruct* c) { yFocused_ = c; }
    CCPoint focusPosition() const { return focusPosition_; }
    CCPoint focusedVelocity() const { return focusedVelocity_; }
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    bool outsideWorldBoundaries(CCPoint p) override;
    // The view, from the current camera (nothing is on screen without one).
    bool inScreen(CCPoint p);
    float bbInScreen(const CCRect& r);
    bool spriteInScreen(CCNode* sprite);
    cpBB visibleArea();
    // The position of the level scene's parent node, the scrolling root.
    CCPoint worldOffset();
    // The level scene that runs this world, its controller, and the loader's named sprites.
    GameSimulationLayer* gameLayer();
    GestureControllerBase* touchController();
    std::map<std::string, RefPtr<CCSprite>>* spritesByName();
    void updateWaterStencil() {}

    // Layers: the world's own layer behind the creature, and the layers the level scene hands over.
    CCLayer* behindZentLayer() const { return behindZentLayer_.get(); }
    CCLayer* layerBehindZent() const { return behindZentLayer_.get(); }
    CCNode* enemiesLayer() const { return rendererDelegate_ ? rendererDelegate_->layer() : nullptr; }
    CCNode* beforeZentLayer() const { return beforeZentLayer_.get(); }
    void setBeforeZentLayer(CCNode* layer) { beforeZentLayer_ = layer; }
    CCNode* frontMostLayer() const { return frontMostLayer_.get(); }
    void setFrontMostLayer(CCNode* layer) { frontMostLayer_ = layer; }
    CCNode* hudLayer() const { return hudLayer_.get(); }
    void setHudLayer(CCNode* layer) { hudLayer_ = layer; }

    // State.
    PhysicsSpace* physicsSpace() const { return space_.get(); }
    cpSpace* space() const;
    ZentLevelLoader* levelLoader() const { return levelLoader_.get(); }
    // The level scene that runs this world (not kept: the scene owns the world).
    LevelSceneDelegate* gsLayer() const { return gsLayer_; }
    void setRendererDelegate(RendererDelegate* delegate) { rendererDelegate_ = delegate; }
    RendererDelegate* rendererDelegate() const { return rendererDelegate_; }
    bool isPaused() const { return isPaused_; }
    bool updatingGameWorld() const { return updatingGameWorld_; }
    bool runFinished() const { return runFinished_; }
    bool playingFinished() const { return playingFinished_; }
    bool shouldShowEndTip() const { return shouldShowEndTip_; }
    void setShouldShowEndTip(bool s) { shouldShowEndTip_ = s; }
    float lastTimeStep() const { return lastTimeStep_; }

    // Random numbers (see RandomHelper).
    static float unsafeRandom();
    static float unsafeRandomWithMean(float mean, float variance);
    static float safeRandom();
    static float safeRandom(float offset);
    static float safeRandom(float offset, float mean, float variance);
    static int32_t unsafeRandomNdx(int32_t n);
    static int32_t randomNdx(int32_t n, float r);
    static int32_t safeRandomNdx(int32_t n);

    // Shape creation and space changes, each passed to a logging hook first.
    static cpShape* circleShapeLogging(const std::string& label, cpBody* body, float radius, cpVect offset);
    static cpShape* boxShapeLogging(const std::string& label, cpBody* body, float width, float height);
    static void addBodyLogging(PhysicsSpace* space, cpBody* body);
    static void addShapeLogging(PhysicsSpace* space, cpShape* shape);
    static void addConstraintLogging(PhysicsSpace* space, cpConstraint* constraint);
    static void removeBodyLogging(PhysicsSpace* space, cpBody* body);
    static void removeShapeLogging(PhysicsSpace* space, cpShape* shape);
    static void removeConstraintLogging(PhysicsSpace* space, cpConstraint* constraint);
    static void logShape(cpShape*) {}
    static void logBody(cpBody*) {}
    static void logConstraint(cpConstraint*) {}

    // World queries (GameRunnerQueries.cpp). Where several shapes could be reported, results come
    // nearest first (then in the order the shapes joined the space), so that they repeat from run to
    // run. The `side` arguments are not used. Non-safe forms answer the shared result object.
    static constexpr int32_t kQuerySide = 6;
    QueryResult* sharedQueryResult();
    RefPtr<QueryResult> findEntitiesWithRadius(float radius, cpVect origin, int32_t side, uint64_t type,
                                               bool safe = false);
    RefPtr<QueryResult> findEntitiesWithShape(cpShape* shape, cpVect position, int32_t side, uint64_t type,
                                              bool safe = false);
    // The shape where its own body holds it.
    RefPtr<QueryResult> findEntitiesWithShape(cpShape* shape, int32_t side, uint64_t type);
    RefPtr<QueryResult> findEntitiesWithRadius(float radius, cpVect origin, QueryIncludePolicy* policy);
    // Null when nothing in the layer mask is near the shape's bounding box.
    RefPtr<QueryResult> findEntitiesWithShape(cpShape* shape, uint32_t layerMask, QueryIncludePolicy* policy);
    RefPtr<QueryResult> findEntitiesWithShapeInTrajLayer(cpShape* shape, QueryIncludePolicy* policy);
    // One RayCastResult per accepted shape: where the circle first touches it, and the normal there.
    RefPtr<QueryResult> findCollisionsWithRadius(float radius, cpVect origin, QueryIncludePolicy* policy);
    bool anythingInLayers(uint32_t layers, cpBB box);
    // The owner, among the radius query's, whose body is nearest to the origin; null when none.
    Ref* findClosestEntityWithRadius(float radius, cpVect origin, int32_t side, uint64_t type);
    // Constructs of the world, in world order, whose subType answers the number.
    std::vector<RefPtr<PhysConstruct>> constructsOfSubType(int32_t subType);
    // The nearest metal shape (type 25) the circle overlaps, or null.
    cpShape* findMetalAt(cpVect point, double radius = 0);
    // The nearest metal on the segment; a killing shape (type 13) nearer than any metal blocks it.
    RefPtr<RayCastResult> findMetalBetween(cpVect a, cpVect b);
    // A ray of length 1000 from the start towards the target; no hit from inside a killing shape or
    // when the hit point lies in one.
    RefPtr<RayCastResult> findMetalWithRayFrom(cpVect start, cpVect target);
    // The nearest shape on the segment that the policy accepts.
    RefPtr<RayCastResult> findFirstObjetFrom(cpVect a, cpVect b, QueryIncludePolicy* policy);
    // Of the edges the metal areas near the point offer within the radius, the one whose normal is
    // most along the preferred normal; null when there is none.
    Edge* findNearesEdgeAt(cpVect point, float radius, cpVect preferredNormal);
    bool isSlideableAt(cpVect point);
    bool isUnwalkableAt(cpVect point);
    bool isUnropableAt(cpVect point);
    bool isUnwalkableAtStepPos(StepPosition* position);
    // YES when no metal lies on the segment from a towards b, cut to the maximum length.
    bool lineOfSightFrom(cpVect a, cpVect b, float maxLength);

private:
    // Registers the handler of every pair of collision types (kept with the collision dispatch).
    void registerCollisionHandlers();
    void removeDeadEntities();
    void removeDeadConstructs();
    void releaseRemovedConstructs();
    void removeDeadTicakbles();
    void applyGravity(cpBody* body);
    bool mustDeferSpaceChanges() const;

    std::vector<RefPtr<PhysConstruct>> constructs_;
    std::unordered_map<std::string, RefPtr<PhysConstruct>> constructsByID_;
    std::map<uint64_t, std::vector<RefPtr<PhysConstruct>>> constructsByType_;
    std::vector<RefPtr<PhysConstruct>> removedConstructs_;
    std::vector<uint64_t> removedAtTick_;  // the world tick of each removal, parallel to removedConstructs_
    uint64_t worldTicks_ = 0;
    std::vector<TickableHandle> tickables_;
    std::vector<RefPtr<Entity>> entities_;
    std::vector<RefPtr<ChipmunkCommand>> delayedCommands_;
    std::vector<RefPtr<ChipmunkCommand>> afterTickCommands_;
    std::mutex afterTickMutex_;
    std::unique_ptr<PhysicsSpace> space_;
    RefPtr<QueryResult> sharedQueryResult_;
    RefPtr<AnythingFoundResult> anythingFoundResult_;
    RefPtr<ZentLevelLoader> levelLoader_;
    LevelSceneDelegate* gsLayer_ = nullptr;
    RendererDelegate* rendererDelegate_ = nullptr;
    RefPtr<GoalSettings> currentGoal_;
    RefPtr<CCLayer> behindZentLayer_;
    WeakRef<CCNode> beforeZentLayer_;
    WeakRef<CCNode> frontMostLayer_;
    WeakRef<CCNode> hudLayer_;
    PhysConstruct* zent_ = nullptr;
    WeakRef<PhysConstruct> focused_;
    WeakRef<PhysConstruct> yFocused_;
    CCPoint focusPosition_;
    CCPoint focusedVelocity_;
    float lastTimeStep_ = 0;
    bool isPaused_ = false;
    bool updatingGameWorld_ = false;
    bool tickingConstructs_ = false;
    bool runFinished_ = false;
    bool playingFinished_ = false;
    bool shouldShowEndTip_ = true;
};
