#pragma once
// All slime of a level is drawn through one small offscreen picture, the slime buffer (256 x 256
// RGBA): the slime sheets and the slime-area layer paint soft blobs into it early in the frame
// (alpha is the metaball field, red the strength of the slime pattern, blue the glow of free
// slime), and this layer lays it over the screen late in the frame with the metaball shader
// (where the stencil is 128) and the glow shader (where it is exactly 4). Both shaders read the
// screen under them, tint the slime with the level's slime colour and draw a dark rim.
//
// The class side holds the shared framebuffer, the current layer and the level's slime colour
// settings.
#include <GLES2/gl2.h>

#include <array>
#include <string>
#include <vector>

#include "framework/CCGLProgram.h"
#include "framework/CCGeometry.h"
#include "framework/CCLayer.h"
#include "framework/CCVertexBuffer.h"
#include "render/ScreenBounds.h"

class SlimeLayer : public CCLayer {
public:
    static constexpr int kBufferSize = 256;
    // The pattern texture repeats every this many points of the world.
    static constexpr float kPatternPeriod = 512.0f;

    SlimeLayer() = default;
    ~SlimeLayer() override;

    // A new layer, registered as the instance.
    static RefPtr<SlimeLayer> node();
    // The current layer, or null when no level made one: slime sheets then draw on the screen.
    static SlimeLayer* instance();
    static void setInstance(SlimeLayer* layer);

    bool init() override;
    // Marks the buffer dirty and clears it once (activate and deactivate).
    void clean();
    // Binds the slime buffer (remembering the bound framebuffer), clears it when dirty and selects
    // the slime viewport. Nothing when already active.
    virtual void activateSlimeBuffer();
    // Binds the remembered framebuffer and restores the screen viewport. Nothing when not active.
    void deactivateSlimeBuffer();
    // The composite of the buffer over the screen, limited to the window rectangle the stencil
    // layer reported for this frame (nothing when it reported an empty one; the whole screen when
    // none reported).
    void draw() override;
    // The window rectangle holding every pixel the stencil marks for the composite this frame.
    void setCompositeBounds(const PixelRect& r);
    // An unused alternative composite: the buffer drawn plainly over the whole screen.
    void draw2();

    void onCameraMoved(CCPoint delta, CCPoint clampedPos);
    void updateSlimePatternTexCoords();
    static CCPoint calcSlimePatternTexCoordFromWorldPos(CCPoint p);

    // Sets the colour uniforms of a slime program from the colour and the class-wide settings.
    // Locations below 0 are skipped.
    static void updateSlimeColor(const ccColor4F& color, CCGLProgram* shader, GLint colorLoc, GLint hueLoc,
                                 GLint saturationLoc, GLint glowLoc, GLint textureStrengthLoc, GLint baseBrightness,
                                 GLint glow);

    static ccColor4F defaultSlimeColor() { return {1.0f, 0.4f, 0.1f, 0.8f}; }
    static void setSlimeColor(const ccColor4F& c);
    static ccColor4F currentSlimeColor();
    static void setTextureStrength(float v);
    static void setFreeSlimeGlow(float v);
    static void setSlimeGlow(float v);
    static float textureStrength();
    static float freeSlimeGlow();
    static float slimeGlow();

    // The slime buffer's texture (0 before a layer made it) and its framebuffer.
    static GLuint slimeTexture();
    static GLuint slimeFrameBuffer();
    float readSlimeDataAt(CCPoint) const { return 0; }

    CCGLProgram* slimeShader() const { return slimeShader_.get(); }
    CCGLProgram* glowShader() const { return glowShader_.get(); }
    CCPoint offsetV() const { return offsetV_; }
    CCPoint prevOffsetV() const { return prevOffsetV_; }
    GLuint previousBuffer() const { return previousBuffer_; }
    bool dirty() const { return dirty_; }
    bool isActive() const { return isActive_; }
    const std::array<float, 8>& slimePatternTexCoords() const { return slimePatternTexCoords_; }
    const std::vector<uint8_t>& metaData() const { return metaData_; }

    // ---- tuning tools (not used by the game) ----
    static std::string blendString(GLenum factor);
    static GLenum nextBlend(GLenum factor);
    static GLenum prevBlend(GLenum factor);
    static void nextSRCBlend();
    static void prevSRCBlend();
    static void nextDSTBlend();
    static void prevDSTBlend();
    static GLenum currentSlimeSRCColor();
    static GLenum currentSlimeDSTColor();
    static void addSlimeColor(float amount, int channel);
    // The tuning overlay's text.
    static std::string tipText();
    static void updateTip();
    static float slimeTexTimer();

private:
    struct Uniforms {
        GLint scale = -1, color = -1, hue = -1, sat = -1, brightness = -1, glow = -1, freeSlimeGlow = -1,
              textureStrength = -1, texture1 = -1;
        void lookUp(CCGLProgram* p);
    };
    // Draws the full-screen strip with the program, its colour uniforms set.
    void drawComposite(CCGLProgram* program, const Uniforms& u);

    RefPtr<CCGLProgram> slimeShader_;
    RefPtr<CCGLProgram> glowShader_;
    CCPoint offsetV_;
    CCPoint prevOffsetV_;
    GLuint previousBuffer_ = 0;
    bool dirty_ = true;
    bool isActive_ = false;
    Uniforms slimeUniforms_;
    Uniforms glowUniforms_;
    GLint colorLocation_ = -1;
    std::vector<uint8_t> slimeData_;
    std::vector<uint8_t> metaData_;
    std::array<float, 8> slimePatternTexCoords_{};
    CCVertexBuffer stripBuffer_{GL_ARRAY_BUFFER};
    PixelRect compositeBounds_;
    unsigned compositeBoundsFrame_ = 0;
    bool compositeBoundsSet_ = false;
};
