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



ZentLevelLoader::Constructs ZentLevelLoader::initCameras() { return {}; }
