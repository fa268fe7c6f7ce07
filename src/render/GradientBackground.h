#pragma once
// The sky behind a level: a full-screen quad whose colour runs from the level's bottom colour to
// its top colour. It undoes the scroller's translation so it stays fixed on the screen.
#include <GLES2/gl2.h>

#include "framework/CCGeometry.h"
#include "framework/CCNode.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"
#include "render/SimpleRenderData.h"

class GradientBackground : public CCNode {
public:
    GradientBackground() = default;
    ~GradientBackground() override;

    // "bgBottomColor" and "bgTopColor" of the settings (colour texts), or the default sky
    // without settings; the colours' own alpha is not used.
    static RefPtr<GradientBackground> initWithColorSettings(const PlistValue* settings);

    void onCameraMoved(CCPoint dp, CCPoint clampedPos);
    void draw() override;

    SimpleRenderData* rd() const { return rd_.get(); }
    const CCPoint& clampedOffset() const { return clampedOffset_; }

private:
    RefPtr<SimpleRenderData> rd_;
    CCPoint clampedOffset_;
    GLuint buffer_ = 0;  // positions then colours, uploaded once
};
