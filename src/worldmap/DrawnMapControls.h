#pragma once
// The world map's touch controller: one finger pans the map inside its borders, taps go to the map
// layer in map coordinates, camera flights along map camera paths run while the player has no
// control, and the second tap on an open level button opens that level behind the scene's fade.
//
// The camera offset is the map point at the lower left corner of the screen; the screen counts as
// 1024 by 768 map points for its centre (offset + (512, 384)), which is also where the map's
// positional sounds are heard from.
#include <chipmunk/chipmunk.h>

#include <string>

#include "input/GestureControllerBase.h"
#include "worldmap/MapCameraPath.h"

class MapDrawingLayer;

class DrawnMapControls : public GestureControllerBase {
public:
    static constexpr float kScreenCenterX = 512, kScreenCenterY = 384;

    // Locked, camera centre at (512, 384); becomes the class's instance.
    static RefPtr<DrawnMapControls> node();
    static DrawnMapControls* instance();
    ~DrawnMapControls() override;
    bool init() override;

    void setMdl(MapDrawingLayer* m) { mdl_ = m; }
    MapDrawingLayer* mdl() const { return mdl_; }
    void updateCameraLimits();
    void reset();
    void lockControls();
    void unlockControls();
    bool controlsLocked() const { return controlsLocked_; }
    void setControlsLocked(bool l);

    void setCameraPos(cpVect p);
    void updateCameraPos(cpVect d);
    cpVect cameraCenter() const { return currentPos_; }
    cpVect currentPos() const { return currentPos_; }
    cpVect offset() const { return offset_; }
    cpVect prevDP() const { return prevDP_; }
    int cameraMaxX() const { return cameraMaxX_; }
    int cameraMaxY() const { return cameraMaxY_; }
    bool dragging() const { return dragging_; }

    void moveToCameraStart(const std::string& name);
    void setCameraPath(const std::string& name);
    void returnCameraToStart();
    void instaPanCamera();
    bool cameraMovedToPathStart();
    void startRepannedCamera() { repanCameraPath_ = nullptr; }
    MapCameraPath* currentCameraPath() const { return currentCameraPath_.get(); }
    MapCameraPath* repanCameraPath() const { return repanCameraPath_.get(); }
    MapCameraPath* returnCameraPath() const { return returnCameraPath_.get(); }
    void setCurrentCameraPath(MapCameraPath* p) { currentCameraPath_ = p; }

    // The second tap on an open level button: locked for good, then the fade and the level.
    void openLevel(const std::string& levelName);
    void mockOpenLevel(const std::string& levelName);
    // The level asked for by the last openLevel (tests), empty before.
    const std::string& levelOpening() const { return levelOpening_; }

    // ---- touch hooks ----
    void onTouchBegan(TouchData* d) override;
    void handleTouchMove(TouchData* d, CCPoint from, CCPoint to) override;
    void onTap(TouchData* d) override;
    void handleSwipeFrom(CCPoint, CCPoint) override { dragging_ = false; }
    void handleTouchUp(TouchData*) override { dragging_ = false; }
    void onTouchCancelled() override { dragging_ = false; }
    void onDisabledClick() override;
    void onThreeFingers(ThreeFingerLocationWrapper*) override {}
    void threeFingerCommandAt(TouchInput*) override {}
    void tick(float dt, bool paused) override;

private:
    // Clamps an offset to the borders.
    cpVect clampedOffset(cpVect o) const;

    bool dragging_ = false;
    cpVect prevDP_ = cpvzero;
    cpVect offset_ = cpvzero;
    MapDrawingLayer* mdl_ = nullptr;
    bool controlsLocked_ = true;
    RefPtr<MapCameraPath> currentCameraPath_, repanCameraPath_, returnCameraPath_;
    cpVect currentPos_ = cpv(kScreenCenterX, kScreenCenterY);
    int cameraMaxX_ = 0, cameraMaxY_ = 0;
    // The pointer's moves since the last frame, summed; the next frame moves the map by them.
    cpVect panDP_ = cpvzero;
    std::string levelOpening_;
};
