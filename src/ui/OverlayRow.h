#pragma once
// The rows of a sub-menu overlay. A row is a group of nodes placed at offsets from the row's resting
// lower-left corner; at progress p (0 closed, 1 open) every node stands at the fraction p of the way
// from the opening button to its place, at scale p and opacity p² × 255, so the rows fan out of
// the button while the overlay opens and fold back into it while it closes.
#include <string>
#include <vector>

#include "framework/CCLabelBMFont.h"
#include "framework/CCMenu.h"
#include "platform/Ref.h"
#include "ui/LoadingIcon.h"
#include "ui/ZentMenuButon.h"

// What an overlay row answers.
class OverlaySprite : public Ref {
public:
    // Places the row's nodes for progress 0..1 (the flag is not used).
    virtual void tick(float progress, bool fadingIn) = 0;
    virtual void activate(bool) {}
    // Called once when the row joins an organizer: adds the row's nodes to `layer`.
    virtual void onAdd(CCNode* layer) = 0;
};

class NodeRowWrapper : public Ref {
public:
    RefPtr<CCNode> node;
    CCPoint offset;
};

class OverlayRow : public OverlaySprite {
public:
    static RefPtr<OverlayRow> rowFrom(const CCPoint& origin, const CCPoint& rowLLC);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC);

    // The node should have colour and opacity (a sprite, a label, a menu).
    NodeRowWrapper* addNode(CCNode* node, const CCPoint& offset);
    void onAdd(CCNode* layer) override;
    void tick(float progress, bool fadingIn) override;

    const std::vector<RefPtr<NodeRowWrapper>>& nodeWrappers() const { return nodeWrappers_; }
    CCPoint rowLLC() const { return rowLLC_; }
    CCPoint originPos() const { return originPos_; }

protected:
    std::vector<RefPtr<NodeRowWrapper>> nodeWrappers_;
    CCPoint rowLLC_;
    CCPoint originPos_;
};

// A row holding a stepped spinner, for lists still loading.
class LoadingRow : public OverlayRow {
public:
    static RefPtr<LoadingRow> rowFrom(const CCPoint& origin, const CCPoint& rowLLC);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC);
    void setVisible(bool on);
    LoadingIcon* loadingIcon() const { return loadingIcon_; }

private:
    LoadingIcon* loadingIcon_ = nullptr;  // kept by the node list
};

// A row of one menu button on the black round background and a label to its right.
class ButtonRow : public OverlayRow {
public:
    static constexpr const char* kBackground = "musta_nappi_kk.png";
    static constexpr const char* kFont = "existence_32_b1.fnt";
    // The label's left end: this far right of the button's left end, or the button's width and the
    // gap when the button is wider.
    static constexpr double kLabelOffset = 80;
    static constexpr double kLabelGap = 10;

    static RefPtr<ButtonRow> rowFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& buttonSprite,
                                     const std::string& label, float scale, CCMenuItem::Callback callback);
    void initFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& buttonSprite,
                  const std::string& label, float scale, CCMenuItem::Callback callback);
    // Shows or hides the button and its label.
    void setVisible(bool on);

    CCMenu* menu() const { return menu_; }
    CCLabelBMFont* label() const { return label_; }
    ZentMenuButon* button() const { return button_; }

private:
    CCMenu* menu_ = nullptr;  // these three are kept by the node list and the menu
    CCLabelBMFont* label_ = nullptr;
    ZentMenuButon* button_ = nullptr;
};

// Drives the rows of one overlay.
class OverlaySpriteOrganizer : public Ref {
public:
    static RefPtr<OverlaySpriteOrganizer> init();

    // Set the layer first: the row adds its nodes to it.
    void addOverlaySprite(OverlaySprite* row);
    void tick(float progress);
    void fadeOut();
    void activate(bool) {}
    void onHidden() {}

    const std::vector<RefPtr<OverlaySprite>>& sprites() const { return sprites_; }
    CCNode* spriteLayer() const { return spriteLayer_; }
    void setSpriteLayer(CCNode* layer) { spriteLayer_ = layer; }

private:
    std::vector<RefPtr<OverlaySprite>> sprites_;
    CCNode* spriteLayer_ = nullptr;
    bool fadingIn_ = true;
    float fadeTimer_ = 0.3f;
};
