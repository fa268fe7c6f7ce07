#include "LevelWriter.h"

namespace content {

LevelDef chainLevel() { return {"level07", {}, ""}; }

}  // namespace content
