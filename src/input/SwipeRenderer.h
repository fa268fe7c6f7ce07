#pragma once
// Trails of swipes: a white ribbon along the newest samples of every current swipe, thickest in the
// middle and gone at both ends and where a sample is 0.3 s of simulation time old; a finished
// swipe's last ribbon fades out over a second of ticks.
#include <map>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCLayer.h"
#include "input/SwipeGestureCommand.h"
#include "render/SimpleRenderData.h"

using ColoredTriangles = std::vector<RefPtr<TriangleWrapperWithColor>>;

class SwipeRenderData : public Ref {
public:
    static RefPtr<SwipeRenderData> renderData(const ColoredTriangles& triangles, SwipeData* td);
    ColoredTriangles triangles;
    float timer = 1.0f;
    SwipeData* td = nullptr;  // not owned
};

class TouchRenderData : public Ref {
public:
    static RefPtr<TouchRenderData> renderData(const ColoredTriangles& triangles, TouchData* td);
    float timer = 1.0f;
    TouchData* td = nullptr;  // not owned
    ColoredTriangles triangles;
};

class SwipeRenderer : public CCLayer, public Tickable {
public:
    // The one renderer, made on first use.
    static SwipeRenderer* instance();
    ~SwipeRenderer() override;

    void onSwipeStarted(SwipeData* swipe);
    void onSwipeEnded(SwipeData* swipe);
    void draw() override;
    void updateRenderData();
    void drawFadingTouchData();
    // n points on the Bézier curve through the samples, stamped from the last sample's time towards
    // the first's; empty for fewer than two samples.
    static std::vector<RefPtr<TouchRecording>> smoothTouches(const std::vector<RefPtr<TouchRecording>>& samples, int n);
    // Two triangles per segment along the path, half-width 2.5 times the point's weight.
    static ColoredTriangles ribbonAlong(const std::vector<RefPtr<TouchRecording>>& path);

    void tick(float dt) override;
    bool tickInPausedMode() override { return false; }

    const std::vector<RefPtr<SwipeRenderData>>& fadingRenderings() const { return fading_; }
    const std::map<int64_t, SwipeData*>& currentSwipes() const { return currentSwipes_; }
    const std::map<int64_t, RefPtr<SwipeRenderData>>& currentSwipeRenderings() const { return currentRenderings_; }

private:
    std::vector<RefPtr<SwipeRenderData>> fading_;
    std::map<int64_t, SwipeData*> currentSwipes_;
    std::map<int64_t, RefPtr<SwipeRenderData>> currentRenderings_;
};
