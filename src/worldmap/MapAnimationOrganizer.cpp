#include "worldmap/MapAnimationOrganizer.h"

#include "level/LevelOrder2.h"
#include "worldmap/DrawnMapControls.h"
#include "worldmap/MapDrawingLayer.h"
#include "worldmap/brush/BrushLayer.h"

RefPtr<MapAnimationOrganizer> MapAnimationOrganizer::initWithNode(LevelData* node, MapDrawingLayer* parent,
                                                                  DrawnMapControls* controls, float buttonOpenTime,
                                                                  bool instaMode) {
    RefPtr<MapAnimationOrganizer> a = makeRef<MapAnimationOrganizer>();
    a->currentNode_ = node;
    a->parentMDL_ = parent;
    a->controls_ = controls;
    a->waitTimer_ = node ? buttonOpenTime : 0;
    a->instaMode_ = instaMode;
    a->animating_ = true;
    return a;
}

void MapAnimationOrganizer::activateBrushesOf(const std::vector<BrushLayer*>& layers) {
    // Every stroke waits until the button of the played level has shown its new stars.
    for (BrushLayer* l : layers)
        for (const auto& [file, brushes] : l->brushesByFile())
            for (const RefPtr<BrushFill>& b : brushes) b->setIsWaitingForPhase(true);
    released_ = false;
    animating_ = true;
}

void MapAnimationOrganizer::initCamera() {
    if (!currentNode_ || !parentMDL_ || !controls_) return;
    if (MapCameraPath* path = parentMDL_->cameraPathNamed(currentNode_->cameraPathOnBronze))
        controls_->setCameraPos(path->path()->currentPos());
    else
        controls_->setCameraPos(currentNode_->pos);
}

void MapAnimationOrganizer::tick(float dt) {
    if (instaMode_) {
        waitTimer_ = 0;
        endAnim();
        instaMode_ = false;
        return;
    }
    if (!animating_) return;
    if (waitTimer_ > 0) {
        waitTimer_ -= dt;
        return;
    }
    if (!released_) {
        released_ = true;
        if (parentMDL_) {
            if (parentMDL_->currentButton()) waitTimer_ = parentMDL_->hideLevelButton();
            for (const RefPtr<BrushLayer>& l : parentMDL_->brushLayers())
                for (const auto& [file, brushes] : l->brushesByFile())
                    for (const RefPtr<BrushFill>& b : brushes) {
                        b->setIsWaitingForPhase(false);
                        b->setPhase(0);
                    }
        }
        return;
    }
    if (!parentMDL_ || parentMDL_->brushesFinished()) endAnim();
}

void MapAnimationOrganizer::finishAnimations() {
    waitTimer_ = 0;
    endAnim();
    instaMode_ = false;
}

void MapAnimationOrganizer::endAnim() {
    animating_ = false;
    if (parentMDL_) parentMDL_->onAnimEnded();
    if (controls_) controls_->unlockControls();
}
