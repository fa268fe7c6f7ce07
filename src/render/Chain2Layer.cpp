/*
 * Draws a physics chain as textured quads, one per link, fed directly from the chain's vertex
 * array. The constructor picks a random frame and a random vertical flip for each link, stores
 * eight texture coordinates per link, and builds one block of indices that every block of links
 * shares. ensureBuffers, called on the first draw, uploads positions, coordinates and indices into
 * three buffers, makes one VAO per block when VAOs exist, and then drops the CPU copies. onUpdated
 * streams new positions whenever the chain changes. draw picks a gradient or a flat-colour program
 * from the world z and issues one indexed draw per block, shifting the attribute pointers so the
 * shared indices stay small.
 */
#include "render/Chain2Layer.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

#include "app/Defaults.h"
#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrame.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/ccGLStateCache.h"
#include "physics/Chain2.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

// Used only to number layer names; initializeLevel resets it to zero.
int gLayerCounter = 0;
// Keeps the missing-frame warning to once per level.
bool gMissingFrameLogged = false;

constexpr const char* kLinkFrame = "chains_link.png";
// 4 vertices × 2 floats × 4 bytes = 32. The positions and the texture coordinates both use this
// size per link.
constexpr size_t kBytesPerLink = 32;  // 4 vertices of 2 floats

// Writing the positions through a mapped pointer when the driver offers buffer mapping.
struct BufferMapping {
    PFNGLMAPBUFFEROESPROC map = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmap = nullptr;
};

// Looked up once, on first use, so a GL context must be current at that point.
const BufferMapping& bufferMapping() {
    static const BufferMapping m = [] {
        BufferMapping b;
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (ext && std::strstr(ext, "GL_OES_mapbuffer")) {
            b.map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
            b.unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
        }
        // Both pointers or neither are kept, so callers only need to test map.
        if (!b.map || !b.unmap) b.map = nullptr, b.unmap = nullptr;
        return b;
    }();
    return m;
}

}  // namespace

Chain2Layer::Chain2Layer(Chain2* chain, int32_t worldZ) : chain_(chain), worldZ_(worldZ) {
    name_ = "Chain2Layer_" + std::to_string(gLayerCounter++);
    // A null chain gives zero links, and nothing is then buffered or drawn.
    nLinks_ = chain ? chain->nLinks() : 0;
    // A negative world z selects the gradient program in draw.
    drawGradients_ = worldZ < 0;
    spriteFrame_ = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kLinkFrame);
    if (!spriteFrame_ && !gMissingFrameLogged) {
        zlog::warn("Chain2Layer: no \"{}\" in the sprite frames; links are drawn square with the whole texture",
                   kLinkFrame);
        gMissingFrameLogged = true;
    }
    std::vector<RefPtr<FrameCoordinates>> frames = loadSpriteFrames();
    // A fallback frame covering the whole texture means the loop below never gets a null frame.
    if (frames.empty()) frames.push_back(makeRef<FrameCoordinates>(0.0f, 1.0f, 1.0f, 0.0f));
    texCoords_.resize(static_cast<size_t>(nLinks_) * 8);
    for (int i = 0; i < nLinks_; ++i) {
        FrameCoordinates* f = selectNextFrameCoordinateFrom(frames);
        const float l = f->left(), r = f->right(), t = f->top(), b = f->bottom();
        float* uv = &texCoords_[static_cast<size_t>(i) * 8];
        // Links past the threshold get the top and bottom coordinates swapped, which flips the
        // link image vertically.
        if (GameRunner::unsafeRandom() > 0.5f) {
            // Eight floats per link, in vertex order 0 to 3, matching the four position vertices
            // of that link.
            const float flipped[8] = {l, b, r, b, r, t, l, t};
            std::copy(flipped, flipped + 8, uv);
        } else {
            const float upright[8] = {l, t, r, t, r, b, l, b};
            std::copy(upright, upright + 8, uv);
        }
    }
    // The index pattern of one block of links; every block of the chain reuses it.
    const int block = std::min(nLinks_, kLinksPerDraw);
    indices_.resize(static_cast<size_t>(block) * 6);
    for (int i = 0; i < block; ++i) {
        const auto b = static_cast<GLushort>(i * 4);
        // Two triangles per link, 0-1-3 and 3-1-2. Example: link 2 has b = 8 and gets {8, 9, 11,
        // 11, 9, 10}.
        const GLushort quad[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 3),
                                  static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 1),
                                  static_cast<GLushort>(b + 2)};
        std::copy(quad, quad + 6, &indices_[static_cast<size_t>(i) * 6]);
    }
}

Chain2Layer::~Chain2Layer() {
    // Names of an earlier GL context are not this context's to delete.
    if (glGeneration_ != GLView::contextsMade()) return;
    // Zero names in the array are ignored by glDeleteBuffers, so all three can be passed together.
    if (VBOs_[0] || VBOs_[1] || VBOs_[2]) glDeleteBuffers(3, VBOs_);
    if (!VAOs_.empty()) {
        ccGLDeleteVertexArrays(static_cast<GLsizei>(VAOs_.size()), VAOs_.data());
        // The VAO binding is reset after deleting, so the state cache does not keep a deleted
        // name.
        ccGLBindVAO(0);
    }
}

void Chain2Layer::initializeLevel() {
    // Called per level, so names restart at Chain2Layer_0 and the warning can show again.
    gLayerCounter = 0;
    gMissingFrameLogged = false;
}

Chain2* Chain2Layer::chain() const { return chain_.get(); }

std::vector<RefPtr<FrameCoordinates>> Chain2Layer::loadSpriteFrames() {
    std::vector<RefPtr<FrameCoordinates>> frames;
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    auto add = [&](const std::string& name) {
        if (CCSpriteFrame* f = cache->spriteFrameByName(name))
            if (RefPtr<FrameCoordinates> c = frameCoordinatesOf(f)) frames.push_back(c);
    };
    add(kLinkFrame);
    // Adds the names with numbers 01 to 10. Frames missing from the cache are skipped.
    for (int i = 1; i <= 10; ++i) add(fmt::format("uusilinkki_{:02d}.png", i));
    return frames;
}

RefPtr<FrameCoordinates> Chain2Layer::frameCoordinatesOf(CCSpriteFrame* frame) {
    CCTexture2D* texture = frame ? frame->texture() : nullptr;
    // Textures with no pixels are skipped, so the divisions below never divide by zero.
    if (!texture || texture->pixelsWide() <= 0 || texture->pixelsHigh() <= 0) return nullptr;
    const CCRect& r = frame->rectInPixels();
    const float W = static_cast<float>(texture->pixelsWide()), H = static_cast<float>(texture->pixelsHigh());
    const float x = static_cast<float>(r.origin.x), y = static_cast<float>(r.origin.y);
    const float w = static_cast<float>(r.size.width), h = static_cast<float>(r.size.height);
    // Example: a 32x16 rect at (64,32) in a 256x128 texture gives 0.25, 0.375, 0.375, 0.25.
    return makeRef<FrameCoordinates>(y / H, (y + h) / H, (x + w) / W, x / W);
}

FrameCoordinates* Chain2Layer::selectNextFrameCoordinateFrom(const std::vector<RefPtr<FrameCoordinates>>& frames) {
    if (frames.empty()) return nullptr;
    const int32_t last = static_cast<int32_t>(frames.size()) - 1;
    // Clamping keeps the index inside the vector whatever unsafeRandomNdx returns.
    const int32_t i = std::clamp(GameRunner::unsafeRandomNdx(last), 0, last);
    return frames[static_cast<size_t>(i)].get();
}

CCSize Chain2Layer::linkFrameSize() const {
    if (spriteFrame_) return spriteFrame_->rect().size;
    const Chain2* c = chain_.get();
    // Without the frame, the size is a square of the link length, or zero when there is no chain.
    const float l = c ? c->linkLength() : 0.0f;
    return CCSize(l, l);
}

void Chain2Layer::ensureBuffers() {
    // The buffers are made only once; the first VBO name shows they exist.
    if (VBOs_[0] || nLinks_ <= 0) return;
    Chain2* c = chain_.get();
    if (!c) return;
    const auto n = static_cast<size_t>(nLinks_);
    // The context generation is recorded, so the destructor deletes names only in the context that
    // made them.
    glGeneration_ = GLView::contextsMade();
    glGenBuffers(3, VBOs_);
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
    // Positions use STREAM_DRAW because uploadPositions replaces them on every update.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * kBytesPerLink), c->verts(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * kBytesPerLink), texCoords_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
    // The element buffer holds only one block of indices.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(GLushort)), indices_.data(),
                 GL_STATIC_DRAW);
    if (ccGLHasVAO()) {
        // Rounds up. Example: with N links per block, 2N+1 links need three chunks.
        const int chunks = (nLinks_ + kLinksPerDraw - 1) / kLinksPerDraw;
        VAOs_.assign(static_cast<size_t>(chunks), 0);
        ccGLGenVertexArrays(chunks, VAOs_.data());
        for (int k = 0; k < chunks; ++k) {
            ccGLBindVAO(VAOs_[static_cast<size_t>(k)]);
            // The element-buffer binding is part of VAO state, so each VAO records it.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
            glEnableVertexAttribArray(kCCVertexAttrib_Position);
            glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
            setChunkPointers(k);
        }
        ccGLBindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The GL keeps the coordinates and indices now.
    std::vector<float>().swap(texCoords_);
    std::vector<GLushort>().swap(indices_);
}

void Chain2Layer::setChunkPointers(int chunk) {
    // Both buffers hold 32 bytes per link, so one offset serves both. Example: chunk 2 starts at 2
    // × kLinksPerDraw × 32 bytes.
    const size_t offset = static_cast<size_t>(chunk) * kLinksPerDraw * kBytesPerLink;
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[1]);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
}

void Chain2Layer::uploadPositions() {
    Chain2* c = chain_.get();
    if (!c || !VBOs_[0]) return;
    const GLsizeiptr bytes = GLsizeiptr(static_cast<size_t>(nLinks_) * kBytesPerLink);
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
    // A fresh store each time, so the driver need not wait for draws still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    const BufferMapping& m = bufferMapping();
    // Falls back to glBufferSubData when mapping is unavailable or the map call returns null.
    void* mapped = m.map ? m.map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
    if (mapped) {
        std::memcpy(mapped, c->verts(), static_cast<size_t>(bytes));
        m.unmap(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, c->verts());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Chain2Layer::onUpdated() { uploadPositions(); }

void Chain2Layer::updateGradientColors(Chain2* c) {
    if (!program_ || !c) return;
    const ccColor4F& bottom = c->gradientBottomColor();
    const ccColor4F& top = c->gradientTopColor();
    // The height is at least 1, so the divisions below never divide by zero.
    const float h = static_cast<float>(std::max(1, Defaults::screenHeight()));
    program_->setUniformLocationWith4f(gradientLocations_[0], bottom.r, bottom.g, bottom.b, bottom.a);
    program_->setUniformLocationWith4f(gradientLocations_[1], top.r, top.g, top.b, top.a);
    // The offsets become fractions of screen height. Example: start 100 and height 200 on an
    // 800-pixel screen give 0.125 and 0.375.
    program_->setUniformLocationWith1f(gradientLocations_[2], c->gradientStartOffset() / h);
    program_->setUniformLocationWith1f(gradientLocations_[3], (c->gradientStartOffset() + c->gradientHeight()) / h);
}

void Chain2Layer::draw() {
    // Reset first, so a skipped draw reports zero draw calls.
    lastDrawCalls_ = 0;
    Chain2* c = chain_.get();
    if (!c || !c->isVisible() || nLinks_ <= 0) return;
    // The program is looked up on the first draw and cached. If it is missing, program_ stays
    // null, the error is logged once and the lookup is retried on each draw.
    if (!program_) {
        CCShaderCache* cache = CCShaderCache::sharedShaderCache();
        program_ = cache->programForKey(drawGradients_ ? "PosTextureGradientFast" : kCCShader_PositionTexture_uColor);
        if (!program_) {
            if (!missingProgramLogged_)
                zlog::error("Chain2Layer \"{}\": its shader program is not loaded; the chain is not drawn", name_);
            missingProgramLogged_ = true;
            return;
        }
        if (drawGradients_) {
            // The uniform locations are cached together with the program, so they are fetched
            // once.
            const char* names[4] = {"u_color", "u_color2", "u_bottom", "u_top"};
            for (int i = 0; i < 4; ++i) gradientLocations_[i] = program_->uniformLocationForName(names[i]);
        } else {
            colorLocation_ = program_->uniformLocationForName("u_color");
        }
    }
    // Made on the first draw with the current positions; onUpdated streams them from then on.
    ensureBuffers();
    program_->use();
    // Binds texture 0 when there is no link frame or the frame has no texture.
    ccGLBindTexture2D(spriteFrame_ && spriteFrame_->texture() ? spriteFrame_->texture()->name() : 0);
    GLHelper::applyRetinaScale();
    glEnable(GL_BLEND);
    if (drawGradients_) {
        // Gradient links blend with source alpha, while the flat-colour path below uses GL_ONE for
        // the source.
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        updateGradientColors(c);
    } else {
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const ccColor4F& col = c->color();
        program_->setUniformLocationWith4f(colorLocation_, col.r, col.g, col.b, col.a);
    }
    program_->setUniformsForBuiltins();
    const int chunks = (nLinks_ + kLinksPerDraw - 1) / kLinksPerDraw;
    // Without VAOs, the element buffer and the attributes are set once for all chunks, and each
    // chunk only moves the pointers.
    if (VAOs_.empty()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    }
    for (int k = 0; k < chunks; ++k) {
        // The last chunk may be partial. Example: 2N+1 links give N, N and 1.
        const int links = std::min(kLinksPerDraw, nLinks_ - k * kLinksPerDraw);
        if (!VAOs_.empty())
            ccGLBindVAO(VAOs_[static_cast<size_t>(k)]);
        else
            setChunkPointers(k);
        // Each draw reads the shared index block from offset 0.
        glDrawElements(GL_TRIANGLES, GLsizei(links * 6), GL_UNSIGNED_SHORT, nullptr);
        ++lastDrawCalls_;
    }
    if (!VAOs_.empty()) {
        ccGLBindVAO(0);
    } else {
        // Without VAOs the buffers are unbound by hand; with VAOs, unbinding the VAO above is
        // enough.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void Chain2Layer::tick(float dt) {
    (void)dt;
    Chain2* c = chain_.get();
    if (!c) return;
    const int32_t z = c->zIndex();
    // The layer moves by the parallax offset for the chain's z, except when that z has zero speed.
    if (!ParallaxBatchNode::zeroSpeed(static_cast<float>(z))) setPosition(ParallaxBatchNode::offsetForZ(z));
}
