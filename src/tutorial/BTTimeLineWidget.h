#pragma once
// The brush tutorial's progress bar: an 800-point outlined bar near the top of the screen, divided
// into the film's phases by short vertical lines with each phase's name above or below, filled from
// the left as the film plays and emptied as it rewinds. When the player has finished the matching
// tutorial level before, it also carries the skip tip (three fingers, "SKIP (ESC)") in the lower
// right, which skips the tutorial when touched too.
#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "app/Defaults.h"
#include "framework/CCNode.h"
#include "render/SimpleRenderData.h"

class BTTimeLineWidget : public CCNode {
public:
    static constexpr int kPairsPerPhase = 80;
    static constexpr float kWidth = 800;

    // phaseEnds: the end frame of each phase, ascending, the last being the film's last frame.
    static RefPtr<BTTimeLineWidget> initWithPhaseLengths(const std::vector<int>& phaseEnds,
                                                         const std::vector<std::string>& phaseNames, bool firstTutorial,
                                                         bool withSkipTip);
    void fadeIn() {
        started_ = true;
        fadeTimer_ = 0.5f;
    }
    void fadeOut() {
        fadeTimer_ = 0.5f;
        stopped_ = true;
    }
    void tick(double dt, bool paused, int frame);
    void showSkipText();
    // Places everything again on the window as it is now (also at the start).
    void layOut();
    // The skip tip shows, and a touch at this window pixel (y up) lands on it.
    bool skipTipShows() const;
    bool skipTipHit(CCPoint windowPixel) const;
    // The box of the skip tip's picture and text, with a margin, in the widget's units.
    CCRect skipTipBox() const;
    void setTotalOpacity(float o);
    void updateFillColorsToFrame(int frame);
    float phaseLengthInPixels(int i) const;
    float vLinePosition(int i) const;
    bool vLineIsUpwards(int i) const;
    void draw() override;

    int nFillVertsToDraw() const { return nFillVertsToDraw_; }
    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    float totalOpacity() const { return totalOpacity_; }
    CCPoint pos() const { return pos_; }
    CCNode* skipSprite() const { return skipSprite_; }
    CCNode* skipText() const { return skipText_; }
    const std::vector<RefPtr<CCNode>>& textSprites() const { return textSprites_; }
    SimpleRenderDataWithTexCoords* verticalLinesRD() const { return verticalLinesRD_.get(); }

private:
    // The window's size in the widget's own units (its scale is window pixels per unit).
    double screenWidth() const { return Defaults::screenWidth() / scaleX(); }
    double screenHeight() const { return Defaults::screenHeight() / scaleX(); }
    void initOutlineRD();
    void initVerticalLinesRD();
    void initFillRD();
    void initPhaseNames(const std::vector<std::string>& names);
    void initSkipTip();

    RefPtr<SimpleRenderDataWithTexCoords> outlineRD_, verticalLinesRD_;
    RefPtr<SimpleRenderData> fillRD_;
    std::vector<int> phaseLengthsInFrames_;
    GLuint lineTexture_ = 0;
    int nFillVertsToDraw_ = 0;
    CCPoint pos_;
    std::vector<RefPtr<CCNode>> textSprites_;
    bool started_ = false, stopped_ = false;
    float fadeTimer_ = -1;
    float totalOpacity_ = 0;
    CCNode* skipSprite_ = nullptr;
    CCNode* skipText_ = nullptr;
    bool firstTutorial_ = true;
};
