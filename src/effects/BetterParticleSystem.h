#pragma once
// The game's particle system: a quad particle system whose particles repeat exactly when the same
// sequence of births happens again (the global generator is reseeded from a per-system counter
// before every birth), with a per-update velocity damping, an optional stencil test around its
// drawing, particles shot one at a time from outside, and a command run when the system finishes
// (the emitter pool takes finished emitters back through it).
#include <cstdint>
#include <string>

#include <GLES2/gl2.h>

#include "core/ChipmunkCommand.h"
#include "framework/CCParticleSystemQuad.h"
#include "platform/Ref.h"

class PlistValue;

class BetterParticleSystem : public CCParticleSystemQuad {
public:
    BetterParticleSystem() = default;

    // A system from the named dictionary as cached by the texture store (a file shown often is
    // read once); an empty system (no particles, nothing drawn) when the file cannot be read.
    static RefPtr<BetterParticleSystem> particleWithBufferedFile(const std::string& file);
    // A system of class T read from a particle file (a path, or a name looked up in the bundle);
    // empty, never null, when the file is missing or malformed.
    template <class T = BetterParticleSystem>
    static RefPtr<T> particleWithFile(const std::string& file) {
        auto system = makeRef<T>();
        system->initWithFile(file);
        return system;
    }

    // The framework's set-up, then damping 1, the next running number and stencil mode 0.
    bool initWithTotalParticles(unsigned numberOfParticles) override;
    // The dictionary of a particle file with its budget replaced by `maxParticles`.
    bool initWithFile(const std::string& file, int maxParticles);
    using CCParticleSystemQuad::initWithFile;

    // ---- running ----
    // Turns the stencil test around the drawing on with this function, reference and mask.
    void enableStencil(GLenum func, GLint ref, GLint mask);
    // Switches emission by rate without resetting the elapsed time, counters or live particles.
    virtual void setEmittingEnabled(bool on) { active_ = on; }
    bool emittingEnabled() const { return active_; }
    // Emit counter and elapsed time back to 0, emission on; live particles untouched.
    void softReset();
    // A temporary particle budget: within the allocated room only the budget changes; above it the
    // buffers grow (up to the framework's limit). Either way the system is reset.
    void setTmpMaxParticles(int32_t n);
    // Adds one particle now. It has no quad until the next update places it, so it is not drawn
    // before then. False when the system is full.
    bool shootParticle();

    // The framework's unscheduling, then the finished command when the system is in a layer.
    void unscheduleUpdate() override;
    // Reseeds the global generator from the running particle counter, then the framework's birth.
    void initParticle(tCCParticle* particle) override;
    // The framework's update with the damping applied to gravity-mode motion.
    void update(ccTime dt) override;
    // The quads of the last update (not those of particles shot since), inside the stencil test
    // when it is on.
    void draw() override;

    // ---- fields ----
    // The stencil mode callers choose (0 or 2); drawing does not depend on it.
    int stencilMode() const { return stencilMode_; }
    void setStencilMode(int mode) { stencilMode_ = mode; }
    bool stencilEnabled() const { return stencilEnabled_; }
    GLenum stencilFunc() const { return stencilFunc_; }
    GLint stencilRef() const { return stencilRef_; }
    GLint stencilMask() const { return stencilMask_; }
    // Seed of the next particle: counts every birth of this system, never reset.
    int32_t randomSeed() const { return randomSeed_; }
    // Factor on every gravity-mode particle's velocity once per update (1: none).
    float damping() const { return damping_; }
    void setDamping(float d) { damping_ = d; }
    // Particles shot since the last draw.
    int32_t particlesThisTimeStep() const { return particlesThisTimeStep_; }
    ChipmunkCommand* onFinished() const { return onFinished_.get(); }
    void setOnFinished(RefPtr<ChipmunkCommand> command) { onFinished_ = std::move(command); }
    // Running number of the system (1 for the first made in the process).
    int64_t psID() const { return psID_; }
    void setPsID(int64_t id) { psID_ = id; }
    // The emitter-pool group the system belongs to ("" for none).
    const std::string& particleGroup() const { return particleGroup_; }
    void setParticleGroup(const std::string& group) { particleGroup_ = group; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }
    std::string description() const { return fileName_; }
    // The file the system was made from by particleWithBufferedFile ("" otherwise).
    const std::string& bufferedFile() const { return bufferedFile_; }

protected:
    // Emission by rate and the elapsed time (step one of the update).
    void emitByRate(ccTime dt);
    // Motion, ageing, removal of the dead, quads and upload (the rest of the update). False when
    // the system removed itself from its layer.
    bool moveParticles(ccTime dt);
    // Moves one live particle by its emitter mode (damping included in gravity mode).
    virtual void moveParticle(tCCParticle* p, ccTime dt);

    bool stencilEnabled_ = false;
    GLenum stencilFunc_ = GL_ALWAYS;
    GLint stencilRef_ = 0;
    GLint stencilMask_ = 0;
    int32_t randomSeed_ = 0;
    float damping_ = 1;
    int32_t particlesThisTimeStep_ = 0;
    RefPtr<ChipmunkCommand> onFinished_;
    int stencilMode_ = 0;
    int64_t psID_ = 0;
    std::string particleGroup_;
    std::string fileName_;
    std::string bufferedFile_;
};
