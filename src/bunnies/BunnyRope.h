#pragma once
// One rope of a hanging bunny: physically a single slide joint (minimum 0, maximum the length of the
// path it was made on) between a start body and an end body, drawn as a Verlet rope whose ends follow
// the joint's ends.
//
// A rope starts at a fixed point (the space's static body) or at another rope's free end, and ends
// either at a free body of its own (mass 10, pulled down by 300 times its mass) or at a bunny body
// part. A rope that ends at a part also keeps a stand-in body of the part's mass that follows the
// part's attach point; once the part's body has left the space (the part was eaten) the rope is
// swapped onto that stand-in, which keeps the part's last velocity and slows by 0.5 % per tick.
//
// Main ropes (those that enable sounds) play "BUNNY_ROPE_TIGHTEN" when their joint pulls hard, until
// the feast starts.
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/EventListener.h"
#include "core/Tickable.h"
#include "bunnies/BVerletRope.h"
#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class FreeSurface;
class MultiSpriteConstruct;

class BunnyRope : public Ref, public Tickable, public EventListener {
public:
    static constexpr float kTightenImpulse = 3000;
    static constexpr double kOwnEndMass = 10;
    static constexpr double kOwnEndDamping = 0.998;
    static constexpr double kFinalEndDamping = 0.995;

    BunnyRope() = default;
    ~BunnyRope() override;

    // A rope over the path (registered with the level's rope layer); its length is the path's
    // length along the Verlet rope's points, its initial end the path's last point.
    static RefPtr<BunnyRope> initWithPathPoints(const std::vector<cpVect>& points, float sectionLength);
    // The same over the straight path from a to b.
    static RefPtr<BunnyRope> initFrom(cpVect a, cpVect b, float sectionLength);

    void setSoundsEnabled(bool enabled);
    // Start at the point, on the world's static body.
    void attachToFixedPoint(cpVect point);
    // Start at the other rope's end body.
    void attachToRope(BunnyRope* rope);
    // End at a new free body of the rope's own, where the Verlet rope ends.
    void initOtherEndAsFree();
    // End at the part's body, at its grab offset.
    void attachOtherEndTo(MultiSpriteConstruct* part);

    // ---- Tickable ----
    void onBirthInWorld(GameRunner* world) override;
    void tick(float dt) override;
    bool isFinished() override { return false; }
    bool tickInPausedMode() override { return false; }

    // ---- EventListener ("FEAST_STARTED" only) ----
    void notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) override;

    cpVect startPos() const;
    cpVect endPos() const;
    cpBody* ropeEndBody() const { return endBody_; }
    // The strip the rope layer draws (that of the Verlet rope).
    SimpleRenderDataWithTexCoords* renderData() const;
    // The rope's bodies never ride a moving chain.
    FreeSurface* connectedChain() const { return nullptr; }

    // A constraint slot of its own that nothing else uses (the rope's slide joint is internal).
    cpConstraint* ropeConstraint() const { return ropeConstraintSlot_; }
    void setRopeConstraint(cpConstraint* c) { ropeConstraintSlot_ = c; }

    cpVect initialEnd() const { return initialEnd_; }
    void setInitialEnd(cpVect p) { initialEnd_ = p; }
    MultiSpriteConstruct* objectAttachedAtEnd() const;
    void setObjectAttachedAtEnd(MultiSpriteConstruct* part);
    BVerletRope* verletRope() const { return verletRope_.get(); }
    void setVerletRope(BVerletRope* r) { verletRope_ = r; }
    bool soundsEnabled() const { return soundsEnabled_; }
    ZetSoundSource* soundSource() const { return soundSource_.get(); }
    void setSoundSource(ZetSoundSource* s);

    // State, for the level's tests and tools.
    cpConstraint* slideJoint() const { return slideJoint_; }
    cpConstraint* finalRopeConstraint() const { return finalRopeConstraint_; }
    cpBody* startBody() const { return startBody_; }
    cpVect startOffset() const { return startOffset_; }
    cpVect endOffset() const { return endOffset_; }
    cpBody* finalEndBody() const { return finalEndBody_; }
    bool ownEndBody() const { return ownEndBody_; }
    float length() const { return length_; }
    bool inSpace() const { return inSpace_; }
    bool ropeStartInited() const { return ropeStartInited_; }
    bool ropeEndInited() const { return ropeEndInited_; }
    bool cutted() const { return cutted_; }
    bool ropeSwapped() const { return ropeSwapped_; }

private:
    static RefPtr<BunnyRope> ropeOver(const std::vector<cpVect>& points, float sectionLength);
    cpConstraint* newSlideJoint(cpBody* endBody, cpVect endOffset) const;
    void swapToFinalEnd();
    void playTightenSound();

    WeakRef<MultiSpriteConstruct> objectAttachedAtEnd_;
    cpConstraint* slideJoint_ = nullptr;  // the rope's joint to its end body; owned
    cpConstraint* ropeConstraintSlot_ = nullptr;
    bool inSpace_ = false;
    bool ropeEndInited_ = false;
    bool ropeStartInited_ = false;
    bool soundsEnabled_ = false;
    RefPtr<BVerletRope> verletRope_;
    cpBody* startBody_ = nullptr;
    RefPtr<BunnyRope> startRope_;  // keeps the rope whose end body this one starts at
    cpVect startOffset_ = cpvzero;
    bool ownEndBody_ = false;
    cpBody* endBody_ = nullptr;
    cpVect endOffset_ = cpvzero;
    float length_ = 0;
    cpVect initialEnd_ = cpvzero;
    RefPtr<ZetSoundSource> soundSource_;
    bool cutted_ = false;
    bool ropeSwapped_ = false;
    cpBody* finalEndBody_ = nullptr;
    cpConstraint* finalRopeConstraint_ = nullptr;
};
