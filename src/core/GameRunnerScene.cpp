// What the world answers about the scene that shows it: the view, the scrolling offset, the level
// scene and its controller, the loader's named sprites.
#include "core/GameRunner.h"
#include "scene/GameSimulationLayer.h"
#include "scene/PanCamera.h"
#include "input/GestureControllerBase.h"
#include "level/ZentLevelLoader.h"

// Without a camera instance no point counts as on screen.
bool GameRunner::inScreen(CCPoint p) {
    PanCamera* camera = PanCamera::instance();
    return camera && camera->inScreen(p);
}

float GameRunner::bbInScreen(const CCRect& r) {
    PanCamera* camera = PanCamera::instance();
    // Without a camera the rectangle scores zero.
    return camera ? camera->bbInScreen(r) : 0.0f;
}

bool GameRunner::spriteInScreen(CCNode* sprite) {
    PanCamera* camera = PanCamera::instance();
    return camera && camera->spriteInScreen(sprite);
}

cpBB GameRunner::visibleArea() {
    PanCamera* camera = PanCamera::instance();
    // Without a camera the visible area is an empty box at the origin.
    return camera ? camera->visibleArea() : cpBBNew(0, 0, 0, 0);
}

GameSimulationLayer* GameRunner::gameLayer() { return dynamic_cast<GameSimulationLayer*>(gsLayer_); }

CCPoint GameRunner::worldOffset() {
    GameSimulationLayer* layer = gameLayer();
    CCNode* root = layer ? layer->parent() : nullptr;
    // The offset is the pixel position of the game layer's parent, or a zero point when the layer
    // or its parent is missing.
    return root ? root->positionInPixels() : CCPoint();
}

GestureControllerBase* GameRunner::touchController() {
    GameSimulationLayer* layer = gameLayer();
    return layer ? layer->defaultController() : nullptr;
}

std::map<std::string, RefPtr<CCSprite>>* GameRunner::spritesByName() {
    // Points into the loader's own map, so it stays valid only while that loader does; null when
    // there is no loader.
    return levelLoader_ ? &levelLoader_->spritesByName() : nullptr;
}
