#pragma once
// Draws every registered rope as a textured triangle strip in world coordinates, in the order the
// ropes registered, with the blend state the layers before left.
#include <GLES2/gl2.h>

#include <vector>

#include "framework/CCLayer.h"
#include "platform/Ref.h"

class BunnyRope;

class RopeLayer : public CCLayer {
public:
    RopeLayer() = default;
    ~RopeLayer() override;

    // Registers the new layer as the instance.
    static RefPtr<RopeLayer> node();
    static RopeLayer* instance();

    void registerRope(BunnyRope* rope);
    const std::vector<RefPtr<BunnyRope>>& ropes() const { return ropes_; }
    void draw() override;

private:
    std::vector<RefPtr<BunnyRope>> ropes_;
    std::vector<uint8_t> packed_;  // one rope's arrays, streamed: ropes change every frame
};
