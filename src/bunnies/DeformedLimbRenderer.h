#pragma once
// One textured strip bent along a chain of limb parts. The start and end points of the parts, in
// chain order, are the control points of a smooth curve; the curve is widened to a fixed width and
// one image is stretched along it. The owner calls render() once per world step to refresh the
// geometry; the scene draws the node behind the creature.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "bunnies/RagdollLimb.h"
#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class CCSprite;
class SimpleRenderDataWithTexCoords;
class VectorWrapper;

// What the renderer asks of a part of the chain: where it starts and ends in the world, and how
// wide it is.
class DeformedLimbPart : public Ref {
public:
    virtual cpVect startPos() const = 0;
    virtual cpVect endPos() const = 0;
    virtual float widthInPixels() const = 0;
};

class DeformedLimbRenderer : public CCNode, public Renderable {
public:
    static constexpr int kCurvePoints = 5;
    static constexpr int kVertices = kCurvePoints * 2;
    static constexpr int kZOrder = 998;

    // A renderer of the width drawing the sprite's picture, added to the world's layer behind the
    // creature when a world is current. Null when it cannot be set up.
    static RefPtr<DeformedLimbRenderer> rendererWithWidth(float width, CCSprite* texture);
    virtual bool initWithWidth(float width, CCSprite* texture);

    void addLimbPart(DeformedLimbPart* part);
    // Makes the strip's geometry once the parts are added.
    void generateRenderData();

    // The strip follows the parts' current positions.
    void render() override;
    void updateCoordinates();
    void updateSoftCurvePoints();
    void updateTextureCoordinates();
    // Length of the polyline through limbPoints (including the gaps between parts).
    float calculateCurrentLength() const;

    void draw() override;

    const std::vector<RefPtr<DeformedLimbPart>>& limbParts() const { return limbParts_; }
    SimpleRenderDataWithTexCoords* srd() const { return srd_.get(); }
    CCSprite* texture() const { return texture_.get(); }
    void setTexture(CCSprite* t);
    const std::vector<RefPtr<VectorWrapper>>& limbPoints() const { return limbPoints_; }
    float limbWidth() const { return limbWidth_; }
    void setLimbWidth(float w) { limbWidth_ = w; }
    float totalWidth() const { return totalWidth_; }
    int colorLocation() const { return colorLocation_; }
    const ccColor4F& color() const { return color_; }
    void setColor(const ccColor4F& c) { color_ = c; }

private:
    std::vector<RefPtr<DeformedLimbPart>> limbParts_;
    RefPtr<SimpleRenderDataWithTexCoords> srd_;
    RefPtr<CCSprite> texture_;
    std::vector<RefPtr<VectorWrapper>> limbPoints_;
    float limbWidth_ = 0;
    float totalWidth_ = 0;
    int colorLocation_ = -1;
    ccColor4F color_{1, 1, 1, 1};
    CCVertexBuffer positions_;
    CCVertexBuffer texCoords_;
};
