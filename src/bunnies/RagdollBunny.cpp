/*
 * Builds a bunny ragdoll: a box root, then stiff limbs from a fixed table, then one deformed-limb
 * renderer per chain of limbs. Limbs are looked up by name, so each table entry's parent must be
 * created before it. Each renderer spans the named limbs in order but is attached only to the
 * first of them. Pictures come from the bunny's own sheet when its frames are loaded, and
 * otherwise from frames of other sheets.
 */
#include "bunnies/RagdollBunny.h"

#include "app/CrossPlatformPaths.h"
#include "audio/ZetSoundSource.h"
#include "core/GameRunner.h"
#include "bunnies/BoxLimb.h"
#include "bunnies/DeformedLimbRenderer.h"
#include "bunnies/StiffLimb.h"
#include "framework/CCSprite.h"
#include "framework/CCSpriteFrameCache.h"
#include "platform/Log.h"
#include "render/AnimatedSprite.h"

namespace {

// One limb of the table: its parent is named by string, and relPos is replaced when atParentEnd
// finds a stiff parent.
struct LimbSpec {
    const char* name;
    const char* parent;
    float mass, length, width;
    cpVect relPos;  // at the parent's far end when `atParentEnd`
    bool atParentEnd;
    cpVect restDir;
    float stiffness;
};

// Joints to the root use the first spring, and links further down a chain use the second.
constexpr float kRootSpring = 100000, kChainSpring = 6000;

// Order matters: a parent must appear earlier, as leftThigh does before leftLeg.
const LimbSpec kLimbs[] = {
    {"leftThigh", "root", 2, 15, 5, {-13.5, -9}, false, {0, -1}, kRootSpring},
    {"leftLeg", "leftThigh", 2, 15, 5, {0, 0}, true, {0, -1}, kChainSpring},
    {"rightThigh", "root", 2, 15, 5, {13.5, -9}, false, {0, -1}, kRootSpring},
    {"rightLeg", "rightThigh", 2, 15, 5, {0, 0}, true, {0, -1}, kChainSpring},
    {"leftHand", "root", 2, 10, 5, {-15, 0}, false, {-1, -0.1}, kRootSpring},
    {"rightHand", "root", 2, 10, 5, {15, 0}, false, {1, -0.1}, kRootSpring},
    {"leftEar1", "root", 2, 10, 5, {-11.5, 11}, false, {0, 1}, kRootSpring},
    {"leftEar2", "leftEar1", 2, 10, 5, {0, 0}, true, {0, 1}, kChainSpring},
    {"leftEar3", "leftEar2", 2, 10, 5, {0, 0}, true, {0, 1}, kChainSpring},
    {"rightEar1", "root", 2, 10, 5, {11.5, 11}, false, {0, 1}, kRootSpring},
    {"rightEar2", "rightEar1", 2, 10, 5, {0, 0}, true, {0, 1}, kChainSpring},
    {"rightEar3", "rightEar2", 2, 10, 5, {0, 0}, true, {0, 1}, kChainSpring},
};

// The bundle has no sheet of the bunny's own limb pictures; until it does, the strips are cut from
// frames that it has: the white bunny for the body and the small tentacle for the thin limbs.
struct StandInPicture {
    const char* sheet;
    const char* prefix;
    int frameOffset;
    int digits;
};
const StandInPicture kStandInBody = {"whitebunny_mini.png", "r_SPINE_vurod2-perusheilu_", 0, 3};
const StandInPicture kStandInLimb = {"game_objects.png", "pikkulonkero_v2", 1, 4};

// Both the sheet's file and the chain's first frame must resolve; for the prefix "irto_kasi" that
// frame is "irto_kasi0001.png".
bool ownSheetLoaded(const char* prefix) {
    if (!CrossPlatformPaths::spritesheetPngFileForSheet("FIX_vurod")) return false;
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(std::string(prefix) + "0001.png") != nullptr;
}

RefPtr<AnimatedSprite> pictureFor(const char* prefix, bool body) {
    if (ownSheetLoaded(prefix))
        return AnimatedSprite::animatedSpriteWithTimePerFrame(RagdollBunny::kSheet, prefix,
                                                              RagdollBunny::kTimePerFrameMs, 1);
    // Logged once per program run, not once per bunny.
    static bool told = false;
    if (!told) {
        told = true;
        zlog::info("ragdoll bunny: no \"{}\" frames in the bundle; its limbs are drawn with stand-in frames",
                   RagdollBunny::kSheet);
    }
    // The root chain gets the body frames, and every other chain gets the limb frames.
    const StandInPicture& p = body ? kStandInBody : kStandInLimb;
    return AnimatedSprite::animatedSprite(p.sheet, p.prefix, 0, p.frameOffset, p.digits);
}

}  // namespace

RefPtr<RagdollBunny> RagdollBunny::initAt(cpVect at) {
    GameRunner* world = GameRunner::instance();
    // Without a running world, the limbs are built with a null space.
    return initAt(at, world ? world->physicsSpace() : nullptr);
}

RefPtr<RagdollBunny> RagdollBunny::initAt(cpVect at, PhysicsSpace* space) {
    auto bunny = makeRef<RagdollBunny>();
    RefPtr<BoxLimb> root = BoxLimb::initWithName("root", at, 10, 30, 30, space);
    bunny->initWithRoot(root.get());
    for (const LimbSpec& s : kLimbs) {
        RagdollLimb* parent = bunny->findLimbForName(s.parent);
        cpVect relPos = s.relPos;
        // Entries on the root keep their table offset; each chained entry attaches at its stiff
        // parent's far end.
        if (s.atParentEnd)
            if (auto* stiff = dynamic_cast<StiffLimb*>(parent)) relPos = stiff->relEndPos();
        StiffLimb::initWithName(s.name, s.mass, s.length, s.width, parent, relPos, s.restDir, s.stiffness, space);
    }
    // The names below must match the table; the root chain is 30 wide and each other chain is 5.
    bunny->addRenderer(30, "paa_keho2", false, {"root"});
    bunny->addRenderer(5, "jalka_korva", true, {"leftThigh", "leftLeg"});
    bunny->addRenderer(5, "jalka_korva", true, {"rightThigh", "rightLeg"});
    bunny->addRenderer(5, "irto_kasi", true, {"leftHand"});
    bunny->addRenderer(5, "irto_kasi", true, {"rightHand"});
    bunny->addRenderer(5, "jalka_korva", true, {"leftEar1", "leftEar2", "leftEar3"});
    bunny->addRenderer(5, "jalka_korva", true, {"rightEar1", "rightEar2", "rightEar3"});
    return bunny;
}

void RagdollBunny::addRenderer(float width, const char* prefix, bool flipped,
                               const std::vector<const char*>& limbNames) {
    RefPtr<AnimatedSprite> picture = pictureFor(prefix, limbNames.front() == std::string("root"));
    CCSprite* texture = picture ? picture->sprite() : nullptr;
    if (texture && flipped) texture->setFlipX(true);
    RefPtr<DeformedLimbRenderer> renderer = DeformedLimbRenderer::rendererWithWidth(width, texture);
    // Without a renderer, nothing is attached to the chain's limbs.
    if (!renderer) return;
    for (const char* name : limbNames) {
        auto* limb = dynamic_cast<RagdollLimbBase*>(findLimbForName(name));
        // A missing name is logged and skipped, and the rest of the chain is still drawn.
        if (!limb) {
            zlog::error("ragdoll bunny: no limb \"{}\" to draw", name);
            continue;
        }
        renderer->addLimbPart(limb);
    }
    renderer->generateRenderData();
    // Only the chain's first limb carries the renderer; renderers_ keeps the reference.
    if (RagdollLimb* first = findLimbForName(limbNames.front())) first->setRenderer(renderer.get());
    renderers_.push_back(renderer);
}

void RagdollBunny::die() {
    if (ZetSoundSource* s = soundSource()) s->stopAll();
}

cpVect RagdollBunny::pos() const {
    RagdollLimb* root = rootLimb();
    cpBody* body = root ? root->body() : nullptr;
    // The root body's position, or the origin when there is no root or no body.
    return body ? cpBodyGetPosition(body) : cpvzero;
}
