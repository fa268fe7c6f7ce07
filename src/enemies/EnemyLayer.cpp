/*
 * Builds the enemy layer; each draw gathers the current world's constructs of kinds 802, then 801,
 * and has each one that is an Enemy draw itself.
 */
#include "enemies/EnemyLayer.h"

#include "core/GameRunner.h"
#include "enemies/Enemy.h"

RefPtr<EnemyLayer> EnemyLayer::node() {
    auto layer = makeRef<EnemyLayer>();
    layer->init();
    return layer;
}

std::vector<RefPtr<PhysConstruct>> EnemyLayer::enemies() {
    std::vector<RefPtr<PhysConstruct>> out;
    GameRunner* world = GameRunner::instance();
    // Without a running world the list is empty, so draw does nothing.
    if (!world) return out;
    for (uint64_t type : {802u, 801u}) {
        const auto& list = world->constructsOfType(type);
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

void EnemyLayer::draw() {
    for (const auto& c : enemies())
        if (auto* e = dynamic_cast<Enemy*>(c.get())) e->draw();
}
