#include "effects/ParticlesLayer.h"

#include "effects/SlimeLayer.h"
#include "effects/SlimeParticleSystem.h"
#include "render/ProgramWithDestinationRead.h"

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
    // Each slime system's fill marks the stencil where it draws and draws only where nothing is
    // marked yet, so no fill reads a pixel another wrote: one copy of the screen under all of them
    // serves every fill. Drawing changes no child list.
    PixelRect area;
    for (size_t i = 0; i < children_.size(); ++i)
        if (auto* system = dynamic_cast<SlimeParticleSystem*>(children_[i].get())) area = area.united(system->passBounds(false));
    if (area.empty()) {
        // Nothing to draw; each system still ends its pass as it would.
        for (size_t i = 0; i < children_.size(); ++i)
            if (auto* system = dynamic_cast<SlimeParticleSystem*>(children_[i].get())) system->draSecondPass(false);
        return;
    }
    DestinationReadRegion region(area, true);
    for (size_t i = 0; i < children_.size(); ++i)
        if (auto* system = dynamic_cast<SlimeParticleSystem*>(children_[i].get())) system->draSecondPass(false, false);
}
