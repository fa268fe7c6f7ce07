#pragma once
// The tape look of the brush tutorial's rewinds. The tutorial draws its frame into a full-screen
// capture and draws it back through RewindEffectDrawer: eight horizontal bands whose edges are shifted
// sideways by a scrolling wave (DistortionFunction) while rewind mode is on. DistortionLine is a thin
// sloped streak of the same captured picture that drifts down slowly while the film plays and races
// up while it is paused or rewinding.
#include <vector>

#include "framework/CCNode.h"
#include "render/RenderHijackLayer.h"
#include "render/SimpleRenderData.h"

class DistortionFunction : public Ref {
public:
    static RefPtr<DistortionFunction> init();
    void tick(float dt) { offset_ -= dt; }
    // The wave (period 1 in x) at x.
    float relOffsetAtRelPos(float x) const;
    const std::vector<float>& funcPoints() const { return funcPoints_; }
    float offset() const { return offset_; }

private:
    float offset_ = 0;
    std::vector<float> funcPoints_{50, -50, 30, -20, 70, 20, -40, 50};
};

class RewindEffectDrawer : public RHLDrawImpl {
public:
    static constexpr int kRows = 8;
    static RefPtr<RewindEffectDrawer> init();
    ~RewindEffectDrawer() override;
    static RewindEffectDrawer* instance();

    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    float offsetMultiplier() const;
    void tick(float dt);
    void draw(const float* corners, bool swapBuffers, bool useExternalShader, RenderHijackLayer* parentRHL) override;
    SimpleRenderDataWithTexCoords* srd() const { return srd_.get(); }
    DistortionFunction* dLine() const { return dLine_.get(); }

private:
    RefPtr<SimpleRenderDataWithTexCoords> srd_;
    bool enabled_ = false;
    float fadeTimer_ = 0;
    RefPtr<DistortionFunction> dLine_;
};

class BrushTutorial;

class DistortionLine : public CCNode {
public:
    static RefPtr<DistortionLine> initWithStartOffset(float startOffset, bool showInPlayMode);
    void updateVertices();
    void setEnabled(bool on);
    void setPaused(bool p) { paused_ = p; }
    void tick(float dt);
    static float centerizeOffset();
    void draw() override;
    void setBTParent(BrushTutorial* t) { btParent_ = t; }

    float offset() const { return offset_; }
    bool paused() const { return paused_; }
    bool enabled() const { return enabled_; }
    float maxOpacity() const { return maxOpacity_; }
    float minOpacity() const { return minOpacity_; }
    float dSpeed() const { return dSpeed_; }
    SimpleRenderDataWithTexCoords* srd() const { return srd_.get(); }

private:
    bool paused_ = true, showInPlayMode_ = true;
    float offset_ = 0, startOffset_ = 0;
    float maxOpacity_ = 0.2f, dWidth_ = 1, dSlope_ = 50, dShrink_ = 1, dSpeed_ = 1, minOpacity_ = 0.06f;
    bool enabled_ = false;
    float fadeTimer_ = 0;
    RefPtr<SimpleRenderDataWithTexCoords> srd_;
    BrushTutorial* btParent_ = nullptr;  // the parent node, which outlives its child's drawing
};
