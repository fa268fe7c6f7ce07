#include "LevelWriter.h"

namespace content {

LevelDef enemyLevel() { return {"level08", {}, ""}; }

}  // namespace content
