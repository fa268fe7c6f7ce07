#pragma once
// The least the rope layer needs of a bunny's rope: its strip geometry and the texture of its
// point chain. The enemies code replaces these with the real rope and Verlet chain.
#include <cstdint>

#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class BVerletRope : public Ref {
public:
    uint32_t texture() const { return texture_; }
    void setTexture(uint32_t t) { texture_ = t; }

private:
    uint32_t texture_ = 0;
};

class BunnyRope : public Ref {
public:
    // World-space triangle strip: positions, colours and texture coordinates.
    SimpleRenderDataWithTexCoords* renderData() const { return renderData_.get(); }
    void setRenderData(SimpleRenderDataWithTexCoords* rd) { renderData_ = rd; }
    BVerletRope* verletRope() const { return verletRope_.get(); }
    void setVerletRope(BVerletRope* r) { verletRope_ = r; }

private:
    RefPtr<SimpleRenderDataWithTexCoords> renderData_;
    RefPtr<BVerletRope> verletRope_;
};
