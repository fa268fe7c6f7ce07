#pragma once
// The shared layer of one-shot touch animations. It lives for the whole program: every level scene
// adds it (z 149), the world ticks it at the end of each world tick, and the level teardown takes it
// out of the scene again. It runs sprite animations that it holds as children and simple animations
// that it draws itself, each until it says it is finished, and it shows the tap ring: a ring at a
// point on the world's front-most layer that grows by 1.8 and fades out over 0.3 s.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"

// A one-shot animation drawn by a node of its own, held as a child of the Animater while it runs.
class AnimaterSpriteAnimation : public CCNode {
public:
    virtual void start() {}
    virtual void tick(float dt) = 0;
    virtual bool isFinished() = 0;
};

// A one-shot animation the Animater draws itself, after its own drawing.
class AnimaterSimpleAnimation : public Ref {
public:
    virtual void tick(float dt) = 0;
    virtual bool isFinished() = 0;
    virtual void draw() = 0;
};

class Animater : public CCLayer {
public:
    static constexpr const char* kTapRingImage = "thin_ring2.png";
    static constexpr float kTapRingTime = 0.3f;
    static constexpr float kTapRingGrowth = 1.8f;
    static constexpr int kZOrder = 149;

    ~Animater() override;

    // The shared layer, or null before its first use (the world ticks it only once it exists).
    static Animater* instance() { return current(); }
    // Replaces the shared layer (tests put a recording one in its place; null clears it).
    static void setInstance(Animater* a) { current() = a; }
    // The shared layer, made on first use.
    static Animater* sharedLayer();

    // Detaches the shared layer from its scene and drops every running animation with its children.
    static void teardownLevel();
    // A tap ring at a point of the front-most layer, in pixels, tinted by r, g, b and with opacity a
    // (each 0..1). Without a world or a front-most layer nothing is shown.
    static void visualizeTapAt(cpVect at, float r, float g, float b, float a);
    static void visualizeTapAt(cpVect at, const ccColor4F& color) { visualizeTapAt(at, color.r, color.g, color.b, color.a); }

    void playSpriteAnimationOnce(AnimaterSpriteAnimation* animation);
    void playSimpleAnimationOnce(AnimaterSimpleAnimation* animation);
    void removeSpriteAnimation(AnimaterSpriteAnimation* animation);
    void removeSimpleAnimation(AnimaterSimpleAnimation* animation);
    // Removes a finished tap ring from its layer.
    void removeSprite(CCNode* node);

    // Ticks every running animation and drops the ones that are finished after their tick.
    virtual void tick(float dt);
    void draw() override;

    const std::vector<RefPtr<AnimaterSpriteAnimation>>& spriteAnimations() const { return spriteAnimations_; }
    const std::vector<RefPtr<AnimaterSimpleAnimation>>& simpleAnimations() const { return simpleAnimations_; }

private:
    static Animater*& current();

    std::vector<RefPtr<AnimaterSpriteAnimation>> spriteAnimations_;
    std::vector<RefPtr<AnimaterSimpleAnimation>> simpleAnimations_;
};
