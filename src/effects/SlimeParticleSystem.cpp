/*
 * Turns each particle into two quads, a fill quad and an outline quad, kept in two parallel
 * calloc'd arrays that share one index array and are each uploaded into their own vertex buffer.
 * allocMemory sizes the arrays, initVAO builds the GPU buffers from them, updateQuadWithParticle
 * writes both quads during a step, postStep uploads them and draSecondPass draws one pass under a
 * stencil rule. Pattern coordinates come from SlimeLayer's world mapping and the tint from its
 * class-wide colour settings. A pass samples the slime buffer on texture unit 0 and the store's
 * pattern texture on unit 1.
 */
#include "effects/SlimeParticleSystem.h"

#include "render/ShaderWarmUp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "effects/SlimeLayer.h"
#include "framework/CCDirector.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "level/TextureStore.h"
#include "platform/Log.h"
#include "render/ProgramWithDestinationRead.h"
#include "render/ShaderWarmUp.h"

namespace {

// Size of one quad with two texture-coordinate sets; it sizes both the CPU arrays and the GPU
// buffer storage.
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_T2F_Quad);

// Every GL call is guarded by this, so a system can still be made and stepped while the director
// has GL disabled.
bool glOn() { return CCDirector::sharedDirector()->isGLEnabled(); }

GLubyte colorByte(float v) { return GLubyte(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

}  // namespace

// A null program leaves the current values, which are -1 in a fresh struct; code that sets
// uniforms skips locations below 0.
void SlimeParticleSystem::Uniforms::lookUp(CCGLProgram* p) {
    if (!p) return;
    scale = p->uniformLocationForName("u_content_scale");
    color = p->uniformLocationForName("u_color");
    hue = p->uniformLocationForName("u_hue");
    sat = p->uniformLocationForName("u_saturation");
    freeSlimeGlow = p->uniformLocationForName("u_free_slime_glow");
    textureStrength = p->uniformLocationForName("u_texture_strength");
    brightness = p->uniformLocationForName("u_base_brightness");
    glow = p->uniformLocationForName("u_slime_glow");
    offset = p->uniformLocationForName("u_offset");
}

// Frees the second-pass GPU buffers and the two quad arrays this class allocated.
SlimeParticleSystem::~SlimeParticleSystem() {
    releaseSlimeBuffers();
    std::free(quadsMTC_);
    std::free(secondPassQuadsMTC_);
}

// Without GL no program is set, so draSecondPass later returns early on the null program.
bool SlimeParticleSystem::initWithTotalParticles(unsigned numberOfParticles) {
    if (!BetterParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    damping_ = 0.995f;
    if (glOn()) {
        CCShaderCache* cache = CCShaderCache::sharedShaderCache();
        setShaderProgram(cache->programForKey("SlimeParticle"));
        outlineShader_ = cache->programForKey("SlimeParticleOutline");
        fillUniforms_.lookUp(shaderProgram_.get());
        outlineUniforms_.lookUp(outlineShader_.get());
    }
    return true;
}

// Resets every location to -1 first, so a null or different program keeps no stale locations from
// the previous one.
void SlimeParticleSystem::setOutlineShader(CCGLProgram* p) {
    outlineShader_ = p;
    outlineUniforms_ = Uniforms{};
    outlineUniforms_.lookUp(p);
}

bool SlimeParticleSystem::allocMemory() {
    // A second initialisation starts from fresh arrays.
    releaseSlimeBuffers();
    std::free(quadsMTC_);
    std::free(secondPassQuadsMTC_);
    quadsMTC_ = secondPassQuadsMTC_ = nullptr;
    capacity_ = 0;

    // At least one slot, so calloc never gets a zero count and a warm-up draw always has a quad;
    // capacity_ still records the true count, which may be 0.
    const size_t slots = std::max(allocatedParticles_, 1u);
    // The framework's own quads are a placeholder nothing draws.
    quads_ = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(1, sizeof(ccV3F_C4B_T2F_Quad)));
    quadsMTC_ = static_cast<ccV3F_C4B_T2F_T2F_Quad*>(std::calloc(slots, kQuadBytes));
    // Six indices per quad, for two triangles; both passes' buffers are built from this one array.
    indices_ = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    secondPassQuadsMTC_ = static_cast<ccV3F_C4B_T2F_T2F_Quad*>(std::calloc(slots, kQuadBytes));
    // On any failure all four arrays are freed and nulled and capacity_ stays 0. initVAO then
    // returns early, and updateQuadWithParticle writes nothing.
    if (!quads_ || !quadsMTC_ || !indices_ || !secondPassQuadsMTC_) {
        zlog::error("SlimeParticleSystem: out of memory for {} particles", allocatedParticles_);
        std::free(quads_);
        std::free(quadsMTC_);
        std::free(indices_);
        std::free(secondPassQuadsMTC_);
        quads_ = nullptr;
        quadsMTC_ = secondPassQuadsMTC_ = nullptr;
        indices_ = nullptr;
        return false;
    }
    capacity_ = allocatedParticles_;
    return true;
}

// Only x and y of each vertex are read; the stride of a whole vertex skips z. texCoords address
// the particle image and texCoords2 the world-fixed pattern.
void SlimeParticleSystem::setupSlimeVertexAttribs() {
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, texCoords)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV3F_C4B_T2F_T2F, texCoords2)));
}

// The capacity is clamped to 1 to match the one-slot minimum of allocMemory. The callback enables
// the attributes from position through the second texture coordinates and sets their layout.
void SlimeParticleSystem::makeBuffers(GLuint buffers[2], GLuint* vao, const ccV3F_C4B_T2F_T2F_Quad* quads,
                                      const GLushort* indices, unsigned capacity) {
    ccMakeQuadBuffers(buffers, vao, quads, kQuadBytes, indices, std::max(capacity, 1u), [] {
        for (GLuint a = kCCVertexAttrib_Position; a <= kCCVertexAttrib_TexCoords2; ++a) glEnableVertexAttribArray(a);
        setupSlimeVertexAttribs();
    });
}

void SlimeParticleSystem::initVAO() {
    if (!glOn() || !quadsMTC_) return;
    // Called again when the framework rebuilds its buffers: the old ones go first.
    releaseBuffers();
    releaseSlimeBuffers();
    makeBuffers(buffersVBO_, &VAOname_, quadsMTC_, indices_, capacity_);
    makeBuffers(secondPassBuffersVBO_, &secondPassVAOname_, secondPassQuadsMTC_, indices_, capacity_);
}

void SlimeParticleSystem::releaseSlimeBuffers() {
    // Deletes only when some name is nonzero, so this does nothing before initVAO has made the
    // buffers.
    if (secondPassBuffersVBO_[0] || secondPassBuffersVBO_[1] || secondPassVAOname_)
        ccDeleteQuadBuffers(secondPassBuffersVBO_, &secondPassVAOname_);
}

// Pixels become 0..1 by dividing by the texture size: in a 256-wide texture a rect at x 64 with
// width 32 gives left 0.25 and right 0.375. updateQuad never writes texCoords, so these values
// persist in every slot of both arrays.
void SlimeParticleSystem::initTexCoordsWithRect(const CCRect& rect) {
    if (!texture_ || !quadsMTC_) return;
    const double wide = texture_->pixelsWide();
    const double high = texture_->pixelsHigh();
    if (wide <= 0 || high <= 0) return;
    const float left = float(rect.origin.x / wide);
    const float right = float((rect.origin.x + rect.size.width) / wide);
    const float top = float(rect.origin.y / high);
    const float bottom = float((rect.origin.y + rect.size.height) / high);
    for (ccV3F_C4B_T2F_T2F_Quad* quads : {quadsMTC_, secondPassQuadsMTC_}) {
        for (unsigned i = 0; i < std::max(capacity_, 1u); ++i) {
            ccV3F_C4B_T2F_T2F_Quad& q = quads[i];
            q.bl.texCoords = {left, bottom};
            q.br.texCoords = {right, bottom};
            q.tl.texCoords = {left, top};
            q.tr.texCoords = {right, top};
        }
    }
}

void SlimeParticleSystem::updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition) {
    // Particles beyond the arrays (a budget raised past the capacity) move but have no quad.
    if (particleIdx_ >= capacity_) return;
    // The fill quad has offset 0 and the outline quad offset 1, so the outline reaches one unit
    // further on each side.
    updateQuad(&quadsMTC_[particleIdx_], particle, newPosition, 0);
    updateQuad(&secondPassQuadsMTC_[particleIdx_], particle, newPosition, 1);
}

void SlimeParticleSystem::updateQuad(ccV3F_C4B_T2F_T2F_Quad* quad, tCCParticle* p, const CCPoint& newPosition,
                                     float offset) {
    ccColor4B color;
    if (opacityModifyRGB_)
        color = {colorByte(p->color.r * p->color.a), colorByte(p->color.g * p->color.a),
                 colorByte(p->color.b * p->color.a), colorByte(p->color.a)};
    else
        color = {colorByte(p->color.r), colorByte(p->color.g), colorByte(p->color.b), colorByte(p->color.a)};
    quad->bl.colors = quad->br.colors = quad->tl.colors = quad->tr.colors = color;

    // Half the side of the square: size 10 with offset 1 gives h = 6, a 12-unit square centred on
    // the particle.
    const float h = offset + p->size / 2;
    const float x = float(newPosition.x);
    const float y = float(newPosition.y);
    if (p->rotation != 0) {
        // The angle is negated and converted to radians; each corner is rotated about the
        // particle's position.
        const float r = -float(CC_DEGREES_TO_RADIANS(p->rotation));
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        const float x1 = -h, y1 = -h, x2 = h, y2 = h;
        quad->bl.vertices = {x1 * cr - y1 * sr + x, x1 * sr + y1 * cr + y, 0};
        quad->br.vertices = {x2 * cr - y1 * sr + x, x2 * sr + y1 * cr + y, 0};
        quad->tr.vertices = {x2 * cr - y2 * sr + x, x2 * sr + y2 * cr + y, 0};
        quad->tl.vertices = {x1 * cr - y2 * sr + x, x1 * sr + y2 * cr + y, 0};
    } else {
        quad->bl.vertices = {x - h, y - h, 0};
        quad->br.vertices = {x + h, y - h, 0};
        quad->tl.vertices = {x - h, y + h, 0};
        quad->tr.vertices = {x + h, y + h, 0};
    }

    // The slime pattern is fixed to the world: every corner's coordinate follows from the world
    // position of the bottom-left corner, one pattern repeat per 512 points. The systems stand at
    // the origin of a world layer, so their quads are in world coordinates.
    const ccVertex3F bl = quad->bl.vertices;
    const CCPoint base = SlimeLayer::calcSlimePatternTexCoordFromWorldPos(CCPoint(bl.x, bl.y));
    // A corner 12 points right of the bottom-left corner gets base.x + 12 / 512 ≈ base.x + 0.023,
    // so the pattern stays continuous with the world across quads.
    auto pattern = [&](const ccVertex3F& corner) {
        return ccTex2F{float(base.x) + (corner.x - bl.x) / SlimeLayer::kPatternPeriod,
                       float(base.y) + (corner.y - bl.y) / SlimeLayer::kPatternPeriod};
    };
    quad->tl.texCoords2 = pattern(quad->tl.vertices);
    quad->bl.texCoords2 = pattern(quad->bl.vertices);
    quad->tr.texCoords2 = pattern(quad->tr.vertices);
    quad->br.texCoords2 = pattern(quad->br.vertices);
}

void SlimeParticleSystem::upload(GLuint buffer, const ccV3F_C4B_T2F_T2F_Quad* quads, unsigned count) const {
    // A zero name means the buffers were never built, as without GL, and the upload is skipped.
    if (!buffer) return;
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // Orphan the old storage so that the GPU never waits for the previous frame's draw.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kQuadBytes * std::max(capacity_, 1u)), nullptr, GL_STREAM_DRAW);
    // Only the first count quads are sent; with a count of 0 the freshly allocated storage stays
    // undefined and nothing is drawn from it.
    if (count) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(kQuadBytes * count), quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SlimeParticleSystem::postStep() {
    if (!glOn()) return;
    // Capped at capacity_ because particleCount_ can exceed the arrays when the budget is raised.
    const unsigned n = std::min(particleCount_, capacity_);
    upload(buffersVBO_[0], quadsMTC_, n);
    upload(secondPassBuffersVBO_[0], secondPassQuadsMTC_, n);
}

// The system's own draw is the outline pass, with its own copy of the screen under it.
void SlimeParticleSystem::draw() { draSecondPass(true); }

PixelRect SlimeParticleSystem::passBounds(bool outline) const {
    // Quads written this step: with particleIdx_ 10 and particlesThisTimeStep_ 3 it is 7; zero or
    // negative gives an empty rect, and the count is capped at capacity_.
    const int32_t written = int32_t(particleIdx_) - particlesThisTimeStep_;
    const unsigned n = written > 0 ? std::min(unsigned(written), capacity_) : 0u;
    const ccV3F_C4B_T2F_T2F_Quad* quads = outline ? secondPassQuadsMTC_ : quadsMTC_;
    if (n == 0 || !quads) return {};
    float x0 = quads[0].bl.vertices.x, x1 = x0, y0 = quads[0].bl.vertices.y, y1 = y0;
    // All four corners of every quad count, so rotated quads are fully enclosed.
    for (unsigned i = 0; i < n; ++i)
        for (const ccVertex3F& v : {quads[i].bl.vertices, quads[i].br.vertices, quads[i].tl.vertices, quads[i].tr.vertices}) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
    ScreenBounds bounds;
    bounds.addBox(x0, y0, x1, y1);
    return bounds.rect();
}

void SlimeParticleSystem::draSecondPass(bool outline, bool ownCopy) {
    const int32_t written = int32_t(particleIdx_) - particlesThisTimeStep_;
    unsigned n = written > 0 ? std::min(unsigned(written), capacity_) : 0u;
    // Recorded before the warm-up bump, so a warm-up draw records 0.
    lastDrawnQuads_ = n;
    if (n == 0) {
        particlesThisTimeStep_ = 0;
        // An empty system at load still draws one quad into the warm-up's target: the first
        // burst in play then finds its programs' code built.
        if (!ShaderWarmUp::drawing() || capacity_ == 0) return;
        n = 1;
    }
    CCGLProgram* program = outline ? outlineShader_.get() : shaderProgram_.get();
    const GLuint vao = outline ? secondPassVAOname_ : VAOname_;
    const GLuint vbo = outline ? secondPassBuffersVBO_[0] : buffersVBO_[0];
    const GLuint ibo = outline ? secondPassBuffersVBO_[1] : buffersVBO_[1];
    // lastDrawnQuads_ is already set when any of these early returns happens.
    if (!glOn() || !program || !vbo) return;
    const Uniforms& u = outline ? outlineUniforms_ : fillUniforms_;
    const PixelRect bounds = passBounds(outline);
    // The pass marks the stencil where it draws.
    StencilMarks::note(bounds);
    std::optional<DestinationReadRegion> region;
    // The region lives until the function ends, so it covers the draw below.
    if (ownCopy) region.emplace(bounds, false);

    glEnable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glStencilMask(0xFF);
    // A pixel is drawn only where its two low stencil bits are not 3, and the replace op then
    // writes 3. With blending off, a pixel at stencil 0 takes the first overlapping quad and turns
    // to 3, so later quads over it fail the test.
    glStencilFunc(GL_NOTEQUAL, 3, 3);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);

    TextureStore* store = TextureStore::instance();
    // With no store, unit 1 gets texture 0.
    ccGLBindTexture2DN(1, store ? store->slimeTexture() : 0);
    ccGLBindTexture2DN(0, SlimeLayer::slimeTexture());

    // The outline program is used directly; the fill program goes through the base helper, which
    // also sets its builtins.
    if (outline) {
        program->use();
        program->setUniformsForBuiltins();
    } else {
        useShaderProgramWithBuiltins();
    }
    const SlimeLayer* slime = SlimeLayer::instance();
    // With no slime layer the offset is zero.
    const CCPoint off = slime ? slime->offsetV() : CCPoint();
    if (u.offset >= 0) program->setUniformLocationWith2f(u.offset, float(off.x), float(off.y));
    SlimeLayer::updateSlimeColor(SlimeLayer::currentSlimeColor(), program, u.color, u.hue, u.sat, u.freeSlimeGlow,
                                 u.textureStrength, u.brightness, u.glow);

    // Without a VAO the attribute state is bound by hand from the same buffers and layout.
    if (vao) {
        ccGLBindVAO(vao);
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        ccGLBindVAO(0);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex | kCCVertexAttribFlag_TexCoords2);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        setupSlimeVertexAttribs();
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ccAddDrawCalls(1);
    // Stencil testing is left off and blending on, whatever they were before the pass.
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
}
