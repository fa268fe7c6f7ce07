#pragma once
// Developer aids that draw what the physics sees, read from the current world at every draw:
// the collision shapes of every construct, the outlines the creature walks on, the physics
// joints, and one line of diagnostic text. Nothing in play creates them; a developer adds them
// to a scene.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <string>
#include <vector>

#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class CCLabelBMFont;
class PhysConstruct;
class SimpleRenderData;

// Anything that answers a position and a rotation vector.
class PositionedObject {
public:
    virtual ~PositionedObject() = default;
    virtual cpVect pos() = 0;
    virtual cpVect rot() = 0;
};

class ShapeRenderDataWrapper : public Ref {
public:
    // The shape's outline in red, drawn in the frame of the positioned object (not kept).
    static RefPtr<ShapeRenderDataWrapper> shapeRDWrapper(const cpShape* shape, PositionedObject* posProxied);

    SimpleRenderData* srd() const { return srd_.get(); }
    PositionedObject* posProxied() const { return posProxied_; }

private:
    RefPtr<SimpleRenderData> srd_;
    PositionedObject* posProxied_ = nullptr;
};

// Streams the vertices of one frame's debug lines into one buffer and draws pieces of it.
class DebugLineBuffer {
public:
    // Appends the vertices (and colours, when given) and returns the first vertex's number.
    int append(const ccVertex2F* verts, const ccColor4F* colors, int n);
    void upload();
    // Draws n vertices from `first` with the program in use.
    void draw(GLenum mode, int first, int n, bool withColors);
    void clear();

private:
    std::vector<ccVertex2F> verts_;
    std::vector<ccColor4F> colors_;
    CCVertexBuffer positions_, colors_buffer_;
};

class CollisionShapeLayer : public CCLayer {
public:
    ~CollisionShapeLayer() override;
    static RefPtr<CollisionShapeLayer> node();
    static CollisionShapeLayer* instance();

    void addWrapper(ShapeRenderDataWrapper* w);
    const std::vector<RefPtr<ShapeRenderDataWrapper>>& renderDataWrappers() const { return renderDataWrappers_; }
    void draw() override;
    // How many render data the last draw drew.
    int lastDrawnCount() const { return lastDrawnCount_; }

private:
    void drawSimpleRenderData(int first, int n, cpVect pos, cpVect rot);

    std::vector<RefPtr<ShapeRenderDataWrapper>> renderDataWrappers_;
    GLint uColor_ = -1;
    DebugLineBuffer lines_;
    int lastDrawnCount_ = 0;
};

class OutlineLayer : public CCLayer {
public:
    static RefPtr<OutlineLayer> node();
    void draw() override;

private:
    DebugLineBuffer lines_;
};

class ConstraintDBGLayer : public CCNode {
public:
    static RefPtr<ConstraintDBGLayer> node();
    void draw() override;
    // The end points of the segments the last draw drew, two per joint.
    const std::vector<cpVect>& lastSegments() const { return lastSegments_; }

private:
    std::vector<cpVect> lastSegments_;
};

class DebugDataLayer : public CCLayer {
public:
    ~DebugDataLayer() override;
    static RefPtr<DebugDataLayer> node();
    static DebugDataLayer* instance();
    // Replaces the label's text (nothing without a label).
    void setText(const std::string& text);
    CCLabelBMFont* label() const { return label_.get(); }

private:
    RefPtr<CCLabelBMFont> label_;
};
