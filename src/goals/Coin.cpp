#include "goals/Coin.h"

#include "core/GameRunner.h"
#include "framework/CCSprite.h"

RefPtr<Coin> Coin::initAt(cpVect at) {
    auto coin = makeRef<Coin>();
    coin->FlyingEnemyBase::initAt(at, kShapeCollisionType, 905, kRadius);
    // Kept by the construct and standing where the coin was made; not the node the tick places.
    RefPtr<CCSprite> picture = CCSprite::spriteWithFile("kolikko.png");
    if (!picture) picture = CCSprite::node();  // the missing image is logged; the coin still works
    picture->setPosition(CCPoint(at.x, at.y));
    picture->setScale(0.5f);
    coin->addSprite(picture.get());
    return coin;
}

void Coin::onBirthInWorld(GameRunner* world) {
    FlyingEnemyBase::onBirthInWorld(world);
    CCNode* layer = world ? world->enemiesLayer() : nullptr;
    for (const auto& node : sprites())
        if (layer && !node->parent()) layer->addChild(node.get());
}
