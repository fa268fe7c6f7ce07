/*
 * Builds and animates the overlay rows. Each row keeps its nodes with resting offsets in
 * nodeWrappers_, and tick moves them all from the opening point toward rowLLC_ plus the offset by
 * one progress value. LoadingRow and ButtonRow only add their own nodes through addNode.
 * OverlaySpriteOrganizer keeps the rows, gives each its layer once when it is added, and forwards
 * one progress value to all of them on each tick.
 */
#include "ui/OverlayRow.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"

// ---- OverlayRow ----

RefPtr<OverlayRow> OverlayRow::rowFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    auto row = makeRef<OverlayRow>();
    row->initFrom(origin, rowLLC);
    return row;
}

void OverlayRow::initFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    originPos_ = origin;
    rowLLC_ = rowLLC;
    // Clearing lets a second initFrom start with no nodes from an earlier one.
    nodeWrappers_.clear();
}

NodeRowWrapper* OverlayRow::addNode(CCNode* node, const CCPoint& offset) {
    auto w = makeRef<NodeRowWrapper>();
    w->node = node;
    w->offset = offset;
    nodeWrappers_.push_back(w);
    // The returned wrapper stays alive while the row holds it, so callers may keep it and change
    // its offset later.
    return w.get();
}

void OverlayRow::onAdd(CCNode* layer) {
    // Placing the nodes at progress 0 first makes them appear at the origin, at scale 0 and fully
    // transparent, instead of flashing at their resting place.
    tick(0, true);
    // With no layer the nodes are still placed but attached nowhere.
    if (!layer) return;
    for (auto& w : nodeWrappers_)
        if (w->node) layer->addChild(w->node.get());
}

void OverlayRow::tick(float p, bool) {
    for (auto& w : nodeWrappers_) {
        CCNode* node = w->node.get();
        if (!node) continue;
        // Example p = 0.5: each node stands halfway from originPos_ to its target, at scale 0.5
        // and opacity 0.25 × 255 = 63; the square keeps rows faint until late in the fade.
        const CCPoint target(rowLLC_.x + w->offset.x, rowLLC_.y + w->offset.y);
        node->setPositionInPixels(
            CCPoint(originPos_.x + p * (target.x - originPos_.x), originPos_.y + p * (target.y - originPos_.y)));
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) {
            // Only opacity is clamped; position and scale follow p even outside 0..1.
            const float o = std::fmin(std::fmax(p * p, 0.0f), 1.0f) * 255;
            rgba->setOpacity(static_cast<uint8_t>(o));
        }
        node->setScale(p);
    }
}

// ---- LoadingRow ----

RefPtr<LoadingRow> LoadingRow::rowFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    auto row = makeRef<LoadingRow>();
    row->initFrom(origin, rowLLC);
    return row;
}

void LoadingRow::initFrom(const CCPoint& origin, const CCPoint& rowLLC) {
    OverlayRow::initFrom(origin, rowLLC);
    RefPtr<LoadingIcon> icon = LoadingIcon::iconWithTicksBetweenRotate(8);
    if (!icon) return;  // logged by the icon; the row stays empty
    // Anchoring at the bottom centre stands the icon on the row's corner, centred on it.
    icon->setAnchorPoint(ccp(0.5, 0));
    loadingIcon_ = icon.get();
    addNode(icon.get(), CCPoint(0, 0));
}

void LoadingRow::setVisible(bool on) {
    if (loadingIcon_) loadingIcon_->setVisible(on);
}

// ---- ButtonRow ----

RefPtr<ButtonRow> ButtonRow::rowFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& buttonSprite,
                                     const std::string& label, float scale, CCMenuItem::Callback callback) {
    auto row = makeRef<ButtonRow>();
    row->initFrom(origin, rowLLC, buttonSprite, label, scale, std::move(callback));
    return row;
}

void ButtonRow::initFrom(const CCPoint& origin, const CCPoint& rowLLC, const std::string& buttonSprite,
                         const std::string& text, float scale, CCMenuItem::Callback callback) {
    OverlayRow::initFrom(origin, rowLLC);
    RefPtr<ZentMenuButon> button = ZentMenuButon::buttonWithDelegate(std::move(callback), buttonSprite, kBackground);
    button->setTargetScale(scale);
    button->setAnchorPoint(ccp(0, 0));
    // The button sits in its own menu so it receives touches; the menu, not the button, is the
    // row's node.
    RefPtr<CCMenu> menu = CCMenu::menuWithItems({button.get()});
    menu->alignItemsHorizontally();
    menu->setAnchorPoint(ccp(0, 0));
    button_ = button.get();
    menu_ = menu.get();
    addNode(menu.get(), CCPoint(0, 0));
    RefPtr<CCLabelBMFont> label = CCLabelBMFont::labelWithString(text, kFont);
    // Without the font the row keeps only the button.
    if (!label) {
        zlog::error("ButtonRow: font {} missing, row \"{}\" has no label", kFont, text);
        return;
    }
    label->setAnchorPoint(ccp(0, 0));
    label_ = label.get();
    // The label starts a little right of the button, whatever the button's picture and scale.
    const double buttonWidth = button->contentSizeInPixels().width * double(scale);
    // Example: a 64 px button at scale 1.5 is 96 px wide, and 96 + 10 = 106 > 80, so the label
    // starts at x 106; a smaller button gives 80. The 6 raises the label.
    addNode(label.get(), CCPoint(std::max(kLabelOffset, buttonWidth + kLabelGap), 6));
}

void ButtonRow::setVisible(bool on) {
    // Hiding takes effect (the high-score menu hides its service buttons until a list has loaded).
    if (menu_) menu_->setVisible(on);
    if (label_) label_->setVisible(on);
}

// ---- OverlaySpriteOrganizer ----

RefPtr<OverlaySpriteOrganizer> OverlaySpriteOrganizer::init() { return makeRef<OverlaySpriteOrganizer>(); }

void OverlaySpriteOrganizer::addOverlaySprite(OverlaySprite* row) {
    if (!row) return;
    // The organizer holds the row, and the row's nodes go into whatever spriteLayer_ is at this
    // moment.
    sprites_.emplace_back(row);
    row->onAdd(spriteLayer_);
}

void OverlaySpriteOrganizer::tick(float progress) {
    // Every row gets the same progress.
    for (auto& row : sprites_) row->tick(progress, true);
}

void OverlaySpriteOrganizer::fadeOut() {
    activate(false);
    fadeTimer_ = 0.3f;
    fadingIn_ = false;
}
