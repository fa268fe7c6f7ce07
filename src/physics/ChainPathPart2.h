#pragma once
// The parts a chain's ring is built from: straight runs and arcs round gears. Every part covers a range
// of ring offsets (distances from the start of the first part) and maps an offset in its range to a
// position and a rotation vector along the direction of travel.
//
// The chain owns its first part and every part owns the next; the ring is closed by iteration
// (iteratorNext wraps to the chain's first part), not by ownership.
//
// An arc also turns the constructs placed on it: the gear locked to the links (turned one tooth per
// link length of travel) and the middle construct, for which the arc is the movement path.
#include <chipmunk/chipmunk.h>

#include <string>

#include "physics/MovePath.h"
#include "platform/Ref.h"

class Chain2;
class PhysConstructBase;

// A position and a rotation vector (cos, sin) along the direction of travel.
struct ChainPosAndRot {
    cpVect pos = cpvzero;
    cpVect rot = cpv(1, 0);
};

class ChainPathPart2 : public MovePath {
public:
    ChainPathPart2(float startOffset, float endOffset, bool straigth, Chain2* parent);
    ~ChainPathPart2() override;

    float startOffset() const { return startOffset_; }
    float endOffset() const { return endOffset_; }
    float length() const { return length_; }
    bool isStraight() const { return isStraight_; }
    ChainPathPart2* nextPart() const { return nextPart_.get(); }
    void setNextPart(ChainPathPart2* part) { nextPart_ = part; }
    ChainPathPart2* prevPart() const { return prevPart_; }
    void setPrevPart(ChainPathPart2* part) { prevPart_ = part; }
    Chain2* parentChain() const { return parentChain_.get(); }

    // The next part, or the chain's first part after the last one.
    ChainPathPart2* iteratorNext();
    // Unit direction of a straight run; (0, 0) for arcs.
    virtual cpVect dir() { return cpvzero; }
    // A part registers for none of the tuning events of a waypoint path.
    void afterInitWithEntity(PhysConstructBase*) override {}
    virtual void tick(float dt) { (void)dt; }
    virtual void setPosAndRotAtOffset(float offset, ChainPosAndRot& out) = 0;
    virtual float shortestDistanceFrom(cpVect point) = 0;

protected:
    float startOffset_;
    float endOffset_;
    float length_;
    bool isStraight_;
    RefPtr<ChainPathPart2> nextPart_;
    ChainPathPart2* prevPart_ = nullptr;
    WeakRef<Chain2> parentChain_;
};

class StraightChainPathPart : public ChainPathPart2 {
public:
    StraightChainPathPart(cpVect from, cpVect to, float startOffset, Chain2* parent);

    cpVect startPoint() const { return startPoint_; }
    cpVect endPoint() const { return endPoint_; }
    cpVect dir() override { return dir_; }
    float angularV() override { return 0; }
    void setPosAndRotAtOffset(float offset, ChainPosAndRot& out) override;
    float shortestDistanceFrom(cpVect point) override;

private:
    cpVect startPoint_;
    cpVect endPoint_;
    cpVect dir_;
};

class CurveChainPathPart : public ChainPathPart2 {
public:
    CurveChainPathPart(cpVect center, float radius, bool clockwise, float startAngle, float endAngle,
                       float startOffset, Chain2* parent, const std::string& spriteID,
                       const std::string& middleSpriteId, int nLinks);

    cpVect center() const { return center_; }
    float radius() const { return radius_; }
    bool cw() const { return cw_; }
    float startAngle() const { return startAngle_; }
    float endAngle() const { return endAngle_; }
    float dA() const { return dA_; }
    int nLinks() const { return nLinks_; }
    const std::string& spriteID() const { return spriteID_; }
    const std::string& middleSpriteId() const { return middleSpriteId_; }
    PhysConstructBase* spriteObj() const { return spriteObj_.get(); }
    float currentGearAngle() const { return currentGearAngle_; }
    float currentGearAngularV() const { return currentGearAngularV_; }

    void setPosAndRotAtOffset(float offset, ChainPosAndRot& out) override;
    // Angular speed of the gear at the chain's speed (radians per second, counter-clockwise positive).
    float calcAngularV();
    // Turns the gears: `offsetIntoPart` is the travel of the link that entered the part, dt the step.
    void updateSpritePos(float offsetIntoPart, float dt);
    // Binds the gear constructs on the first tick.
    void tick(float dt) override;
    void initSpriteIfNecessary();
    float shortestDistanceFrom(cpVect point) override;

    // As the movement path of the middle construct: it stands at the centre and turns with the chain.
    cpVect nextPos(float dt) override {
        (void)dt;
        return center_;
    }
    float nextRot(float dt) override {
        (void)dt;
        return currentGearAngle_;
    }
    cpVect currentPos() override { return center_; }
    float currentAngle() override { return currentGearAngle_; }
    float angularV() override { return currentGearAngularV_; }
    cpVect currentVelocity() override { return cpvzero; }

private:
    cpVect center_;
    float radius_;
    bool cw_;
    float startAngle_;
    float endAngle_;
    float dA_;
    int nLinks_;
    std::string spriteID_;
    std::string middleSpriteId_;
    WeakRef<PhysConstructBase> spriteObj_;
    float currentGearAngle_ = 0;
    float currentGearAngularV_ = 0;
    bool bindingDone_ = false;
    bool badToothLogged_ = false;
};
