#pragma once
// The world map's opening animation, as far as this map needs it until the phase machine is built:
// made with the node of the level last played and the time its button needs for its new stars, it
// releases every brush stroke of the visit at once after that wait, and ends when every stroke has
// finished: the map layer's locks become active and the player gets the controls back. A visit with
// nothing new (insta mode) ends on its first tick; a tap while it runs ends it at once. The
// level-line lights ask whether it runs.
#include <vector>

#include "platform/Ref.h"

class BrushLayer;
class DrawnMapControls;
class LevelData;
class MapDrawingLayer;

class MapAnimationOrganizer : public Ref {
public:
    static constexpr int kFinishedPhase = 16;

    static RefPtr<MapAnimationOrganizer> initWithNode(LevelData* node, MapDrawingLayer* parent, DrawnMapControls* controls,
                                                      float buttonOpenTime, bool instaMode);
    virtual bool isAnimating() const { return animating_; }
    void setAnimating(bool animating) { animating_ = animating; }
    bool instaMode() const { return instaMode_; }
    void activateBrushesOf(const std::vector<BrushLayer*>& layers);
    // Places the camera on the start of the played node's bronze camera path.
    void initCamera();
    void tick(float dt);
    void finishAnimations();
    void endAnim();

private:
    bool animating_ = false;
    bool instaMode_ = false;
    bool released_ = false;
    float waitTimer_ = 0;
    LevelData* currentNode_ = nullptr;
    MapDrawingLayer* parentMDL_ = nullptr;
    DrawnMapControls* controls_ = nullptr;
};
