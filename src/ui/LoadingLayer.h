#pragma once
// The start-up loading screen: background, logo and a loading bar that advances one image each
// time a loading stage finishes. While the main loop is not yet running the loading code calls
// forceDraw between stages, which draws this layer at once and presents the frame; the start-up
// code stops forced draws for good when the intro is ready. The newest layer is the instance.
// The screen is laid out in the game's zoomed drawing space (768 units high): the background
// always covers the whole window, and layOut() places everything again after a resize.
#include <optional>
#include <string>

#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "platform/Ref.h"

class LoadingLayer : public CCLayer {
public:
    static RefPtr<LoadingLayer> node();
    // The layer made last, or null.
    static LoadingLayer* instance();

    bool init() override;
    ~LoadingLayer() override;

    // The bar image shown at forced draw number `ndx` (none for the first two).
    static std::optional<std::string> fillFileForNdx(int ndx);
    // Replaces the bar image by the one for the current draw count and counts the draw.
    void updateLoadingBarStatus();
    void forceDraw();
    void stopForcedDraws();
    // Places the images for the current screen size: background and logo in the centre, the
    // background scaled to cover the screen, the bar (and its fill) near the bottom.
    void layOut();
    CCSprite* background() const { return background_; }
    CCSprite* logo() const { return logo_; }

    int nDraws() const { return nDraws_; }
    int forcedDraws() const { return nDraws_; }
    bool forceDrawDisabled() const { return forceDrawDisabled_; }
    CCSprite* barBG() const { return barBG_; }
    void setBarBG(CCSprite* s) { barBG_ = s; }
    CCSprite* currentFill() const { return currentFill_; }
    void setCurrentFill(CCSprite* s) { currentFill_ = s; }

private:
    int nDraws_ = 0;
    bool forceDrawDisabled_ = false;
    CCSprite* background_ = nullptr;   // a child of the layer, or null
    CCSprite* logo_ = nullptr;         // a child of the layer, or null
    CCSprite* barBG_ = nullptr;        // a child of the layer
    CCSprite* currentFill_ = nullptr;  // a child of the layer, or null
};
