#include "LevelWriter.h"

namespace content {

LevelDef slimeLevel() { return {"level09", {}, ""}; }

}  // namespace content
