/*
 * Keeps one bird counter per level in a function-local static. initLevel replaces it,
 * teardownLevel releases it, and instance hands out a raw pointer to it. A new counter starts at 0
 * with its icon and label fully transparent. Each onStarReached makes both opaque and writes the
 * new count.
 */
#include "goals/HUDNCollectedBirds.h"

#include <string>

#include "app/Defaults.h"

namespace {

// The level's counter; kept from initLevel to teardownLevel.
RefPtr<HUDNCollectedBirds>& current() {
    static RefPtr<HUDNCollectedBirds> counter;
    return counter;
}

std::string countText(int32_t n) { return std::to_string(n); }

}  // namespace

// Assigning here drops the previous level's counter, if any.
void HUDNCollectedBirds::initLevel() { current() = node(); }

void HUDNCollectedBirds::teardownLevel() { current().reset(); }

HUDNCollectedBirds* HUDNCollectedBirds::instance() { return current().get(); }

RefPtr<HUDNCollectedBirds> HUDNCollectedBirds::node() {
    auto counter = makeRef<HUDNCollectedBirds>();
    counter->init();
    return counter;
}

bool HUDNCollectedBirds::init() {
    CCNode::init();
    nBirdsCollected_ = 0;
    text_ = CCLabelBMFont::labelWithString(countText(0), "existence_font.fnt");
    birdIcon_ = CCSprite::spriteWithFile("pikkutahti1.png");
    // With the empty fallback sprite, the calls below need no null check.
    if (!birdIcon_) birdIcon_ = CCSprite::node();  // the missing image is logged; the counter still counts
    birdIcon_->setAnchorPoint(ccp(0, 0.5));
    birdIcon_->setPosition(Defaults::screenPositionFromIPhoneCoords(ccp(450, 280)));
    birdIcon_->setOpacity(0);
    addChild(birdIcon_.get());
    if (CCLabelBMFont* label = text_.get()) {
        label->setScale(0.5);
        label->setAnchorPoint(ccp(1, 0.5));
        const CCPoint icon = birdIcon_->positionInPixels();
        // Right-anchored 10 px left of and 4 px below the icon, so a longer count grows leftwards.
        label->setPositionInPixels(CCPoint(icon.x - 10, icon.y - 4));
        label->setOpacity(0);
        addChild(label);
    }
    return true;
}

void HUDNCollectedBirds::onStarReached(PhysConstruct*) {
    if (CCSprite* icon = birdIcon_.get()) icon->setOpacity(255);
    ++nBirdsCollected_;
    if (CCLabelBMFont* label = text_.get()) {
        label->setOpacity(255);
        // For example, the third bird shows "3".
        label->setString(countText(nBirdsCollected_));
    }
}
