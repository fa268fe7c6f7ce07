#pragma once
// The map's brush layer. The least the fade layer's brushed world title needs until the map's brush
// strokes are built: one stroke that paints its picture from left to right in kPaintTime seconds of
// the ticks it gets.
#include <algorithm>

#include "platform/Ref.h"

class BrushLayer : public Ref {
public:
    static constexpr float kPaintTime = 1.2f;

    static RefPtr<BrushLayer> init() { return makeRef<BrushLayer>(); }
    void tick(float dt) { painted_ = std::clamp(painted_ + dt / kPaintTime, 0.0f, 1.0f); }
    // How much of the picture is painted, 0 to 1 from its left edge.
    float paintedFraction() const { return painted_; }

private:
    float painted_ = 0;
};
