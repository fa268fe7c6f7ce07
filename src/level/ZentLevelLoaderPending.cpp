// Stages whose classes are being built in parallel: each is filled in once its classes exist.
// Until then the records of these stages make nothing (logged once per level).
#include "level/ConstructData.h"
#include "level/LevelDataReader.h"
#include "level/LevelValues.h"
#include "level/SpriteData.h"
#include "level/ZentLevelLoader.h"
#include "physics/MetalArea.h"
#include "platform/Log.h"
#include "render/ParallaxBatchNode.h"

namespace {
void notYet(const std::string& level, const char* what, size_t n) {
    if (n) zlog::warn("level \"{}\": {} {} record(s) not built yet", level, n, what);
}
}  // namespace

void ZentLevelLoader::addPathFor(PhysConstructBase* c, const GameEntityData& data) {
    if (!c || data.notZentlatorDynamic()) return;
    if (const PlistValue* v = data.custom("dontRotateWithParent"); v && LevelValues::looseFlag(v)) c->setRotateWithParent(false);
    if (std::optional<std::string> v = LevelValues::nonEmptyText(data.custom("negateParentRotation")))
        c->setNegateParentRotation(LevelValues::looseFlagFromText(*v));
}

RefPtr<PhysConstructBase> ZentLevelLoader::makeHingedMetalArea(ConstructData& r) {
    cpBody* body = r.createBody();
    auto area = makeRef<MetalArea>(body, r.createShapesWithBody(body), nullptr);
    onInit(area.get(), r);
    addSurfaceOutlinesFor(area.get(), r, ccColor4F{0.3f, 0.3f, 0.3f, 1});
    return area;
}

ZentLevelLoader::Constructs ZentLevelLoader::initChains2() {
    notYet(levelName_, "chain", dataReader_->constructsForTag(80).size());
    return {};
}
void ZentLevelLoader::initChainExtraSounds(const ConstructDict&) {}
ZentLevelLoader::Constructs ZentLevelLoader::initWaterAreas() {
    notYet(levelName_, "water", dataReader_->constructsForTag(67).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initSlipperyAreas() {
    notYet(levelName_, "slippery area", dataReader_->constructsForTag(48).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initWindAreas() {
    notYet(levelName_, "wind area", dataReader_->constructsForTag(73).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initTriggerAreas() {
    notYet(levelName_, "trigger area", dataReader_->constructsForTag(51).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initDoubleTriggers() {
    notYet(levelName_, "double trigger", dataReader_->constructsForTag(52).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initRailFollowers() {
    notYet(levelName_, "rail follower", dataReader_->spritesForTag(102).size());
    return {};
}
ZentLevelLoader::Tickables ZentLevelLoader::initPathFollowerSpawners() { return {}; }
ZentLevelLoader::Tickables ZentLevelLoader::initChainFollowerSpawners() { return {}; }
ZentLevelLoader::Constructs ZentLevelLoader::initSpineAnimations() {
    notYet(levelName_, "skeletal animation", dataReader_->spritesForTag(88).size());
    return {};
}
ZentLevelLoader::Constructs ZentLevelLoader::initCameras() { return {}; }
TickableHandle ZentLevelLoader::positionalSoundSystem() { return {}; }
RefPtr<ParallaxBatchNode> ZentLevelLoader::makeBatchNode(ParallaxBatchNodeSettings* s) { return ParallaxBatchNode::initWithSettings(s); }
bool ZentLevelLoader::isMultiTCNode(ParallaxBatchNode*) { return false; }
void ZentLevelLoader::initCameraBoundaries() {}
