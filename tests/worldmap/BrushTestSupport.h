#pragma once
// Pieces shared by the brush tests: stroke records written as a level file writes them, an owner
// that answers the strokes and layers, and the map sounds that record what they are told.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "platform/PropertyList.h"
#include "worldmap/MapSoundSource.h"
#include "worldmap/brush/BrushTextureStore.h"

namespace brushtest {

// A custom-data dictionary of texts, with "brushLinePoints" from the points when there are any.
inline PlistValue settings(std::initializer_list<std::pair<const char*, std::string>> values,
                           const std::vector<cpVect>& points = {}) {
    PlistValue d = PlistValue::dict();
    for (const auto& [k, v] : values) d.set(k, PlistValue(v));
    if (!points.empty()) {
        PlistValue list = PlistValue::array();
        for (cpVect p : points) list.push(PlistValue(fmt::format("{{{}, {}}}", p.x, p.y)));
        d.set("brushLinePoints", std::move(list));
    }
    return d;
}

// A plain stroke of the file "round" on layer `layer` (a brush layer name).
inline PlistValue plainStroke(const std::vector<cpVect>& points, const std::string& layer = "BRUSH_FILL",
                              std::initializer_list<std::pair<const char*, std::string>> more = {}) {
    PlistValue d = settings({{"brushFile", "round"},
                             {"brushSpeed", "800"},
                             {"brushSpacing", "10"},
                             {"brushScale", "0.25"},
                             {"brushOpacity", "0.5"},
                             {"brushAngleJitter", "0.3"},
                             {"brushScattering", "8"},
                             {"brushSizeJitter", "0.2"},
                             {"brushSpacingJitter", "0.3"},
                             {"brushMirrorXJitter", "true"},
                             {"brushLayerNdx", layer}},
                            points);
    for (const auto& [k, v] : more) d.set(k, PlistValue(v));
    return d;
}

class RecordingSource : public ZetSoundSource {
public:
    void playOnceFromGroup(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

class RecordingMapSounds : public MapSoundSource {
public:
    void startDraw(int phase) override { starts.push_back(phase); }
    void stopDraw(int phase) override { stops.push_back(phase); }
    ZetSoundSource* soundSource() override { return &source; }
    std::vector<int> starts, stops;
    RecordingSource source;
};

class Owner : public BrushTextureStore {
public:
    const std::map<std::string, GLuint>& brushTexturesByFile() const override { return textures; }
    MapSoundSource* mapSounds() const override { return sounds; }
    void swapTiles() override { ++swaps; }
    std::map<std::string, GLuint> textures;
    MapSoundSource* sounds = nullptr;
    int swaps = 0;
};

}  // namespace brushtest
