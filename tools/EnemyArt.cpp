#include "ParticleFiles.h"

namespace content {

bool writeEnemyArt(const std::filesystem::path& dir) {
    (void)dir;
    return true;
}

}  // namespace content
