#pragma once
// A particle system read from a particle dictionary of the bundle (through the texture store's file
// cache) that can be drawn with a stencil test. This holds the least the areas need; the particle
// effects' own work builds on it.
#include <string>

#include "framework/CCParticleSystem.h"
#include "level/TextureStore.h"

class BetterParticleSystem : public CCParticleSystem {
public:
    // A system from the named dictionary; an empty system (no particles, nothing drawn) when the file
    // cannot be read.
    static RefPtr<BetterParticleSystem> particleWithBufferedFile(const std::string& file) {
        auto system = makeRef<BetterParticleSystem>();
        system->bufferedFile_ = file;
        const PlistValue& dict = TextureStore::fileAsDict(file);
        if (!dict.isDict() || !system->initWithDictionary(dict)) system->makeEmpty();
        return system;
    }

    // The stencil test the system is drawn with (0 none).
    int stencilMode() const { return stencilMode_; }
    void setStencilMode(int mode) { stencilMode_ = mode; }
    // The file the system was made from.
    const std::string& bufferedFile() const { return bufferedFile_; }

private:
    std::string bufferedFile_;
    int stencilMode_ = 0;
};
