#pragma once
// The stencil passes that decide how each screen pixel of slime is finished. Stencil values:
//    2  slime stencil: no slime-area fill or edge here
//    3  firm slime stencil or a slime droplet: no slime here at all
//    4  free slime or a group-2 area: finished by the glow composite
//    8  inside of an ordinary slime area, drawn here with the fill shader
//   32  inside of an ordinary area under free slime, drawn here with the glow fill shader
//  128  edge strip of an ordinary area: finished by the metaball composite
// The pre-pass (PrePassSlimeStencilLayer) clears the stencil and has this layer mark 2 and 3 from
// the level's slime stencil polygons (types 127 and 128); later in the frame this layer marks 4, 8,
// 32 and 128 and draws the ordinary areas' inside directly on the screen.
#include <GLES2/gl2.h>

#include <vector>

#include "framework/CCGLProgram.h"
#include "framework/CCLayer.h"
#include "physics/PhysConstructBase.h"
#include "render/MergedGeometry.h"

class PhysConstruct;
class SlimeAreaLayer;

class SlimeAreaStencilLayer : public CCLayer {
public:
    static constexpr uint64_t kSlimeStencilType = 127;
    static constexpr uint64_t kSlimeStencilFirmType = 128;

    SlimeAreaStencilLayer() = default;

    // Stencil polygons from the current world's constructs.
    static RefPtr<SlimeAreaStencilLayer> node();
    // The same from a given construct list.
    static RefPtr<SlimeAreaStencilLayer> nodeWithConstructs(const std::vector<RefPtr<PhysConstruct>>& constructs);

    void initTargets(const std::vector<RefPtr<PhysConstruct>>& constructs);
    // Places the polygons (all, or only those that moved) and uploads what changed.
    void updateTransformations(bool all);
    // Marks 2 and 3 (the pre-pass's part); sets the stencil operation it writes with.
    void drawStaticStencils();
    void drawDynamicSlimeStencils() {}
    void draw() override;

    CCGLProgram* fillShader() const { return fillShader_.get(); }
    CCGLProgram* glowShader() const { return glowShader_.get(); }
    CCGLProgram* staticStencilShader() const { return staticStencilShader_.get(); }
    const std::vector<RefPtr<PhysConstructBase>>& staticStencils() const { return staticStencils_; }
    const std::vector<RefPtr<PhysConstructBase>>& firmStaticStencils() const { return firmStaticStencils_; }
    const MergedGeometry& stencilGeometry() const { return staticStencilGeometry_; }
    const MergedGeometry& firmStencilGeometry() const { return firmStaticStencilGeometry_; }

private:
    struct ColorUniforms {
        GLint color = -1, hue = -1, sat = -1, freeSlimeGlow = -1, textureStrength = -1, brightness = -1, glow = -1,
              texture1 = -1;
        void lookUp(CCGLProgram* p);
    };
    bool initLayer();
    void updateSet(bool all, const std::vector<RefPtr<PhysConstructBase>>& targets, const std::vector<int>& slices,
                   MergedGeometry& geometry);
    // Draws the ordinary fills with a fill program (pattern on unit 0, slime buffer on unit 1).
    void drawFills(SlimeAreaLayer* areas, CCGLProgram* program, const ColorUniforms& u);

    ColorUniforms fillUniforms_, glowUniforms_;
    GLint stencilColorLoc_ = -1;
    RefPtr<CCGLProgram> fillShader_;
    RefPtr<CCGLProgram> staticStencilShader_;
    RefPtr<CCGLProgram> glowShader_;
    std::vector<RefPtr<PhysConstructBase>> staticStencils_;
    std::vector<int> staticStencilSlices_;
    MergedGeometry staticStencilGeometry_;
    std::vector<RefPtr<PhysConstructBase>> firmStaticStencils_;
    std::vector<int> firmStaticStencilSlices_;
    MergedGeometry firmStaticStencilGeometry_;
    bool staticStencilsInited_ = false;
};
