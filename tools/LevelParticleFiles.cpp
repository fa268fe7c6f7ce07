#include "ParticleFiles.h"

namespace content {

bool writeLevelParticles(const std::filesystem::path& dir) {
    (void)dir;
    return true;
}

}  // namespace content
