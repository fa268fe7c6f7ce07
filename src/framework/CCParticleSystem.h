#pragma once
// A particle system defined by a particle property list: an emitter that gives birth to
// particles at a steady rate and moves them in gravity mode (a direction with gravity, radial
// and tangential acceleration) or radius mode (circling the source at a changing radius),
// changing their colour, size and spin over their life.
//
// This class holds the particles and their simulation and is free of GL; CCParticleSystemQuad
// draws one textured quad per live particle. Particles live in one contiguous array; a dead
// particle is overwritten by the last one.
//
// Random numbers: every variance is drawn from the process-wide POSIX generator random() through
// CCRANDOM_MINUS1_1(). Reseeding it with srandom() before a birth makes that particle repeat
// exactly (the game reseeds it per particle so replays give the same particles). Nothing else
// in the framework draws from random().
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "framework/CCImage.h"
#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCTexture2D.h"

class PlistValue;

// A number in [-1, 1) from the global random() generator. Exact in single precision: 24 bits of
// the draw are scaled by 2^-23, so the result never rounds up to 1.
inline float CCRANDOM_MINUS1_1() { return float(random() >> 7) * (1.0f / 8388608.0f) - 1.0f; }
// Reseeds the global generator that CCRANDOM_MINUS1_1 draws from (srandom).
inline void ccParticleRandomSeed(unsigned seed) { srandom(seed); }

// The system runs forever.
constexpr float kCCParticleDurationInfinity = -1;
// The end size (or end radius) equals the start: no change over the particle's life.
constexpr float kCCParticleStartSizeEqualToEndSize = -1;
constexpr float kCCParticleStartRadiusEqualToEndRadius = -1;

// Emitter modes ("emitterType").
enum {
    kCCParticleModeGravity = 0,
    kCCParticleModeRadius = 1,
};

// Where particles live once born.
typedef enum {
    // World space: moving the node does not move particles already born.
    kCCPositionTypeFree = 0,
    // Particles follow the node's position but not its ancestors' motion.
    kCCPositionTypeRelative = 1,
    // Particles are in the node's space and move with it.
    kCCPositionTypeGrouped = 2,
} tCCPositionType;

// One live particle.
struct tCCParticle {
    CCPoint pos;       // in the node's space (radius mode: relative to the source)
    CCPoint startPos;  // the system's reference position when the particle was born

    ccColor4F color;
    ccColor4F deltaColor;  // per second

    float size = 0;
    float deltaSize = 0;

    float rotation = 0;       // degrees
    float deltaRotation = 0;  // degrees per second

    double timeToLive = 0;  // seconds

    unsigned atlasIndex = 0;

    // Gravity mode.
    struct {
        CCPoint dir;  // velocity, points per second
        float radialAccel = 0;
        float tangentialAccel = 0;
    } modeA;

    // Radius mode.
    struct {
        float angle = 0;             // radians
        float degreesPerSecond = 0;  // radians per second, despite the name
        float radius = 0;
        float deltaRadius = 0;  // per second
    } modeB;
};

class CCParticleSystem : public CCNode, public CCBlendProtocol {
public:
    // Largest particle budget: a quad's four vertices must stay addressable by 16-bit indices.
    static constexpr unsigned kMaxParticles = 16384;

    CCParticleSystem() = default;
    ~CCParticleSystem() override;
    CCParticleSystem(const CCParticleSystem&) = delete;
    CCParticleSystem& operator=(const CCParticleSystem&) = delete;

    // A system from a particle property list (a path, or a file name looked up in the bundle).
    // When the file is missing or malformed the error is logged and the system is empty: no
    // particles, inactive, nothing drawn.
    static RefPtr<CCParticleSystem> particleWithFile(const std::string& plistFile);

    // Reads the property list and initialises from it; false (with an empty system left) when
    // it cannot be read or is not a usable particle definition.
    bool initWithFile(const std::string& plistFile);
    // Initialises from a particle dictionary. `dirname` is the folder a relative
    // "textureFileName" is looked up in before the bundle. False (empty system) on bad data.
    virtual bool initWithDictionary(const PlistValue& dict, const std::string& dirname = "");
    // The designated initialiser: room for `numberOfParticles`, defaults for everything else,
    // active, update scheduled at priority 1.
    virtual bool initWithTotalParticles(unsigned numberOfParticles);

    // Reads every emission parameter of a particle dictionary into this system (no memory, no
    // GL). False, with the reason logged, when the dictionary is not a usable definition; then
    // nothing is changed. Exposed for the file reader's fuzz target.
    bool loadPropertiesFromDictionary(const PlistValue& dict);
    // Decodes "textureImageData": base64 text of a gzip or zlib compressed (or plain) PNG.
    // Nothing, with the reason in *error, when it cannot be decoded.
    static std::optional<CCImage> decodeTextureImageData(std::string_view base64, std::string* error = nullptr);

    // ---- running ----
    // Adds one particle (initialised by initParticle); false when the budget is reached.
    virtual bool addParticle();
    // Draws a new particle's values from its parameters and their variances.
    virtual void initParticle(tCCParticle* particle);
    // Stops emitting: live particles fly on until they die.
    virtual void stopSystem();
    // Starts again: active, elapsed time 0, every live particle dies at the next update.
    virtual void resetSystem();
    bool isFull() const { return particleCount_ == totalParticles_; }

    // Emission, then motion of every live particle (only when visible), removal of the dead,
    // the quad of each survivor, and postStep.
    void update(ccTime dt) override;
    // Writes the particle's quad at index particleIdx_; the drawing subclass does the work.
    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    // Called once at the end of each update (the drawing subclass uploads its quads).
    virtual void postStep();
    // Stops the update callback; subclasses hook the finish of the system here.
    void unscheduleUpdate() override { CCNode::unscheduleUpdate(); }

    // ---- texture and blending ----
    CCTexture2D* texture() const { return texture_.get(); }
    virtual void setTexture(CCTexture2D* texture);
    void setBlendFunc(const ccBlendFunc& f) override { blendFunc_ = f; }
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    // Additive blending (source alpha, one) on or back to the normal blend.
    bool isBlendAdditive() const;
    void setBlendAdditive(bool additive);
    bool opacityModifyRGB() const { return opacityModifyRGB_; }
    void setOpacityModifyRGB(bool on) { opacityModifyRGB_ = on; }

    // ---- state ----
    bool isActive() const { return active_; }
    void setActive(bool on) { active_ = on; }
    unsigned particleCount() const { return particleCount_; }
    unsigned totalParticles() const { return totalParticles_; }
    // Changes the budget (the drawing subclass may grow its buffers); the base only keeps the
    // value within the allocated room.
    virtual void setTotalParticles(unsigned n);
    unsigned allocatedParticles() const { return allocatedParticles_; }
    unsigned particleIndex() const { return particleIdx_; }
    void setParticleIndex(unsigned i) { particleIdx_ = i; }
    tCCParticle* particles() const { return particles_; }
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float r) { emissionRate_ = r; }
    float emitCounter() const { return emitCounter_; }
    void setEmitCounter(float c) { emitCounter_ = c; }
    float elapsed() const { return elapsed_; }
    void setElapsed(float e) { elapsed_ = e; }
    float duration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool on) { autoRemoveOnFinish_ = on; }
    tCCPositionType positionType() const { return positionType_; }
    void setPositionType(tCCPositionType t) { positionType_ = t; }
    int emitterMode() const { return emitterMode_; }
    void setEmitterMode(int m) { emitterMode_ = m; }

    // ---- emission parameters ----
    const CCPoint& sourcePosition() const { return sourcePosition_; }
    void setSourcePosition(const CCPoint& p) { sourcePosition_ = p; }
    const CCPoint& posVar() const { return posVar_; }
    void setPosVar(const CCPoint& v) { posVar_ = v; }
    float life() const { return life_; }
    void setLife(float v) { life_ = v; }
    float lifeVar() const { return lifeVar_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    // Degrees.
    float angle() const { return angle_; }
    void setAngle(float v) { angle_ = v; }
    float angleVar() const { return angleVar_; }
    void setAngleVar(float v) { angleVar_ = v; }
    float startSize() const { return startSize_; }
    void setStartSize(float v) { startSize_ = v; }
    float startSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    float endSize() const { return endSize_; }
    void setEndSize(float v) { endSize_ = v; }
    float endSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float v) { endSizeVar_ = v; }
    const ccColor4F& startColor() const { return startColor_; }
    void setStartColor(const ccColor4F& c) { startColor_ = c; }
    const ccColor4F& startColorVar() const { return startColorVar_; }
    void setStartColorVar(const ccColor4F& c) { startColorVar_ = c; }
    const ccColor4F& endColor() const { return endColor_; }
    void setEndColor(const ccColor4F& c) { endColor_ = c; }
    const ccColor4F& endColorVar() const { return endColorVar_; }
    void setEndColorVar(const ccColor4F& c) { endColorVar_ = c; }
    // Degrees.
    float startSpin() const { return startSpin_; }
    void setStartSpin(float v) { startSpin_ = v; }
    float startSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float v) { startSpinVar_ = v; }
    float endSpin() const { return endSpin_; }
    void setEndSpin(float v) { endSpin_ = v; }
    float endSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float v) { endSpinVar_ = v; }

    // Gravity mode.
    const CCPoint& gravity() const { return modeA_.gravity; }
    void setGravity(const CCPoint& g) { modeA_.gravity = g; }
    float speed() const { return modeA_.speed; }
    void setSpeed(float v) { modeA_.speed = v; }
    float speedVar() const { return modeA_.speedVar; }
    void setSpeedVar(float v) { modeA_.speedVar = v; }
    float tangentialAccel() const { return modeA_.tangentialAccel; }
    void setTangentialAccel(float v) { modeA_.tangentialAccel = v; }
    float tangentialAccelVar() const { return modeA_.tangentialAccelVar; }
    void setTangentialAccelVar(float v) { modeA_.tangentialAccelVar = v; }
    float radialAccel() const { return modeA_.radialAccel; }
    void setRadialAccel(float v) { modeA_.radialAccel = v; }
    float radialAccelVar() const { return modeA_.radialAccelVar; }
    void setRadialAccelVar(float v) { modeA_.radialAccelVar = v; }

    // Radius mode.
    float startRadius() const { return modeB_.startRadius; }
    void setStartRadius(float v) { modeB_.startRadius = v; }
    float startRadiusVar() const { return modeB_.startRadiusVar; }
    void setStartRadiusVar(float v) { modeB_.startRadiusVar = v; }
    float endRadius() const { return modeB_.endRadius; }
    void setEndRadius(float v) { modeB_.endRadius = v; }
    float endRadiusVar() const { return modeB_.endRadiusVar; }
    void setEndRadiusVar(float v) { modeB_.endRadiusVar = v; }
    // Degrees per second.
    float rotatePerSecond() const { return modeB_.rotatePerSecond; }
    void setRotatePerSecond(float v) { modeB_.rotatePerSecond = v; }
    float rotatePerSecondVar() const { return modeB_.rotatePerSecondVar; }
    void setRotatePerSecondVar(float v) { modeB_.rotatePerSecondVar = v; }

    // The file the system was read from ("" when made otherwise).
    const std::string& plistFile() const { return plistFile_; }

protected:
    // Makes room for `n` particles, keeping the live ones; false when memory is short.
    bool resizeParticles(unsigned n);
    // Reads every parameter but the budget; `n` is the file's budget (for the emission rate).
    void loadProperties(const PlistValue& dict, unsigned n);
    // Leaves a valid system with no particles that emits nothing.
    void makeEmpty();
    // Finds the texture the dictionary names (a cached or loadable file, else the embedded
    // image) and sets it; logs an error when there is none.
    void loadTextureFromDictionary(const PlistValue& dict, const std::string& dirname);
    // Opacity-modifies-RGB from the texture and the blend function.
    void updateBlendFunc();

    // Particles: allocatedParticles_ slots, particleCount_ of them alive.
    tCCParticle* particles_ = nullptr;
    unsigned particleCount_ = 0;
    unsigned totalParticles_ = 0;      // the budget
    unsigned allocatedParticles_ = 0;  // the room
    unsigned particleIdx_ = 0;         // quads written by the last update

    bool active_ = true;
    float emissionRate_ = 0;  // particles per second
    float emitCounter_ = 0;
    float elapsed_ = 0;
    float duration_ = kCCParticleDurationInfinity;
    bool autoRemoveOnFinish_ = false;
    tCCPositionType positionType_ = kCCPositionTypeFree;
    int emitterMode_ = kCCParticleModeGravity;

    CCPoint sourcePosition_;
    CCPoint posVar_;
    float life_ = 0, lifeVar_ = 0;
    float angle_ = 0, angleVar_ = 0;
    float startSize_ = 0, startSizeVar_ = 0;
    float endSize_ = 0, endSizeVar_ = 0;
    ccColor4F startColor_, startColorVar_;
    ccColor4F endColor_, endColorVar_;
    float startSpin_ = 0, startSpinVar_ = 0;
    float endSpin_ = 0, endSpinVar_ = 0;

    struct {
        CCPoint gravity;
        float speed = 0, speedVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
    } modeA_;

    struct {
        float startRadius = 0, startRadiusVar = 0;
        float endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    } modeB_;

    RefPtr<CCTexture2D> texture_;
    ccBlendFunc blendFunc_;
    bool opacityModifyRGB_ = false;
    std::string plistFile_;
    // The texture's file name and embedded image as read, until the texture is made.
    std::string textureFileName_;
};
