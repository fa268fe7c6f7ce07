/*
 * Keeps polygons per identifier, sprites that transform their own copy of one, and an atlas that
 * packs many such polygons into one vertex buffer. A sprite copies the cached polygon into its own
 * vertices and points its polygon record at them. The batch node hands that record, a count and a
 * pointer, to the atlas, so the atlas reads the sprite's live vertices. Updating a record marks
 * the atlas dirty, and drawPolys then packs every record's vertices into one upload array and
 * draws them as one triangle list.
 */
#include "render/CCPolySprite.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "platform/Log.h"

// ---- PolySpriteCache ----

PolySpriteCache* PolySpriteCache::instance() {
    static PolySpriteCache cache;
    return &cache;
}

void PolySpriteCache::preloadPolyShapesOfSheet(const std::string&) {}

const ccV2F_C4B_T2F_Poly* PolySpriteCache::polyForID(const std::string& polyID, const CCRect& rect) {
    // The lookup is by identifier alone: a later call with the same identifier but another
    // rectangle gets the polygon built for the first rectangle.
    auto it = polygonsByID_.find(polyID);
    if (it == polygonsByID_.end()) {
        // poly.verts points into this Stored's vector, so the vector must not grow once the record
        // is set.
        auto stored = std::make_unique<Stored>();
        const float w = float(rect.size.width), h = float(rect.size.height);
        // Two triangles, (0,0)(w,0)(0,h) and (0,h)(w,0)(w,h), with colours and texture coordinates
        // left at zero for each sprite to fill in.
        for (const auto& p : {ccVertex2F{0, 0}, ccVertex2F{w, 0}, ccVertex2F{0, h}, ccVertex2F{0, h}, ccVertex2F{w, 0},
                              ccVertex2F{w, h}})
            stored->verts.push_back(ccV2F_C4B_T2F{p, {0, 0, 0, 0}, {0, 0}});
        stored->poly = {uint32_t(stored->verts.size()), stored->verts.data()};
        it = polygonsByID_.emplace(polyID, std::move(stored)).first;
    }
    return &it->second->poly;
}

// ---- CCPolySprite ----

RefPtr<CCSprite> CCPolySprite::spriteWithSpriteFrame(CCSpriteFrame* frame, const std::string&) {
    return CCSprite::spriteWithSpriteFrame(frame);
}

RefPtr<CCSprite> CCPolySprite::spriteWithSpriteFrameName(const std::string& name, const std::string& polyID) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame) {
        zlog::error("CCPolySprite: sprite frame \"{}\" is not loaded", name);
        return nullptr;
    }
    return spriteWithSpriteFrame(frame, polyID);
}

RefPtr<CCSprite> CCPolySprite::spriteWithName(const std::string& name) { return spriteWithSpriteFrameName(name, name); }

bool CCPolySprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const std::string& polyID) {
    // The sprite's copy lets it transform and colour vertices without touching the shared polygon;
    // polygon_ is set after the assign because it points into polygonVerts_, which must not be
    // resized afterwards.
    untransformedPolygon_ = PolySpriteCache::instance()->polyForID(polyID, rect);
    polygonInited_ = true;
    polygonVerts_.assign(untransformedPolygon_->verts, untransformedPolygon_->verts + untransformedPolygon_->count);
    polygon_ = {uint32_t(polygonVerts_.size()), polygonVerts_.data()};
    setDirty(true);
    if (!CCSprite::initWithTexture(texture, rect, rotated)) return false;
    updateColor();
    return true;
}

bool CCPolySprite::initWithSpriteFrame(CCSpriteFrame* frame, const std::string& polyID) {
    if (!frame) return false;
    if (!initWithTexture(frame->texture(), frame->rect(), false, polyID)) return false;
    setDisplayFrame(frame);
    return true;
}

void CCPolySprite::updateTransform() {
    if (isDirty() && polygonInited_) {
        if (!updateTransformToBatch()) {
            // Collapsing every vertex to the origin leaves zero-area triangles, so the sprite
            // draws nothing while its transform cannot be had.
            for (auto& v : polygonVerts_) v.vertices = {0, 0};
        } else {
            const CCAffineTransform& t = transformToBatch_;
            // Flips mirror about the content centre: with offset 0 and width 32, cx is 16 and x =
            // 0 becomes 32.
            const double cx = offsetPosition_.x + contentSize_.width / 2;
            const double cy = offsetPosition_.y + contentSize_.height / 2;
            for (size_t i = 0; i < polygonVerts_.size() && i < untransformedPolygon_->count; ++i) {
                double x = untransformedPolygon_->verts[i].vertices.x + offsetPosition_.x;
                double y = untransformedPolygon_->verts[i].vertices.y + offsetPosition_.y;
                if (flipX_) x = 2 * cx - x;
                if (flipY_) y = 2 * cy - y;
                // Affine map into batch space: x' = a x + c y + tx, y' = b x + d y + ty.
                polygonVerts_[i].vertices = {float(t.tx + x * t.a + y * t.c), float(t.ty + x * t.b + y * t.d)};
            }
        }
        if (auto* atlas = dynamic_cast<CCPolyTextureAtlas*>(textureAtlas_);
            atlas && atlasIndex_ != CCSpriteIndexNotInitialized)
            atlas->updatePoly(polygon_, atlasIndex_);
        recursiveDirty_ = false;
        setDirty(false);
    }
    updateChildTransforms();
}

void CCPolySprite::updateColor() {
    const ccColor4B c = quadColor();
    for (auto& v : polygonVerts_) v.colors = c;
    // Outside a batch there is no atlas record to refresh, so the quad corners take the colour as
    // well.
    if (!batchNode_) {
        quad_.bl.colors = quad_.br.colors = quad_.tl.colors = quad_.tr.colors = c;
        return;
    }
    auto* atlas = dynamic_cast<CCPolyTextureAtlas*>(textureAtlas_);
    // With an atlas slot the record is pushed at once, which marks the atlas dirty; otherwise the
    // sprite is marked dirty for the next updateTransform.
    if (atlas && atlasIndex_ != CCSpriteIndexNotInitialized)
        atlas->updatePoly(polygon_, atlasIndex_);
    else
        setDirty(true);
}

void CCPolySprite::setTextureCoords(const CCRect& rect) {
    if (!batchNode_) CCSprite::setTextureCoords(rect);
    // Inside a batch the atlas texture gives the size to normalise by; outside it, the sprite's
    // own texture does.
    CCTexture2D* tex = batchNode_ && textureAtlas_ ? textureAtlas_->texture() : texture_.get();
    if (!tex || !untransformedPolygon_) return;
    const double W = tex->pixelsWide(), H = tex->pixelsHigh();
    for (size_t i = 0; i < polygonVerts_.size() && i < untransformedPolygon_->count; ++i) {
        const ccVertex2F& u = untransformedPolygon_->verts[i].vertices;
        // The frame origin plus the vertex, over the texture size, with y counted down from the
        // rectangle's top: a 32 by 16 rect at (64,0) on a 256 texture maps vertex (0,0) to (0.25,
        // 0.0625).
        polygonVerts_[i].texCoords = {float((rect.origin.x + u.x) / W),
                                      float((rect.origin.y + rect.size.height - u.y) / H)};
    }
}

// ---- CCPolyTextureAtlas ----

namespace {

// Points the position, colour and texture-coordinate attributes at ccV2F_C4B_T2F vertices in the
// bound array buffer.
void polyVertexAttribPointers() {
    constexpr GLsizei stride = sizeof(ccV2F_C4B_T2F);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    // Colours are four unsigned bytes normalised to 0..1, starting 8 bytes into each 20-byte
    // vertex, after the two position floats.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(ccV2F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ccV2F_C4B_T2F, texCoords)));
}

}  // namespace

CCPolyTextureAtlas::~CCPolyTextureAtlas() = default;

RefPtr<CCPolyTextureAtlas> CCPolyTextureAtlas::atlasWithTexture(CCTexture2D* texture, unsigned capacity) {
    auto a = makeRef<CCPolyTextureAtlas>();
    return a->initWithTexture(texture, capacity) ? a : nullptr;
}

bool CCPolyTextureAtlas::initWithFile(const std::string& file, unsigned capacity) {
    CCTexture2D* tex = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!tex) return false;  // logged by the cache
    return initWithTexture(tex, capacity);
}

bool CCPolyTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    // Capacities above kMaxCapacity are refused before any GL object is made.
    if (capacity > kMaxCapacity) {
        zlog::error("CCPolyTextureAtlas: capacity {} over the limit of {} polygons", capacity, kMaxCapacity);
        return false;
    }
    texture_ = texture;
    polyCapacity_ = capacity;
    // Each polygon is budgeted 30 vertices, ten triangles, so a capacity of 10 reserves 300; the
    // buffer is created zeroed at that size.
    vertexCapacity_ = 30 * capacity;
    totalPolys_ = totalVerts_ = 0;
    polys_.assign(polyCapacity_, {});
    upload_.assign(vertexCapacity_, {});
    glGenBuffers(1, &buffersVBO_[0]);
    // With vertex array objects the attribute layout is recorded once here; without them drawPolys
    // sets it on every draw.
    if (ccGLHasVAO()) {
        ccGLGenVertexArrays(1, &VAOname_);
        ccGLBindVAO(VAOname_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * upload_.size()), upload_.data(), GL_DYNAMIC_DRAW);
    if (VAOname_) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        polyVertexAttribPointers();
        ccGLBindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    dirty_ = true;
    return true;
}

// Sums only the first totalPolys_ records; it is rerun after every change, so each change costs
// one pass over the polygons.
unsigned CCPolyTextureAtlas::calcVertexCount() const {
    unsigned n = 0;
    for (unsigned i = 0; i < totalPolys_; ++i) n += polys_[i].count;
    return n;
}

ccV2F_C4B_T2F_Poly* CCPolyTextureAtlas::polys() {
    // Callers may rewrite records through the pointer, so the atlas is marked for re-upload up
    // front.
    dirty_ = true;
    return polys_.data();
}

void CCPolyTextureAtlas::updatePoly(const ccV2F_C4B_T2F_Poly& poly, unsigned index) {
    if (index >= polyCapacity_) {
        zlog::error("CCPolyTextureAtlas: updatePoly index {} outside capacity {}", index, polyCapacity_);
        return;
    }
    // An index past the end extends the count: updating index 5 with 2 polygons makes 6, and
    // records 2 to 4 keep whatever they held.
    totalPolys_ = std::max(totalPolys_, index + 1);
    polys_[index] = poly;
    totalVerts_ = calcVertexCount();
    dirty_ = true;
}

void CCPolyTextureAtlas::insertPoly(const ccV2F_C4B_T2F_Poly& poly, unsigned index) {
    if (totalPolys_ >= polyCapacity_ || index >= polyCapacity_) {
        zlog::error("CCPolyTextureAtlas: insertPoly at {} into an atlas of {}/{} polygons", index, totalPolys_,
                    polyCapacity_);
        return;
    }
    const unsigned oldCount = totalPolys_++;
    if (index < oldCount)
        std::move_backward(polys_.begin() + index, polys_.begin() + oldCount, polys_.begin() + oldCount + 1);
    polys_[index] = poly;
    totalVerts_ = calcVertexCount();
    dirty_ = true;
}

void CCPolyTextureAtlas::removePolyAtIndex(unsigned index) {
    if (index >= totalPolys_) {
        zlog::error("CCPolyTextureAtlas: removePolyAtIndex {} of {} polygons", index, totalPolys_);
        return;
    }
    // Later records shift down one; the freed last slot keeps a stale record outside totalPolys_.
    std::move(polys_.begin() + index + 1, polys_.begin() + totalPolys_, polys_.begin() + index);
    --totalPolys_;
    totalVerts_ = calcVertexCount();
    dirty_ = true;
}

// Only the counters reset; with no vertices drawPolys returns before packing, so the stale records
// are never read.
void CCPolyTextureAtlas::removeAllPolys() { totalPolys_ = totalVerts_ = 0; }

bool CCPolyTextureAtlas::resizePolyCapacity(unsigned polyCapacity, unsigned vertexCapacity) {
    if (polyCapacity > kMaxCapacity) {
        zlog::error("CCPolyTextureAtlas: capacity {} over the limit of {} polygons; the atlas keeps its {}",
                    polyCapacity, kMaxCapacity, totalPolys_);
        return false;
    }
    try {
        polys_.resize(polyCapacity);
        upload_.resize(vertexCapacity);
    } catch (const std::bad_alloc&) {
        zlog::error("CCPolyTextureAtlas: out of memory growing to {} polygons", polyCapacity);
        return false;
    }
    polyCapacity_ = polyCapacity;
    vertexCapacity_ = vertexCapacity;
    totalPolys_ = std::min(totalPolys_, polyCapacity_);
    totalVerts_ = calcVertexCount();
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
    // The GPU store is reallocated empty at the new size; dirty_ makes the next draw refill it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * vertexCapacity_), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    dirty_ = true;
    return true;
}

void CCPolyTextureAtlas::drawPolys() {
    glDisable(GL_STENCIL_TEST);
    ccGLBindTexture2D(texture_ ? texture_->name() : 0);
    if (totalVerts_ == 0) return;
    if (dirty_) {
        if (upload_.size() < totalVerts_) upload_.resize(totalVerts_);
        size_t at = 0;
        // Records are packed end to end: counts 6 and 12 put the second polygon at vertex 6, 18
        // vertices in all; a record without a vertex pointer still advances by its count.
        for (unsigned i = 0; i < totalPolys_; ++i) {
            const ccV2F_C4B_T2F_Poly& p = polys_[i];
            if (p.verts && p.count) std::copy_n(p.verts, p.count, upload_.begin() + ptrdiff_t(at));
            at += p.count;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        // The store is reallocated at exactly totalVerts_ vertices before the copy, so its size
        // follows the packed data rather than vertexCapacity_.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * totalVerts_), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * totalVerts_), upload_.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        dirty_ = false;
    }
    if (VAOname_) {
        ccGLBindVAO(VAOname_);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(totalVerts_));
        ccGLBindVAO(0);
    } else {
        // Without a vertex array object the buffer, attribute flags and pointers are set on each
        // draw.
        glBindBuffer(GL_ARRAY_BUFFER, buffersVBO_[0]);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        polyVertexAttribPointers();
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(totalVerts_));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ccAddDrawCalls(1);
}

std::string CCPolyTextureAtlas::description() const {
    return fmt::format("<CCPolyTextureAtlas = {} | totalVerts =  {}>", static_cast<const void*>(this), totalVerts_);
}

// ---- CCPolySpriteBatchNode ----

RefPtr<CCPolySpriteBatchNode> CCPolySpriteBatchNode::batchNodeWithTexture(CCTexture2D* texture, unsigned capacity) {
    auto b = makeRef<CCPolySpriteBatchNode>();
    return b->initWithTexture(texture, capacity) ? b : nullptr;
}

bool CCPolySpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned capacity) {
    if (!initSilently()) return false;
    if (!texture) {
        zlog::error("CCPolySpriteBatchNode: no texture");
        return false;
    }
    return initWithAtlas(CCPolyTextureAtlas::atlasWithTexture(texture, capacity), capacity,
                         kCCShader_PositionTextureColor);
}

void CCPolySpriteBatchNode::addChild(CCNode* child, int z, int tag) {
    // A null child is passed on to the base class; any other non-polygon node is logged and left
    // out.
    if (child && !dynamic_cast<CCPolySprite*>(child)) {
        zlog::error("CCPolySpriteBatchNode: only polygon sprites can be children");
        return;
    }
    CCSpriteBatchNode::addChild(child, z, tag);
    releaseChildLeftOutOfAtlas(child);
}

bool CCPolySpriteBatchNode::increaseAtlasCapacity(unsigned polys, unsigned nVerts) {
    // Grows by a third with integer division: 12 polygons become 16, and 301 vertices become 401.
    return polyAtlas()->resizePolyCapacity(polys * 4 / 3, nVerts * 4 / 3);
}

bool CCPolySpriteBatchNode::makeRoomForQuad(CCSprite* sprite) {
    CCPolyTextureAtlas* atlas = polyAtlas();
    auto* poly = dynamic_cast<CCPolySprite*>(sprite);
    const unsigned count = poly ? poly->polygon().count : 0;
    // Room means one more polygon and this sprite's vertices both fit; a non-polygon sprite counts
    // as zero vertices.
    if (atlas->polyCapacity() >= atlas->totalPolys() + 1 && atlas->vertexCapacity() >= atlas->totalVerts() + count)
        return true;
    // Growth starts one above the larger of capacity and need: a full 10-polygon atlas using 280
    // of 300 vertices, given a 6-vertex sprite, asks for 12 and 301, so 16 and 401.
    if (increaseAtlasCapacity(std::max(atlas->polyCapacity(), atlas->totalPolys() + 1) + 1,
                              std::max(atlas->vertexCapacity(), atlas->totalVerts() + count) + 1))
        return true;
    zlog::error("CCPolySpriteBatchNode: atlas cannot grow; sprite not drawn");
    // An unset atlas index keeps updateTransform and updateColor from pushing the sprite's record.
    if (sprite) sprite->setAtlasIndex(CCSpriteIndexNotInitialized);
    return false;
}

void CCPolySpriteBatchNode::insertSpriteIntoAtlas(CCSprite* sprite, unsigned index) {
    // The atlas keeps a copy of the record, whose pointer still leads to the sprite's own
    // vertices.
    if (auto* poly = dynamic_cast<CCPolySprite*>(sprite)) polyAtlas()->insertPoly(poly->polygon(), index);
}

void CCPolySpriteBatchNode::swapAtlasEntries(unsigned oldIndex, unsigned newIndex) {
    ccV2F_C4B_T2F_Poly* polys = polyAtlas()->polys();
    std::swap(polys[oldIndex], polys[newIndex]);
}

void CCPolySpriteBatchNode::removeAtlasEntry(unsigned index) {
    if (index < polyAtlas()->totalPolys()) polyAtlas()->removePolyAtIndex(index);
}

void CCPolySpriteBatchNode::appendChild(CCSprite* sprite) {
    if (dynamic_cast<CCPolySprite*>(sprite)) CCSpriteBatchNode::appendChild(sprite);
}

void CCPolySpriteBatchNode::insertChild(CCSprite* sprite, unsigned index) {
    if (dynamic_cast<CCPolySprite*>(sprite)) CCSpriteBatchNode::insertChild(sprite, index);
}

void CCPolySpriteBatchNode::draw() {
    if (!textureAtlas_ || polyAtlas()->totalPolys() == 0) return;
    if (prepareToDrawAtlas()) polyAtlas()->drawPolys();
}
