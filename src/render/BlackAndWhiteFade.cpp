/*
 * Greys out the level behind the world when the feast starts. A timer set by the event drives a
 * shared multiplier from 1 to 0. Each tick recolours the back layers, the back physics shapes and
 * the slime from that multiplier, and colorMultiplier() lets other code read it.
 */
#include "render/BlackAndWhiteFade.h"

#include <algorithm>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "effects/SlimeLayer.h"
#include "level/ZentLevelLoader.h"
#include "physics/Chain2.h"
#include "physics/PhysConstructBase.h"
#include "render/ParallaxBatchNode.h"
#include "render/VBORenderData.h"

namespace {

bool keepsColour(const std::string& name) {
    for (const char* prefix : {"smoke", "x_smoke", "sumu", "x_sumu"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

void BlackAndWhiteFade::onBirthInWorld(GameRunner*) {
    // The multiplier is static and shared, so a new world resets it, along with the slime colour
    // left by an earlier fade.
    multiplier() = 1.0f;
    SlimeLayer::setSlimeColor(SlimeLayer::defaultSlimeColor());
    EventSystem::listen(this, "EATING_STARTED");
}

void BlackAndWhiteFade::notifyEvent(const std::string&, Ref*, const EventPayload&) {
    // Only a timer still at 0 starts the fade; a repeated event during the fade leaves it running.
    if (fadeTimer_ == 0) fadeTimer_ = 0.5f;
}

void BlackAndWhiteFade::tick(float dt) {
    if (fadeTimer_ <= 0) return;
    fadeTimer_ -= dt;
    // A timer of 0.5 gives 1 and 0.25 gives 0.5. The tick that passes 0 applies 0, and later ticks
    // return early, so the grey stays.
    const float m = std::max(2 * fadeTimer_, 0.0f);
    multiplier() = m;

    for (ParallaxBatchNodeProtocol* layer : ParallaxBatchNode::patchNodesOfLevel()) {
        if (!layer || layer->worldZ() >= 0 || keepsColour(layer->name())) continue;
        if (auto* sheet = dynamic_cast<ParallaxBatchNode*>(layer); sheet && sheet->isSlimeLayer()) continue;
        if (auto* wide = dynamic_cast<ParallaxBatchNodeMultiTC*>(layer); wide && wide->isSlimeLayer()) continue;
        CCNode* node = layer->layerNode();
        if (!node) continue;
        const uint32_t c = ZentLevelLoader::colorForZColor(layer->worldZ(), m);
        // The packed colour holds red in the low byte, then green, then blue.
        const ccColor3B colour{uint8_t(c & 0xff), uint8_t((c >> 8) & 0xff), uint8_t((c >> 16) & 0xff)};
        for (auto& child : node->children())
            if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(child.get())) rgba->setColor(colour);
    }

    if (GameRunner* world = GameRunner::instance()) {
        for (auto& construct : world->constructsOfType(25)) {
            auto* c = dynamic_cast<PhysConstructBase*>(construct.get());
            if (!c || c->zIndex() >= 0) continue;
            const uint32_t v = ZentLevelLoader::colorForZColor(c->zIndex(), m);
            const ccColor4F colour{(v & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, 1};
            if (auto* chain = dynamic_cast<Chain2*>(c))
                chain->setColor(colour);
            else if (VBORenderDataVertIndicesUColor* rd = c->trianglesRD())
                rd->setColor(colour);
        }
    }

    const ccColor4F d = SlimeLayer::defaultSlimeColor();
    // Moves each channel towards 0.3 by 1 - m: a channel of 0.9 at m = 0.5 becomes 0.6, and at m =
    // 0 every channel is 0.3.
    auto grey = [m](float c) { return c + (1 - m) * (0.3f - c); };
    SlimeLayer::setSlimeColor({grey(d.r), grey(d.g), grey(d.b), 1});
}
