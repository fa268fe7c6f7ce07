/*
 * Makes a scene node sized to the director's window, centred anchor, with the anchor ignored for
 * positioning.
 */
#include "framework/CCScene.h"

#include "framework/CCDirector.h"

RefPtr<CCScene> CCScene::node() {
    auto s = makeRef<CCScene>();
    s->init();
    return s;
}

bool CCScene::init() {
    ignoreAnchorPointForPosition_ = true;
    setAnchorPoint(ccp(0.5, 0.5));
    setContentSize(CCDirector::sharedDirector()->winSize());
    return true;
}
