#pragma once
// A node that draws its children only where its stencil node draws (or, inverted, only where it
// does not). The stencil node is drawn into the stencil buffer alone, in this node's space;
// with an alpha threshold below 1 only its texels whose alpha exceeds the threshold count.
//
// Clipping nodes nest: each one in a visit owns one bit of the 8-bit stencil buffer, and its
// children are drawn where its own bit and the bits of the clipping nodes around it are set.
// With all eight bits in use a further clipping node draws its children unclipped.
#include "framework/CCNode.h"

class CCClippingNode : public CCNode {
public:
    CCClippingNode() = default;
    ~CCClippingNode() override;

    static RefPtr<CCClippingNode> clippingNode();
    static RefPtr<CCClippingNode> clippingNode(CCNode* stencil);
    bool init() override;
    bool init(CCNode* stencil);

    // The node whose drawing forms the mask; kept. None (or an invisible stencil) shows nothing,
    // or, inverted, everything.
    CCNode* stencil() const { return stencil_.get(); }
    void setStencil(CCNode* stencil);
    // Texels of the stencil with alpha at or below it leave no mark; 1 (the default) lets every
    // drawn pixel of the stencil count, texture alpha or not.
    float alphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;

private:
    RefPtr<CCNode> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};
