#pragma once
// Small lights strung along the lines that join levels on the world map. Each line's lights are
// on, off, or flashing in waves that run along the line (a light brightens over 0.3 s and dims
// over 0.8 s; a wave starts every second and reaches the next light every 0.1 s). All lights of
// all lines are drawn in one call, optionally faded by the world map's brush texture.
#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CCGeometry.h"
#include "framework/CCVertexBuffer.h"
#include "platform/Ref.h"

class CCGLProgram;
class GameEntityData;
class LevelLineLightSection;
class LevelLineLightsRenderer;
class MapAnimationOrganizer;
class MapVisibilityState;

class LevelLineLight {
public:
    // Lit (alpha 1) in state 0, dark otherwise.
    LevelLineLight(CCPoint pos, int lightNdx, int state);
    // Writes the light's six vertices into the renderer's arrays.
    void initRenderDataWithParent(LevelLineLightsRenderer* parent);
    // Starts brightening from the present alpha (a light at full alpha stays as it is).
    void turnOn();
    void tick(float dt, LevelLineLightsRenderer* parent);
    void updateAlpha(LevelLineLightsRenderer* parent);
    void updateColors(LevelLineLightsRenderer* parent);

    int lightNdx() const { return lightNdx_; }
    CCPoint pos() const { return pos_; }
    float currentAlpha() const { return currentAlpha_; }
    float turnOnTimer() const { return turnOnTimer_; }
    float stayOnTimer() const { return stayOnTimer_; }
    float turnOffTimer() const { return turnOffTimer_; }

private:
    int lightNdx_;
    CCPoint pos_;
    float currentAlpha_;
    float turnOnTimer_ = 0, stayOnTimer_ = 0, turnOffTimer_ = 0;
};

class LightWave {
public:
    explicit LightWave(LevelLineLightSection* parent) : parent_(parent) {}
    // YES once the wave has passed the section's last light.
    bool tick(float dt);
    int currentLightNdx() const { return currentLightNdx_; }

private:
    LevelLineLightSection* parent_;  // the section owns the wave
    int currentLightNdx_ = 0;
    float nextLightTimer_ = 0;
};

class LevelLineLightSection {
public:
    // States of a section's lights.
    enum { kLightsOn = 0, kLightsOff = 1, kLightsFlashing = 3 };

    // One light per point of the record's custom "linePoints", numbered from startNdx.
    LevelLineLightSection(const GameEntityData& record, int startNdx, int state, LevelLineLightsRenderer* parent);
    void initRenderDataWithParent(LevelLineLightsRenderer* parent);
    // Only a flashing section changes.
    void tick(float dt, LevelLineLightsRenderer* parent);

    std::vector<LevelLineLight>& lights() { return lights_; }
    const std::vector<LevelLineLight>& lights() const { return lights_; }
    size_t waveCount() const { return waves_.size(); }
    int state() const { return state_; }
    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool v) { isAnimating_ = v; }
    // left, bottom, right, top
    const double* boundingBox() const { return boundingBox_; }

private:
    std::vector<LevelLineLight> lights_;
    std::vector<std::unique_ptr<LightWave>> waves_;
    int state_;
    bool isAnimating_ = true;
    float waveStartTimer_ = 0;
    double boundingBox_[4] = {0, 0, 0, 0};
};

class LevelLineLightsRenderer : public Ref {
public:
    LevelLineLightsRenderer();
    ~LevelLineLightsRenderer() override;

    // The lights of every level line the visibility state shows (and, for the line drawing pass
    // the flag selects, only the lines still to be drawn or only the others).
    static RefPtr<LevelLineLightsRenderer> initAllLevelLines(const std::vector<GameEntityData*>& levelLines,
                                                             const MapVisibilityState& visibility,
                                                             bool affectedByBrushes);
    // Nothing while the map's opening animation runs.
    void tick(float dt);
    // One draw call for all lights; with brushes the fade texture on unit 2, shifted by offset/1024.
    void drawWithOffset(CCPoint offset, GLuint fadeTexture);

    void setAnimationOrganizer(MapAnimationOrganizer* organizer);
    const std::vector<std::unique_ptr<LevelLineLightSection>>& sections() const { return sections_; }
    int nVerts() const { return nVerts_; }
    float spriteWidth() const { return spriteWidth_; }
    float spriteHeight() const { return spriteHeight_; }
    bool affectedByBrushes() const { return affectedByBrushes_; }
    GLuint texture() const { return texture_; }
    // Per vertex: x, y / r, g, b, a / u, v / fade u, v.
    std::vector<float>& verts() { return verts_; }
    std::vector<float>& colors() { return colors_; }
    std::vector<float>& texCoords() { return texCoords_; }
    std::vector<float>& fadeTexCoords() { return fadeTexCoords_; }
    const double* boundingBox() const { return boundingBox_; }

private:
    std::vector<std::unique_ptr<LevelLineLightSection>> sections_;
    RefPtr<CCGLProgram> shader_;
    GLuint texture_ = 0;
    float spriteWidth_ = 0, spriteHeight_ = 0;
    bool affectedByBrushes_ = false;
    int nVerts_ = 0;
    std::vector<float> verts_, colors_, texCoords_, fadeTexCoords_;
    GLint offsetLoc_ = -1;
    double boundingBox_[4] = {0, 0, 0, 0};
    WeakRef<MapAnimationOrganizer> animationOrganizer_;  // not kept
    std::vector<float> interleaved_;
    CCVertexBuffer vbo_;
};
