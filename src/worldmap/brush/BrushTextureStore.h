#pragma once
// What a drawing that owns brush layers and strokes (the world map, the brush tutorial, the fade
// layers) answers them: the GL texture of each brush image by file name, the map's drawing sounds
// (none outside the map), and the switch to the pre-rendered tiles of a new unlock (the map only).
#include <GLES2/gl2.h>

#include <map>
#include <string>

class MapSoundSource;

class BrushTextureStore {
public:
    virtual ~BrushTextureStore() = default;
    virtual const std::map<std::string, GLuint>& brushTexturesByFile() const = 0;
    virtual MapSoundSource* mapSounds() const { return nullptr; }
    virtual void swapTiles() {}
};
