/*
 * Makes one bulge sprite: the named sheet frame if cached, else the bundle image when GL is
 * enabled, else a plain initialised sprite without texture.
 */
#include "creature/TentacleClomb.h"

#include "framework/CCDirector.h"
#include "framework/CCSpriteFrameCache.h"
#include "platform/Files.h"

RefPtr<TentacleClomb> TentacleClomb::clombWithFile(const std::string& file) {
    RefPtr<TentacleClomb> c = makeRef<TentacleClomb>();
    if (CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file) && c->initWithSpriteFrameName(file))
        return c;
    CCDirector* director = CCDirector::sharedDirector();
    if (director && director->isGLEnabled() && Files::bundlePath(file) && c->initWithFile(file)) return c;
    // A fresh object rather than the one whose sprite init just failed.
    c = makeRef<TentacleClomb>();
    c->init();
    return c;
}
