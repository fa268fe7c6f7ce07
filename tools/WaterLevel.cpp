#include "LevelWriter.h"

namespace content {

LevelDef waterLevel() { return {"level06", {}, ""}; }

}  // namespace content
