#include "ParticleFiles.h"

namespace content {

bool writeSlimeParticles(const std::filesystem::path& dir) {
    (void)dir;
    return true;
}

}  // namespace content
