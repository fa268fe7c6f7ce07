/*
 * Implements the quad-drawing particle system. initWithTotalParticles lets the base class make
 * room for the particles, then allocates a zeroed quad array and a six-index-per-quad index array
 * and fills the indices. When GL is on, it also builds the vertex and index buffers, the
 * vertex-array object and the shader program. During each base update, updateQuadWithParticle
 * writes one quad at particleIdx_ per surviving particle, postStep uploads the first particleIdx_
 * quads, and draw issues one indexed draw over them. The quads, indices and buffers are all sized
 * from allocatedParticles_ with at least one slot, so setTotalParticles rebuilds every one of them
 * when the room grows.
 */
#include "framework/CCParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/CCDirector.h"
#include "framework/CCShaderCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

namespace {

// Whether the director has GL enabled; with it off, no buffers, vertex-array object or shader
// program are made.
bool glOn() { return CCDirector::sharedDirector()->isGLEnabled(); }

// Clamps to [0, 1] before scaling, so a colour driven out of range saturates instead of wrapping;
// the cast truncates, so 0.5 gives 127.
GLubyte colorByte(float v) { return GLubyte(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

}  // namespace

// Deletes the GL objects before freeing the CPU arrays; free of a null pointer does nothing, so a
// system that never allocated needs no check.
CCParticleSystemQuad::~CCParticleSystemQuad() {
    releaseBuffers();
    std::free(quads_);
    std::free(indices_);
}

// Never null: a failed initWithFile leaves an empty system rather than no object.
RefPtr<CCParticleSystemQuad> CCParticleSystemQuad::particleWithFile(const std::string& plistFile) {
    auto s = makeRef<CCParticleSystemQuad>();
    s->initWithFile(plistFile);
    return s;
}

RefPtr<CCParticleSystemQuad> CCParticleSystemQuad::particleWithTotalParticles(unsigned n) {
    auto s = makeRef<CCParticleSystemQuad>();
    // When the requested room cannot be had, falls back to a zero-particle system instead of
    // returning null.
    if (!s->initWithTotalParticles(n)) s->initWithTotalParticles(0);
    return s;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned numberOfParticles) {
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    // Drops buffers and arrays from any earlier init and nulls the pointers, so a failing
    // allocMemory leaves no stale pointers behind.
    releaseBuffers();
    std::free(quads_);
    std::free(indices_);
    quads_ = nullptr;
    indices_ = nullptr;
    if (!allocMemory()) return false;
    // initVAO is handed indices_, so they are filled first.
    initIndices();
    initVAO();
    if (glOn()) setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleSystemQuad::allocMemory() {
    // At least one slot, so calloc never gets a zero count that could come back null and look like
    // a failure; an allocatedParticles_ of 0 still gets 1 quad and 6 indices.
    const size_t slots = std::max(allocatedParticles_, 1u);
    quads_ = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(slots, sizeof(ccV3F_C4B_T2F_Quad)));
    indices_ = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    // Both arrays are freed on either failure, so the object never holds one without the other.
    if (!quads_ || !indices_) {
        zlog::error("CCParticleSystemQuad: out of memory for {} particles", allocatedParticles_);
        std::free(quads_);
        std::free(indices_);
        quads_ = nullptr;
        indices_ = nullptr;
        return false;
    }
    return true;
}

void CCParticleSystemQuad::initIndices() { ccFillQuadIndices(indices_, allocatedParticles_); }

void CCParticleSystemQuad::setupVertexAttribs() { ccQuadVertexAttribPointers(); }

void CCParticleSystemQuad::initVAO() {
    if (!glOn()) return;
    ccMakeQuadBuffers(buffersVBO_, &VAOname_, quads_, indices_, std::max(allocatedParticles_, 1u));
}

void CCParticleSystemQuad::releaseBuffers() { ccDeleteQuadBuffers(buffersVBO_, &VAOname_); }

void CCParticleSystemQuad::setTexture(CCTexture2D* texture) {
    CCParticleSystem::setTexture(texture);
    // Covers the whole texture in pixels; a null texture leaves the texture coordinates as they
    // were.
    if (texture) initTexCoordsWithRect(CCRect(0, 0, texture->pixelsWide(), texture->pixelsHigh()));
}

void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& rect) {
    // The texture's pixel size is needed for the division below, so a zero-sized texture is
    // skipped as well.
    if (!texture_ || !quads_) return;
    const double wide = texture_->pixelsWide();
    const double high = texture_->pixelsHigh();
    if (wide <= 0 || high <= 0) return;
    // Pixels become 0..1 coordinates; for example, a 64-pixel-wide texture with rect x 16 and
    // width 32 gives left 0.25 and right 0.75.
    const float left = float(rect.origin.x / wide);
    const float right = float((rect.origin.x + rect.size.width) / wide);
    // Texture rows run top first: the quad's top edge takes the rectangle's top row.
    const float top = float(rect.origin.y / high);
    const float bottom = float((rect.origin.y + rect.size.height) / high);
    // Every allocated slot is covered, not just the live ones, because updateQuadWithParticle
    // rewrites only colours and vertices, never texture coordinates.
    for (unsigned i = 0; i < std::max(allocatedParticles_, 1u); ++i) {
        ccV3F_C4B_T2F_Quad& q = quads_[i];
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
    }
}

void CCParticleSystemQuad::updateQuadWithParticle(tCCParticle* p, const CCPoint& newPosition) {
    // Past the allocated room the quad is dropped rather than written.
    if (particleIdx_ >= std::max(allocatedParticles_, 1u)) return;
    ccV3F_C4B_T2F_Quad& quad = quads_[particleIdx_];

    ccColor4B color;
    // Premultiplies by alpha: r 1.0 with a 0.5 gives bytes 127 and 127.
    if (opacityModifyRGB_) {
        color = {colorByte(p->color.r * p->color.a), colorByte(p->color.g * p->color.a),
                 colorByte(p->color.b * p->color.a), colorByte(p->color.a)};
    } else {
        color = {colorByte(p->color.r), colorByte(p->color.g), colorByte(p->color.b), colorByte(p->color.a)};
    }
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;

    // Half the side: the corners lie ±h from the centre.
    const float h = p->size / 2;
    const float x = float(newPosition.x);
    const float y = float(newPosition.y);
    // Unrotated particles skip the trigonometry; both branches give the same square at rotation 0.
    if (p->rotation != 0) {
        // Clockwise degrees, as nodes turn.
        const float r = -float(CC_DEGREES_TO_RADIANS(p->rotation));
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        const float x1 = -h, y1 = -h, x2 = h, y2 = h;
        quad.bl.vertices = {x1 * cr - y1 * sr + x, x1 * sr + y1 * cr + y, 0};
        quad.br.vertices = {x2 * cr - y1 * sr + x, x2 * sr + y1 * cr + y, 0};
        quad.tr.vertices = {x2 * cr - y2 * sr + x, x2 * sr + y2 * cr + y, 0};
        quad.tl.vertices = {x1 * cr - y2 * sr + x, x1 * sr + y2 * cr + y, 0};
    } else {
        quad.bl.vertices = {x - h, y - h, 0};
        quad.br.vertices = {x + h, y - h, 0};
        quad.tl.vertices = {x - h, y + h, 0};
        quad.tr.vertices = {x + h, y + h, 0};
    }
}

void CCParticleSystemQuad::postStep() {
    // Nothing to upload without a vertex buffer (GL off or a failed init) or when no quad was
    // written.
    if (!buffersVBO_[0] || particleIdx_ == 0) return;
    // Clamped so the upload never reads past the quad array.
    const unsigned n = std::min(particleIdx_, std::max(allocatedParticles_, 1u));
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * n), quads_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws as many quads as the last update wrote.
void CCParticleSystemQuad::draw() { drawParticleQuads(particleIdx_); }

void CCParticleSystemQuad::drawParticleQuads(unsigned n) {
    // n is clamped to the allocated quads; drawing is skipped with nothing to draw or without a
    // texture, buffer or program.
    n = std::min(n, allocatedParticles_);
    if (n == 0 || !texture_ || !buffersVBO_[0] || !shaderProgram_) return;
    useShaderProgramWithBuiltins();
    ccGLBindTexture2D(texture_->name());
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    // A vertex-array object carries the attribute and index bindings; without one they are set by
    // hand and unbound afterwards.
    if (VAOname_) {
        ccGLBindVAO(VAOname_);
        // Six indices per quad, two triangles.
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        ccGLBindVAO(0);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffersVBO_[1]);
        setupVertexAttribs();
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // Counted as one draw call however many particles are drawn.
    ccAddDrawCalls(1);
}

void CCParticleSystemQuad::setTotalParticles(unsigned n) {
    // Only growth past the allocated room reallocates; within it only the budget changes.
    if (n > allocatedParticles_) {
        // The cap keeps the vertices of the last quad addressable by 16-bit indices.
        if (n > kMaxParticles) {
            zlog::error("CCParticleSystemQuad: a budget of {} is over the limit of {}; using {}", n, kMaxParticles,
                        kMaxParticles);
            n = kMaxParticles;
        }
        const unsigned old = allocatedParticles_;
        // Each realloc result is kept on success even if the other call fails; a failed realloc
        // leaves the old block valid, so neither pointer dangles.
        auto* q = static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(quads_, size_t(n) * sizeof(ccV3F_C4B_T2F_Quad)));
        if (q) quads_ = q;
        auto* idx = static_cast<GLushort*>(std::realloc(indices_, size_t(n) * 6 * sizeof(GLushort)));
        if (idx) indices_ = idx;
        // On failure the budget is kept within the old room and the system is reset.
        if (!q || !idx || !resizeParticles(n)) {
            zlog::error("CCParticleSystemQuad: cannot grow to {} particles; keeping {}", n, old);
            totalParticles_ = std::min(totalParticles_, old);
            resetSystem();
            return;
        }
        // realloc leaves the new bytes undefined, so the new quads are zeroed; indices and texture
        // coordinates are then rewritten for the whole new room.
        std::memset(static_cast<void*>(quads_ + old), 0, size_t(n - old) * sizeof(ccV3F_C4B_T2F_Quad));
        totalParticles_ = n;
        initIndices();
        if (texture_) initTexCoordsWithRect(CCRect(0, 0, texture_->pixelsWide(), texture_->pixelsHigh()));
        // Buffers are remade for the new room, since postStep may now upload up to that many
        // quads.
        releaseBuffers();
        initVAO();
    } else {
        totalParticles_ = n;
    }
    // Resetting makes every live particle die at the next update.
    resetSystem();
}
