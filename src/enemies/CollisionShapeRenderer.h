#pragma once
// Debug outline of a physics body: the render data's points drawn as a line strip in the body's
// frame, in the world's front-most layer.
#include <chipmunk/chipmunk.h>

#include "framework/CCNode.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class SimpleRenderData;

class CollisionShapeRenderer : public CCNode {
public:
    static constexpr int kZOrder = 999;

    // The body is not owned and must outlive the node. Null when it cannot be set up.
    static RefPtr<CollisionShapeRenderer> rendererWithBody(cpBody* body, SimpleRenderData* renderData);
    bool initWithBody(cpBody* body, SimpleRenderData* renderData);

    void draw() override;
    void render() {}

    SimpleRenderData* srd() const { return srd_.get(); }
    cpBody* body() const { return body_; }

private:
    RefPtr<SimpleRenderData> srd_;
    cpBody* body_ = nullptr;
    CCVertexBuffer positions_;
    CCVertexBuffer colors_;
};
