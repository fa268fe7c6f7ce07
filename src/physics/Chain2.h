#pragma once
// The conveyor or saw chain of a level: a ring of straight runs and gear arcs (ChainPathPart2) along
// which links travel at the chain speed. A plain chain is metal that carries whatever stands on it; a
// saw chain explodes the creature and its parts on contact. The speed can be limited, accelerated
// towards a target, stopped and restarted per direction by events, passed on to a linked chain and,
// for a free chain, changed by the weight and pushes of the creature and its rope.
//
// Every tick the chain places the quads of its links in `verts` for its renderer (Chain2Layer), turns
// the gears on its arcs and plays a click per stretch of travel. Followers and hinged platforms read
// positions along the ring and push it (FreeSurface).
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/PositionSensitiveSoundSource.h"
#include "framework/CCGeometry.h"
#include "physics/ChainPathPart2.h"
#include "physics/FreeSurface.h"
#include "physics/MetalArea.h"
#include "platform/PropertyList.h"

class Chain2Layer;
class ChainExtraSoundSource;
class ShapeHolder;
class Tentacle4;
class ZetSoundSource;

class Chain2 : public MetalArea, public FreeSurface, public PositionSensitiveSoundSource {
public:
    static constexpr int32_t kEntityType = 80;
    static constexpr uint64_t kSawCollisionType = 38;
    static constexpr uintptr_t kCollisionGroup = 902;
    static constexpr float kDefaultMoment = 1e7f;
    // The most links a chain places: two of its renderer's draw calls. A level-sized ring of a few
    // thousand points in links of a few points has about a thousand; a ring that asks for more gets
    // longer links, so that this many still span it. (The level loader also holds a level's chains
    // together to this many.)
    static constexpr int kMaxLinks = 32768;

    Chain2(cpBody* body, const std::vector<cpShape*>& shapes, bool isLoop, bool isSaw, bool collisionsEnabled,
           float speed, float linkLength, float linkHeight, int32_t worldZ, const std::string& accelerationStartEvent,
           const std::string& accelerationEndEvent, float minSpeed, float maxSpeed, float acceleration,
           const PlistValue& customData);
    ~Chain2() override;

    // ---- building the ring ----
    void addStraightPart(cpVect from, cpVect to);
    void addCurvePartAround(cpVect center, float startAngle, float endAngle, bool clocwise, bool insideChain,
                            float radius, const std::string& gearSpriteID, const std::string& middleGearSpriteID,
                            int nLinks);
    void addPart(ChainPathPart2* part);
    // The links the ring asks for: one less than the link lengths that cover it (so that the walk never
    // passes its end); 0 for a ring without length or links of no length. Not bounded.
    double linksToCover() const;
    // Counts the links, makes the renderer and sets the surface speed. A ring that asks for more than
    // `maxLinks` (held to 0..kMaxLinks) has its links lengthened so that that many span it; it is not
    // logged here: the level loader says once per level what it capped.
    void closeChain(int maxLinks = kMaxLinks);
    // The links the ring asked for when it was closed (linksToCover), whether or not it got them.
    double linksAskedFor() const { return linksAskedFor_; }

    // ---- world life ----
    void onBirthInWorld(GameRunner* world) override;
    void tick(float dt, GameRunner* world, bool parentStationary) override;
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;
    bool handleCollisionWith(cpShape* other, cpShape* ownShape, cpVect collisionPoint, cpVect collisionNormal,
                             float depth) override;
    using MetalArea::handleCollisionWith;

    // ---- speed ----
    float limitSpeed(float speed) const;
    void updateSpeed(float speed);
    float updateSystemSpeed(float speed, std::vector<Chain2*>& recursionParents);
    void setChainMaxSpeed(float limit);
    float chainMaxSpeed() const { return chainMaxSpeed_; }
    void updateSurfaceSpeed();
    // The change when the bound is negative or |change| < bound, else the bound with the change's sign.
    static float limitDV(float dv, float maxDV);

    // ---- for followers, platforms and the creature (FreeSurface) ----
    float chainSpeed() override { return chainSpeed_; }
    float chainMoment() override { return chainMoment_; }
    std::optional<PosAndRot> posAndRotAtOffset(float offset) override;
    // The same without making a record; false when the chain has no parts.
    bool posAndRotAtOffset(float offset, ChainPosAndRot& out);
    ChainPathPart2* pathPartForOffset(float offset);
    float angularVAtOffset(float offset);
    CurveChainPathPart* findGearPathPart(const std::string& uniqueName);
    CurveChainPathPart* findGearPathPartAt(cpVect point);
    cpVect applyImpulse(cpVect J, Edge* edge, float maxDV) override;
    cpVect applyImpulse(cpVect J, float offset, float maxDV) override;
    cpVect applyImpulse(cpVect J, cpVect A, cpVect center, float gearRadius, bool multByRadius, float maxDV) override;
    using FreeSurface::applyImpulse;
    float offsetForTime(float t) const;
    void updateLink(int index, cpVect pos, cpVect rot);

    // ---- creature callbacks ----
    void onZentConnectedAt(Zent2* zent, cpVect point, cpVect crashV) override;
    cpVect onZentDisconnectedAt(Zent2* zent, cpVect point, cpVect jumpV) override;
    void onZent(Zent2* zent, cpVect walkV) override;
    void onRope(Zent2* zent, Tentacle4* tentacle) override;
    void onRopeDisconnected(Zent2* zent, Tentacle4* tentacle) override;
    FreeSurface* connectedChain() override { return this; }
    cpVect chainDirAt(cpVect point) override;
    bool useRealSpeed() override { return false; }

    // ---- positional sound ----
    bool insideCrudeArea(cpVect) override { return true; }
    float distanceFromSource(cpVect point) override;
    const std::vector<cpShape*>* soundInclusionAreas() override;
    float maxGainDistance() override { return maxGainDistance_; }
    float zeroGainDistance() override { return zeroGainDistance_; }
    void setRelativeGain(float gain) override;
    bool soundsEnabled() override { return soundsEnabled_; }
    void setSoundsEnabled(bool enabled) override { soundsEnabled_ = enabled; }
    void associateWithParent(PhysConstruct*) override {}
    void addExtraSound(ChainExtraSoundSource* source);
    const std::vector<RefPtr<ChainExtraSoundSource>>& extraSounds() const { return extraSounds_; }

    // ---- fields ----
    ChainPathPart2* firstPart() const { return firstPart_.get(); }
    ChainPathPart2* lastPart() const { return lastPart_; }
    float chainLength() const { return chainLength_; }
    float linkLength() const { return linkLength_; }
    int nLinks() const { return nLinks_; }
    // nLinks quads of 4 vertices (x, y), 8 floats per link.
    const float* verts() const { return verts_.data(); }
    float firstLinkOffset() const { return firstLinkOffset_; }
    int totalOffset() const { return totalOffset_; }
    int firstCurveCW() const { return firstCurveCW_; }
    int32_t worldZ() const { return worldZ_; }
    Chain2Layer* renderer() const { return renderer_.get(); }
    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }
    bool isVisible() const { return isVisible_; }
    void setIsVisible(bool v) { isVisible_ = v; }
    float gradientStartOffset() const { return gradientStartOffset_; }
    void setGradientStartOffset(float v) { gradientStartOffset_ = v; }
    float gradientHeight() const { return gradientHeight_; }
    void setGradientHeight(float v) { gradientHeight_ = v; }
    const ccColor4F& gradientTopColor() const { return gradientTopColor_; }
    void setGradientTopColor(const ccColor4F& c) { gradientTopColor_ = c; }
    const ccColor4F& gradientBottomColor() const { return gradientBottomColor_; }
    void setGradientBottomColor(const ccColor4F& c) { gradientBottomColor_ = c; }
    bool isLoop() const { return isLoop_; }
    bool isSaw() const { return isSaw_; }
    bool collisionsEnabled() const { return collisionsEnabled_; }
    float explosionStrength() const { return explosionStrength_; }
    float impactStrength() const { return impactStrength_; }
    float chainMaxPositiveS() const { return chainMaxPositiveS_; }
    float chainMaxNegativeS() const { return chainMaxNegativeS_; }
    float maxAccSpeed() const { return maxAccSpeed_; }
    float minAccSpeed() const { return minAccSpeed_; }
    float chainAcc() const { return chainAcc_; }
    float targetSpeed() const { return targetSpeed_; }
    bool accelerationStarted() const { return accelerationStarted_; }
    const std::string& chainAccStartOn() const { return chainAccStartOn_; }
    const std::string& chainAccEndOn() const { return chainAccEndOn_; }
    const std::string& setSpeedEvent() const { return setSpeedEvent_; }
    const std::string& setAccelerationEvent() const { return setAccelerationEvent_; }
    const std::string& setMomentEvent() const { return setMomentEvent_; }
    const std::string& setDampingEvent() const { return setDampingEvent_; }
    // A moment of 0 or less (or not a number) is logged and becomes the default.
    void setChainMoment(float moment);
    float chainDamping() const { return chainDamping_; }
    void setChainDamping(float d) { chainDamping_ = d; }
    bool isFreeChain() const { return isFreeChain_; }
    void setIsFreeChain(bool f) { isFreeChain_ = f; }
    const std::string& linkedChainID() const { return linkedChainID_; }
    void setLinkedChainID(const std::string& id) { linkedChainID_ = id; }
    Chain2* linkedChain() const { return linkedChain_.get(); }
    float linkedChainSpeedMultiplier() const { return linkedChainSpeedMultiplier_; }
    void setLinkedChainSpeedMultiplier(float m) { linkedChainSpeedMultiplier_ = m; }
    bool zentConnected() const { return zentConnected_; }
    bool ropeConnected() const { return ropeConnected_; }
    Tentacle4* ropeTentacle() const { return ropeTentacle_.get(); }
    ZetSoundSource* chainSoundSource() const { return chainSound_.get(); }
    const std::string& soundGroupName() const { return soundGroupName_; }

private:
    void writeQuad(int slot, cpVect pos, cpVect rot);
    void walkLinks(float dt);
    void advanceLinkPhase(float travel);
    void updateSounds(float travel);
    void updateChainPitch();
    void updateExtraSounds(float speed, float dt);
    void readSoundSettings(const PlistValue& customData);
    // Applies a speed change and answers the change of surface velocity along the unit direction.
    cpVect pushSpeed(float dv, float maxDV, cpVect dir);

    // Ring and links.
    RefPtr<ChainPathPart2> firstPart_;
    ChainPathPart2* lastPart_ = nullptr;
    float chainLength_ = 0;
    float linkLength_ = 0;
    int nLinks_ = 0;
    double linksAskedFor_ = 0;
    std::vector<float> verts_;
    float firstLinkOffset_ = 0;
    int totalOffset_ = 0;
    float spriteWidth_ = 0;
    float spriteHeight_ = 0;
    int firstCurveCW_ = 0;
    int32_t worldZ_ = 0;
    RefPtr<Chain2Layer> renderer_;
    ccColor4F color_ = {1, 1, 1, 1};
    bool isVisible_ = true;
    float gradientStartOffset_ = 0;
    float gradientHeight_ = 0;
    ccColor4F gradientTopColor_ = {1, 1, 1, 1};
    ccColor4F gradientBottomColor_ = {1, 1, 1, 1};

    // Motion.
    float chainSpeed_ = 0;
    float chainMaxSpeed_ = 600;
    float chainMaxPositiveS_ = 600;
    float chainMaxNegativeS_ = -600;
    float maxAccSpeed_;
    float minAccSpeed_;
    float chainAcc_ = 0;
    float targetSpeed_ = 0;
    bool accelerationStarted_ = false;
    std::string chainAccStartOn_;
    std::string chainAccEndOn_;
    std::string setSpeedEvent_;
    std::string setAccelerationEvent_;
    std::string setMomentEvent_;
    std::string setDampingEvent_;
    float chainMoment_ = kDefaultMoment;
    float chainDamping_ = 1;
    bool isFreeChain_ = false;
    std::string linkedChainID_;
    WeakRef<Chain2> linkedChain_;
    float linkedChainSpeedMultiplier_ = 0;
    std::vector<Chain2*> visitedParents_;

    // Hazard.
    bool isLoop_;
    bool isSaw_;
    bool collisionsEnabled_;
    float explosionStrength_ = 0;
    float impactStrength_ = 0;

    // Creature contact.
    bool zentConnected_ = false;
    bool ropeConnected_ = false;
    RefPtr<Tentacle4> ropeTentacle_;

    // Sound.
    RefPtr<ZetSoundSource> chainSound_;
    std::string soundGroupName_;
    float soundDelimeter_ = 0;
    float currentChainSoundOffset_ = 0;
    float maxGainDistance_ = 0;
    float zeroGainDistance_ = 0;
    float soundMaxSpeed_ = 0;
    float maxPitchSpeed_ = 0;
    float minPitchSpeed_ = 0;
    float maxPitch_ = 1;
    float minPitch_ = 1;
    bool soundsEnabled_ = false;
    std::string soundInclusionAreasName_;
    WeakRef<ShapeHolder> soundInclusionArea_;
    bool inclusionLookedUp_ = false;
    bool registeredForSound_ = false;
    std::vector<RefPtr<ChainExtraSoundSource>> extraSounds_;

    // Reported once each.
    bool noLinksLogged_ = false;
    bool zeroMultiplierLogged_ = false;
};
