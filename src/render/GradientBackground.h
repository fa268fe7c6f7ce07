#pragma once
// The sky behind a level: a full-screen quad whose colour runs from the level's bottom colour to
// its top colour. It undoes the scroller's translation so it stays fixed on the screen, and it
// covers the whole screen in world points (the screen times the device zoom): when the window
// changes size the quad is made again at its next draw.
#include <GLES2/gl2.h>

#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "framework/CCVertexBuffer.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class GradientBackground : public CCNode {
public:
    GradientBackground() = default;

    // "bgBottomColor" and "bgTopColor" of the settings (colour texts; a missing one is black), or
    // the default sky without settings; the colours' own alpha is not used.
    static RefPtr<GradientBackground> initWithColorSettings(const PlistValue* settings);

    void onCameraMoved(CCPoint dp, CCPoint clampedPos);
    void draw() override;

    SimpleRenderData* rd() const { return rd_.get(); }
    const CCPoint& clampedOffset() const { return clampedOffset_; }

private:
    // Makes the quad the size of the screen in world points unless it has that size already.
    void fitToScreen();

    RefPtr<SimpleRenderData> rd_;
    CCSize fittedSize_;
    CCPoint clampedOffset_;
    CCVertexBuffer buffer_;  // positions then colours
    float packed_[4 * 2 + 4 * 4] = {};
};
