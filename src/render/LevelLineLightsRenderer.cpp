/*
 * Builds, animates and draws the lights placed at each point of the level lines. At creation the
 * renderer reads the lines and gives each light six vertices at a fixed slot in shared position,
 * colour, texture and fade-coordinate arrays. Afterwards each light rewrites only its own colour
 * slot as its alpha changes. On each tick the renderer passes time to every section, and a
 * flashing section advances its lights' timers and its waves, which turn lights on one after
 * another. Each draw interleaves the four arrays and sends them as one buffer.
 */
#include "render/LevelLineLightsRenderer.h"

#include <algorithm>
#include <cfloat>

#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCTextureAtlas.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "level/GameEntityData.h"
#include "level/LevelDataReader.h"
#include "level/TextureStore.h"
#include "platform/Log.h"
#include "worldmap/MapAnimationOrganizer.h"
#include "worldmap/MapVisibilityState.h"

namespace {
constexpr float kTurnOnTime = 0.3f;
constexpr float kTurnOffTime = 0.8f;
constexpr float kWaveStep = 0.1f;
constexpr float kWavePeriod = 1.0f;
// Each interleaved vertex holds 2 position, 4 colour, 2 texture and 2 fade-texture floats.
constexpr int kFloatsPerVertex = 10;

// Widens a left, bottom, right, top box to take in another box. With first set it replaces the box
// instead, so the initial zeros never enter the result.
void mergeBox(double* box, double l, double b, double r, double t, bool first) {
    if (first) {
        box[0] = l, box[1] = b, box[2] = r, box[3] = t;
        return;
    }
    box[0] = std::min(box[0], l), box[1] = std::min(box[1], b);
    box[2] = std::max(box[2], r), box[3] = std::max(box[3], t);
}
}  // namespace

// ---- LevelLineLight ----

LevelLineLight::LevelLineLight(CCPoint pos, int lightNdx, int state)
    : lightNdx_(lightNdx), pos_(pos), currentAlpha_(state == LevelLineLightSection::kLightsOn ? 1.0f : 0.0f) {}

void LevelLineLight::initRenderDataWithParent(LevelLineLightsRenderer* parent) {
    const float W = parent->spriteWidth(), H = parent->spriteHeight();
    const float l = float(pos_.x) - W / 2, b = float(pos_.y) - H / 2;
    // These are the two triangles of a quad the size of the sprite, centred on the light's point.
    const float pos[12] = {l, b, l + W, b, l, b + H, l + W, b, l + W, b + H, l, b + H};
    // The texture lies transposed on the quad.
    const float tex[12] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0};
    // Each light owns six vertices: 12 floats from lightNdx*12 in the two-float arrays and 24
    // floats from lightNdx*24 in the colour array. For example, light 3 writes position floats 36
    // to 47.
    const size_t at = size_t(lightNdx_) * 12;
    for (int i = 0; i < 12; ++i) {
        parent->verts()[at + i] = pos[i];
        parent->texCoords()[at + i] = tex[i];
        // Fade coordinates are world positions divided by 1024, the same scale that drawWithOffset
        // applies to its offset.
        parent->fadeTexCoords()[at + i] = pos[i] / 1024.0f;
    }
    updateColors(parent);
}

void LevelLineLight::turnOn() {
    stayOnTimer_ = 0;
    turnOffTimer_ = 0;
    // The brightening time is the missing share of alpha times 0.3 s, so from alpha 0.5 it takes
    // 0.15 s. From alpha 1 it is 0, and with every timer at 0 the next tick leaves the light
    // alone.
    turnOnTimer_ = (1 - currentAlpha_) * kTurnOnTime;
}

void LevelLineLight::tick(float dt, LevelLineLightsRenderer* parent) {
    // The timers are checked in this order and only the first positive one runs. When none is
    // positive the light is at rest and its colours are not rewritten.
    if (stayOnTimer_ > 0) {
        turnOnTimer_ = 0;
        stayOnTimer_ -= dt;
        // When the stay-on time runs out, the time it overshot is taken off the fade-out.
        if (stayOnTimer_ < 0) turnOffTimer_ = kTurnOffTime + stayOnTimer_;
    } else if (turnOnTimer_ > 0) {
        turnOnTimer_ -= dt;
        stayOnTimer_ = 0;
        turnOffTimer_ = 0;
        // For example, turnOnTimer 0.05 with dt 0.1 leaves -0.05. turnOffTimer then becomes 0.75,
        // and alpha drops at once to 0.75 / 0.8 ≈ 0.94.
        if (turnOnTimer_ < 0) {
            // The overshoot counts into the fade-out: there is no time at full light.
            stayOnTimer_ = turnOnTimer_;
            turnOffTimer_ = kTurnOffTime + turnOnTimer_;
        }
    } else if (turnOffTimer_ > 0) {
        stayOnTimer_ = 0;
        turnOnTimer_ = 0;
        turnOffTimer_ -= dt;
    } else {
        return;
    }
    updateAlpha(parent);
}

void LevelLineLight::updateAlpha(LevelLineLightsRenderer* parent) {
    // Alpha follows whichever timer is positive. turnOnTimer 0.15 gives 1 - 0.15/0.3 = 0.5, and
    // turnOffTimer 0.4 gives 0.4/0.8 = 0.5. The clamps keep alpha at or above 0.
    if (stayOnTimer_ > 0)
        currentAlpha_ = 1;
    else if (turnOnTimer_ > 0)
        currentAlpha_ = std::max(1 - turnOnTimer_ / kTurnOnTime, 0.0f);
    else if (turnOffTimer_ > 0)
        currentAlpha_ = std::max(turnOffTimer_ / kTurnOffTime, 0.0f);
    else
        currentAlpha_ = 0;
    updateColors(parent);
}

void LevelLineLight::updateColors(LevelLineLightsRenderer* parent) {
    // Without a renderer there are no arrays to write, so the new alpha stays in the light only.
    if (!parent) return;
    float* c = parent->colors().data() + size_t(lightNdx_) * 24;
    for (int v = 0; v < 6; ++v) {
        // The brightness goes into the rgb of all six vertices while alpha stays at 1, so a dark
        // light has black vertex colour.
        c[v * 4] = c[v * 4 + 1] = c[v * 4 + 2] = currentAlpha_;
        c[v * 4 + 3] = 1;
    }
}

// ---- LightWave ----

bool LightWave::tick(float dt) {
    // The timer starts at 0, so the first tick already moves the wave from light 0, which the
    // section lit when the wave began, to light 1. A long dt can light several lights in one tick.
    nextLightTimer_ -= dt;
    auto& lights = parent_->lights();
    while (nextLightTimer_ < 0) {
        nextLightTimer_ += kWaveStep;
        ++currentLightNdx_;
        // Returns true once the index passes the last light; the section then erases the wave.
        if (size_t(currentLightNdx_) >= lights.size()) return true;
        lights[size_t(currentLightNdx_)].turnOn();
    }
    return false;
}

// ---- LevelLineLightSection ----

LevelLineLightSection::LevelLineLightSection(const GameEntityData& record, int startNdx, int state,
                                             LevelLineLightsRenderer*)
    : state_(state) {
    const PlistValue* points = record.custom("linePoints");
    if (!points || !points->isArray()) {
        zlog::warn("level line {}: \"linePoints\" is missing or not a list; it has no lights", record.ID());
        return;
    }
    // Numbering continues from startNdx, so each light's slot in the renderer's arrays follows the
    // slots of the sections before it.
    int ndx = startNdx;
    for (const PlistValue& p : points->items()) {
        const cpVect v = LevelDataReader::vectForString(&p);
        lights_.emplace_back(CCPoint(v.x, v.y), ndx++, state);
        // The first point sets the box and later points widen it.
        mergeBox(boundingBox_, v.x, v.y, v.x, v.y, lights_.size() == 1);
    }
}

void LevelLineLightSection::initRenderDataWithParent(LevelLineLightsRenderer* parent) {
    for (auto& l : lights_) l.initRenderDataWithParent(parent);
}

void LevelLineLightSection::tick(float dt, LevelLineLightsRenderer* parent) {
    // Lit and dark sections keep the alpha their lights were built with.
    if (state_ != kLightsFlashing) return;
    for (auto& l : lights_) l.tick(dt, parent);
    if (isAnimating_) {
        // erase returns the next iterator, so a finished wave is removed without skipping the wave
        // after it.
        for (auto it = waves_.begin(); it != waves_.end();)
            it = (*it)->tick(dt) ? waves_.erase(it) : it + 1;
        waveStartTimer_ -= dt;
        // waveStartTimer_ starts at 0, so a wave starts on the first tick and then every
        // kWavePeriod seconds. The first light is lit here because the wave itself moves on from
        // it at once.
        if (waveStartTimer_ < 0) {
            waveStartTimer_ = kWavePeriod;
            waves_.push_back(std::make_unique<LightWave>(this));
            if (!lights_.empty()) lights_.front().turnOn();
        }
    }
}

// ---- LevelLineLightsRenderer ----

LevelLineLightsRenderer::LevelLineLightsRenderer() = default;

LevelLineLightsRenderer::~LevelLineLightsRenderer() = default;

RefPtr<LevelLineLightsRenderer> LevelLineLightsRenderer::initAllLevelLines(
    const std::vector<GameEntityData*>& levelLines, const MapVisibilityState& visibility, bool affectedByBrushes) {
    auto r = makeRef<LevelLineLightsRenderer>();
    r->affectedByBrushes_ = affectedByBrushes;
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // Lights affected by brushes use a shader that reads a second, fading texture; the others use
    // the plain position-texture-colour shader.
    r->shader_ = shaders->programForKey(affectedByBrushes ? "FadingLight" : kCCShader_PositionTextureColor);
    if (!r->shader_) zlog::error("level line lights: shader program missing; nothing is drawn");
    if (affectedByBrushes && r->shader_) r->offsetLoc_ = r->shader_->uniformLocationForName("u_offset");

    const std::string file = "level_line_light.png";
    // A texture from the store takes precedence. The texture cache's copy gives the pixel size,
    // and its name is used only when the store gave none. If the cache has no image, the size
    // stays 0 and every quad is empty.
    if (TextureStore* store = TextureStore::instance()) r->texture_ = store->loadFileToTexture(file, false, true);
    if (CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file)) {
        if (!r->texture_) r->texture_ = tex->name();
        r->spriteWidth_ = float(tex->pixelsWide());
        r->spriteHeight_ = float(tex->pixelsHigh());
    }

    int lightCount = 0;
    for (GameEntityData* line : levelLines) {
        if (!line) continue;
        const std::string& id = line->ID();
        if (visibility.lightSectionHidden(id)) continue;
        // A line is taken only when its lineToBeDraw value equals this renderer's flag.
        if (visibility.lineToBeDraw(id) != affectedByBrushes) continue;
        int state = LevelLineLightSection::kLightsOff;
        // Flashing wins over on, and on wins over off.
        if (visibility.lightsFlashing(id))
            state = LevelLineLightSection::kLightsFlashing;
        else if (visibility.lightsOn(id))
            state = LevelLineLightSection::kLightsOn;
        else if (!visibility.lightsOff(id))
            zlog::debug("level line {}: light value is neither on, off nor flashing; its lights stay off", id);
        auto section = std::make_unique<LevelLineLightSection>(*line, lightCount, state, r.get());
        if (!section->lights().empty()) {
            const double* b = section->boundingBox();
            // lightCount stays 0 until a section with lights comes, so the first non-empty section
            // sets the box and later ones widen it.
            mergeBox(r->boundingBox_, b[0], b[1], b[2], b[3], lightCount == 0);
        }
        // The running total is also the starting index of the next section.
        lightCount += int(section->lights().size());
        r->sections_.push_back(std::move(section));
    }
    // The arrays can be sized only after every section is built. They must be sized before
    // initRenderDataWithParent, because the lights write into them at fixed indexes.
    r->nVerts_ = 6 * lightCount;
    r->verts_.assign(size_t(r->nVerts_) * 2, 0);
    r->colors_.assign(size_t(r->nVerts_) * 4, 0);
    r->texCoords_.assign(size_t(r->nVerts_) * 2, 0);
    r->fadeTexCoords_.assign(size_t(r->nVerts_) * 2, 0);
    for (auto& s : r->sections_) s->initRenderDataWithParent(r.get());
    return r;
}

void LevelLineLightsRenderer::setAnimationOrganizer(MapAnimationOrganizer* organizer) { animationOrganizer_ = organizer; }

void LevelLineLightsRenderer::tick(float dt) {
    // Lights freeze while the organizer reports an animation. Once the organizer is gone the weak
    // reference is empty and ticking goes on.
    if (MapAnimationOrganizer* o = animationOrganizer_.get(); o && o->isAnimating()) return;
    for (auto& s : sections_) s->tick(dt, this);
}

void LevelLineLightsRenderer::drawWithOffset(CCPoint offset, GLuint fadeTexture) {
    if (!shader_ || nVerts_ == 0) return;
    shader_->use();
    ccGLBindTexture2D(texture_);
    if (affectedByBrushes_) {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex | kCCVertexAttribFlag_TexCoords2);
        // The offset is scaled by 1/1024, the same scale as the fade coordinates set for each
        // light.
        shader_->setUniformLocationWith2f(offsetLoc_, float(offset.x / 1024), float(offset.y / 1024));
        ccGLBindTexture2DN(2, fadeTexture);
        // Unit 0 is made active again after the fade texture is bound on unit 2.
        ccGLActiveTexture(GL_TEXTURE0);
        shader_->setUniformLocationWith1i(shader_->uniformLocationForName("CC_Texture2"), 2);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    }
    shader_->setUniformsForBuiltins();
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The colours change as lights flash: the vertices are streamed each draw.
    interleaved_.resize(size_t(nVerts_) * kFloatsPerVertex);
    for (int v = 0; v < nVerts_; ++v) {
        float* o = &interleaved_[size_t(v) * kFloatsPerVertex];
        std::copy_n(&verts_[size_t(v) * 2], 2, o);
        std::copy_n(&colors_[size_t(v) * 4], 4, o + 2);
        std::copy_n(&texCoords_[size_t(v) * 2], 2, o + 6);
        std::copy_n(&fadeTexCoords_[size_t(v) * 2], 2, o + 8);
    }
    ccGLBindVAO(0);
    vbo_.bindWithNewData(interleaved_.data(), interleaved_.size() * sizeof(float));
    constexpr GLsizei stride = kFloatsPerVertex * sizeof(float);
    // Within each 10-float vertex, colour starts at float 2, texture at float 6 and fade texture
    // at float 8.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    if (affectedByBrushes_)
        glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(8 * sizeof(float)));
    // Six vertices per light, that is two triangles each.
    glDrawArrays(GL_TRIANGLES, 0, nVerts_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
}
