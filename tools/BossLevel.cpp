#include "LevelWriter.h"

namespace content {

LevelDef bossLevel() { return {"final_boss_test_4", {}, ""}; }

}  // namespace content
