#pragma once
// The boss machine (collision type 89). It moves along a straight chase line (right, up or down) and
// drags its follower shredders and rotators with it. Level events drive it entirely: speed, direction,
// stops, which shredders run and where its path ends. While it cruises it adapts to the creature's lead
// along the chase line (rushing when the creature is far ahead, braking when it comes close) and it
// fires an event once it has passed the end of its path, once per direction. Its sounds are the three
// dash groups on its own source and four position-dependent sound objects that follow it.
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boss/BTTRotator.h"
#include "boss/BTTShredder.h"
#include "physics/SimpleConstruct.h"
#include "platform/Ref.h"

class BTTMovementSounds;
class BTTShredderSounds;
class BTTShredderSoundsHigh;
class BTTShredderSoundsHigh2;
class SpriteData;
class ZetSoundSource;
class Zent2;

class DizerIzaruzaza : public SimpleConstruct {
public:
    static constexpr uint64_t kCollisionType = 89;

    // How the speed changes each tick (see updateSpeed).
    enum MovementType : int32_t {
        kRush = 0,       // accelerate at 300 up to the rush cap
        kBrake = 1,      // decelerate at 900 down to the standard speed
        kStandard = 2,   // accelerate at 10 up to the standard speed
        kStopped = 3,    // speed 0
        kConstant = 4,   // the speed "BTT_CONSTANT_SPEED" set
        kSlowdown = 5,   // decelerate at slowdonwAcc down to a stop
    };

    // The machine alone: stopped, facing right, no sounds and not listening to events (initWithData
    // gives it those).
    explicit DizerIzaruzaza(cpBody* body);
    ~DizerIzaruzaza() override;

    // The machine of a level record: its dash sound groups and four sound objects, listening to the
    // machine events; it becomes the instance.
    static RefPtr<DizerIzaruzaza> initWithData(const SpriteData& record, cpBody* body);
    // The machine made last, until it leaves the world; null when there is none.
    static DizerIzaruzaza* instance();

    // The event names the machine answers, in the order it registers for them.
    static const std::vector<std::string>& eventNames();
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    // Followers of other classes are ignored.
    void registerFollowerShredder(PhysConstruct* c);
    void registerFollowerRotator(PhysConstruct* c);

    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void onBirthInWorld(GameRunner* world) override;
    // Leaving the world, by removal or death, it stops being the instance (and, as every construct,
    // stops listening).
    void onRemoveInWorld(GameRunner* world) override;
    void onDeathInWorld(GameRunner* world) override;

    // The speed rule of the movement type, with the creature's lead along the chase line (a missing
    // creature counts as standing still level with the machine).
    void updateSpeed(Zent2* zent, float dt);
    // Moves the machine by its speed along its direction and notices the end of its path.
    void updateBTPosition(float dt);
    // Switching into a rush plays the dash sounds.
    void setMovementType(int32_t type);
    void onBTTPathEndReached();
    float rushDistance() const { return 750; }
    float brakeDistance() const { return currentDir_.x != 0 ? 650.0f : 720.0f; }
    // The acceleration of the current movement type; the distance is not used.
    float accelerationForDist(float dist) const;
    void updateCameraLimits() {}
    // Ticks the four sound objects.
    void updateSounds(float dt);

    // ---- what the sound objects read ----
    cpVect bttPos() { return pos(); }
    // YES while the machine moves right.
    bool horizontalMode() const { return currentDir_.x > 0; }
    float currentSpeed() const { return currentSpeed_; }
    // |dx| from the machine in horizontal mode, else |dy|.
    float distanceFromSource(cpVect point);

    // ---- fields ----
    cpVect currentDir() const { return currentDir_; }
    void setCurrentDir(cpVect dir) { currentDir_ = dir; }
    int32_t currentMovementType() const { return currentMovementType_; }
    void setCurrentSpeed(float speed) { currentSpeed_ = speed; }
    float currentStandardSpeed() const { return currentStandardSpeed_; }
    float slowdonwAcc() const { return slowdonwAcc_; }
    const std::vector<RefPtr<BTTShredder>>& shredders() const { return followerShredders_; }
    const std::vector<RefPtr<BTTRotator>>& rotators() const { return followerRotators_; }
    cpVect pathEnd() const { return pathEnd_; }
    bool horizontalEndShot() const { return horizontalEndShot_; }
    bool verticalEndShot() const { return verticalEndShot_; }
    float currentSpeedMultiplier() const { return currentSpeedMultiplier_; }
    BTTMovementSounds* moveSounds() const { return moveSounds_.get(); }
    BTTShredderSounds* shredderSounds() const { return shredderSounds_.get(); }
    BTTShredderSoundsHigh* shredderSoundsHigh() const { return shredderSoundsHigh_.get(); }
    BTTShredderSoundsHigh2* shredderSoundsHigh2() const { return shredderSoundsHigh2_.get(); }
    ZetSoundSource* dashSounds() const { return dashSounds_.get(); }
    bool soundStopped() const { return soundStopped_; }
    int32_t dashCount() const { return dashCount_; }

private:
    BTTShredder* shredderNamed(const std::string& name) const;
    BTTRotator* rotatorNamed(const std::string& name) const;
    // The three shredder sound objects, those that exist.
    std::vector<BTTShredderSounds*> shredderSoundObjects() const;

    cpVect currentDir_ = cpv(1, 0);
    int32_t currentMovementType_ = kStopped;
    float currentSpeed_ = 0;
    float currentStandardSpeed_ = 0;
    float slowdonwAcc_ = 0;
    std::vector<RefPtr<BTTShredder>> followerShredders_;
    std::vector<RefPtr<BTTRotator>> followerRotators_;
    cpVect pathEnd_ = cpvzero;
    bool horizontalEndShot_ = false;
    bool verticalEndShot_ = false;
    float currentSpeedMultiplier_ = 1.5f;
    RefPtr<BTTMovementSounds> moveSounds_;
    RefPtr<BTTShredderSounds> shredderSounds_;
    RefPtr<BTTShredderSoundsHigh> shredderSoundsHigh_;
    RefPtr<BTTShredderSoundsHigh2> shredderSoundsHigh2_;
    bool soundStopped_ = false;
    int32_t dashCount_ = 0;
    RefPtr<ZetSoundSource> dashSounds_;  // also the inherited sound source, which the base tick ticks
    // Where the machine was last placed: the physics step also carries the body along its velocity,
    // so each move starts from here rather than from where the step left the body.
    cpVect placedPos_ = cpvzero;
};
