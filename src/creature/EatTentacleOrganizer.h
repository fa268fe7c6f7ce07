#pragma once
// Runs the feast on a caught bunny. The creature's eating legs seize the bunny's body parts; once the
// feast starts (a tap on a part, or by itself 0.3 s after eating began) a leg grabs another part every
// 0.05 s. Legs holding parts of one large group form a ripping team that tears it apart; a leg holding
// a small group with an edible part (at most 3 parts) pulls it into the body and eats it; a leg alone on
// a large group drops it after 0.5 s. The organizer is a world tickable from the start of the eating
// to the end of the level. The most recently made or started organizer is the current one, which the
// bunny asks how strong the joints between its parts are.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "creature/RippingTentacleTeam.h"
#include "creature/Tentacle4.h"
#include "creature/TentacleActionWrapper.h"
#include "platform/Ref.h"

class Zent2;
class ExplodingBunny;
class MultiSpriteConstruct;
class PartGroup;

class EatTentacleOrganizer : public Ref, public Tickable {
public:
    static constexpr uint64_t kBunnyPartType = 812;
    static constexpr float kAutoFeastStartTime = 0.3f;
    static constexpr float kAutoGrabInterval = 0.05f;
    static constexpr float kTapReach = 200;
    static constexpr float kTapPartRadius = 30;
    static constexpr float kAutoGrabRadius = 200;

    // The creature's organizer; it becomes the current one.
    static RefPtr<EatTentacleOrganizer> initWithZent(Zent2* zent);
    EatTentacleOrganizer();
    ~EatTentacleOrganizer() override;
    // The current organizer, or null.
    static EatTentacleOrganizer* instance();

    // Hands the legs to the bunny's closest parts and joins the world's tickables.
    void postWithTentacles(const std::vector<RefPtr<Tentacle4>>& tentacles, ExplodingBunny* bunny, Zent2* zent);
    // A tap while the creature eats; whether it started the feast.
    bool handleGrabAt(cpVect point);
    void handleAutoFeastStart();
    void handleAutomaticGrab();
    // A free wrapper, else one taken from a part (not an eating one); null when there is none.
    RefPtr<TentacleActionWrapper> nextFreeTentacle();
    MultiSpriteConstruct* selectPartToGrab(const std::vector<MultiSpriteConstruct*>& parts);
    MultiSpriteConstruct* findPartToGrabInGroup(PartGroup* group);
    std::vector<RefPtr<TentacleActionWrapper>> findTentaclesInGroup(PartGroup* group);
    void grabExploBunny(ExplodingBunny* bunny, Tentacle4* tentacle, MultiSpriteConstruct* part);
    // At most 3 parts, one of them edible.
    static bool edible(PartGroup* group);
    bool groupBeingEaten(PartGroup* group) const;
    // The factor on the breaking impulse of the joints between the group's parts.
    float maxImpulseMultiplierForGroup(PartGroup* group) const;
    void onZentDied();
    std::string uniqueName() const { return "ETO_INSTANCE"; }

    // ---- Tickable ----
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    // ---- fields ----
    const std::vector<RefPtr<TentacleActionWrapper>>& allTentacles() const { return allTentacles_; }
    const std::vector<RefPtr<TentacleActionWrapper>>& connectedTentacles() const { return connectedTentacles_; }
    const std::vector<RefPtr<TentacleActionWrapper>>& freeTentacles() const { return freeTentacles_; }
    const std::vector<RefPtr<RippingTentacleTeam>>& tentacleTeams() const { return tentacleTeams_; }
    const std::vector<RefPtr<PartGroup>>& groupsBeingEaten() const { return groupsBeingEaten_; }
    ExplodingBunny* bunny() const { return bunny_.get(); }
    Zent2* zent() const;
    float timeFromEatStart() const { return timeFromEatStart_; }
    float autoEatTimer() const { return autoEatTimer_; }
    float autoFeastStartTimer() const { return autoFeastStartTimer_; }
    bool rippingStarted() const { return rippingStarted_; }
    bool autoEatingEnabled() const { return autoEatingEnabled_; }
    bool zentDied() const { return zentDied_; }
    // Legs handed to the feast (the creature's callers read them).
    std::vector<RefPtr<Tentacle4>> tentacles() const;

    // Moves a wrapper from the connected list to the end of the free list (a part it held is gone).
    void onWrapperFreed(TentacleActionWrapper* w);

private:
    void startFeastNow();

    std::vector<RefPtr<TentacleActionWrapper>> allTentacles_;
    std::vector<RefPtr<TentacleActionWrapper>> connectedTentacles_;
    std::vector<RefPtr<TentacleActionWrapper>> freeTentacles_;
    std::vector<RefPtr<RippingTentacleTeam>> tentacleTeams_;
    std::vector<RefPtr<PartGroup>> groupsBeingEaten_;
    RefPtr<ExplodingBunny> bunny_;
    WeakRef<Zent2> zent_;  // not kept: the creature keeps its organizer
    float timeFromEatStart_ = 0;
    float autoEatTimer_ = 0;
    float autoFeastStartTimer_ = kAutoFeastStartTime;
    bool rippingStarted_ = false;
    bool autoEatingEnabled_ = false;
    bool zentDied_ = false;
    bool inWorld_ = false;
};
