#include "effects/ParticlesLayer.h"

#include "effects/SlimeLayer.h"
#include "effects/SlimeParticleSystem.h"

namespace {
ParticlesLayer* gInstance = nullptr;
}

ParticlesLayer::~ParticlesLayer() {
    if (gInstance == this) gInstance = nullptr;
}

RefPtr<ParticlesLayer> ParticlesLayer::node() {
    auto l = makeRef<ParticlesLayer>();
    l->init();
    return l;
}

ParticlesLayer* ParticlesLayer::instance() { return gInstance; }

bool ParticlesLayer::init() {
    if (!CCLayer::init()) return false;
    gInstance = this;
    return true;
}

void ParticlesLayer::visit() {
    if (SlimeLayer* slime = SlimeLayer::instance()) slime->updateSlimePatternTexCoords();
    CCLayer::visit();
}

void ParticlesLayer::draw() {
    // Drawing changes no child list.
    for (size_t i = 0; i < children_.size(); ++i)
        if (auto* system = dynamic_cast<SlimeParticleSystem*>(children_[i].get())) system->draSecondPass(false);
}
