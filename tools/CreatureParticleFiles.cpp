#include "ParticleFiles.h"

namespace content {

bool writeCreatureParticles(const std::filesystem::path& dir) {
    (void)dir;
    return true;
}

}  // namespace content
