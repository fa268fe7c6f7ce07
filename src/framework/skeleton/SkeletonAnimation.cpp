/*
 * Drives a skeleton node. The factories create a node, and init schedules per-frame updates.
 * initWithData builds the Skeleton, AnimationStateData and AnimationState over SkeletonData that
 * several nodes may share. Each update steps the state, then updatePose resets the setup pose,
 * applies the tracks and recomputes world transforms. draw walks the draw order and turns each
 * textured slot into tinted vertices through slotVertices, gathering them into vertices_ and
 * indices_; when the texture, the blend function or the vertex limit changes, flush streams the
 * batch to GL as one indexed draw.
 */
#include "framework/skeleton/SkeletonAnimation.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>

#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCVertexBuffer.h"
#include "framework/ccGLStateCache.h"
#include "framework/skeleton/SkeletonJson.h"
#include "platform/Log.h"

namespace {

// Vertices per draw call: 16-bit indices reach 65536 of them.
constexpr size_t kMaxVerticesPerCall = 65536;

// Clamps to [0, 1] and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and values out of
// range give 0 or 255.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

// The node is created and initialised before loading, so a failed load still gives a scheduled,
// empty node; the load result is dropped and shows only through isLoaded().
RefPtr<SkeletonAnimation> SkeletonAnimation::skeletonWithFile(const std::string& skeletonFile,
                                                              const std::string& atlasFile, float scale) {
    auto node = makeRef<SkeletonAnimation>();
    node->init();
    node->initWithFile(skeletonFile, atlasFile, scale);
    return node;
}

RefPtr<SkeletonAnimation> SkeletonAnimation::skeletonWithData(skel::SkeletonData* data) {
    auto node = makeRef<SkeletonAnimation>();
    node->init();
    node->initWithData(data);
    return node;
}

SkeletonAnimation::SkeletonAnimation() = default;

// Unscheduling on destruction leaves the scheduler no entry for a freed node.
SkeletonAnimation::~SkeletonAnimation() { unscheduleUpdate(); }

bool SkeletonAnimation::init() {
    if (!CCNode::init()) return false;
    // Runs while the node is in a running scene (onEnter resumes it).
    scheduleUpdate();
    return true;
}

void SkeletonAnimation::onEnter() {
    CCNode::onEnter();
    // Scheduling again here covers a node that was unscheduled while it was out of the scene.
    scheduleUpdate();
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    // The atlas is loaded first because the JSON reader takes it as input; each failure returns
    // false and leaves the node unloaded.
    auto atlas = skel::Atlas::atlasWithFile(atlasFile);
    if (!atlas) {
        zlog::error("skeleton \"{}\" not loaded: its atlas \"{}\" is unusable", skeletonFile, atlasFile);
        return false;
    }
    auto data = skel::SkeletonJson::readSkeletonDataFile(skeletonFile, atlas.get(), scale);
    if (!data) return false;
    return initWithData(data.get());
}

bool SkeletonAnimation::initWithData(skel::SkeletonData* data) {
    if (!data) return false;
    // The node keeps its own reference to the data; the state data must exist before the
    // AnimationState built over it, and posing at once gives draw world transforms before the
    // first update.
    data_ = data;
    skeleton_ = makeRef<skel::Skeleton>(data);
    stateData_ = makeRef<skel::AnimationStateData>(data);
    state_ = makeRef<skel::AnimationState>(stateData_.get());
    updatePose();
    return true;
}

skel::TrackEntry* SkeletonAnimation::setAnimationForTrack(int trackIndex, const std::string& name, bool loop) {
    if (!state_) return nullptr;
    // Posing right away shows the new animation in this frame instead of after the next update.
    skel::TrackEntry* e = state_->setAnimation(trackIndex, name, loop);
    if (e) updatePose();
    return e;
}

skel::TrackEntry* SkeletonAnimation::addAnimationForTrack(int trackIndex, const std::string& name, bool loop,
                                                          float delay) {
    if (!state_) return nullptr;
    // Queuing behind a playing animation leaves the pose as it is, so the pose is refreshed only
    // when the track was empty and the new entry may become current at once.
    const bool wasEmpty = state_->current(trackIndex) == nullptr;
    skel::TrackEntry* e = state_->addAnimation(trackIndex, name, loop, delay);
    if (e && wasEmpty) updatePose();
    return e;
}

skel::TrackEntry* SkeletonAnimation::currentForTrack(int trackIndex) const {
    return state_ ? state_->current(trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    if (state_) state_->clearTracks();
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (state_) state_->clearTrack(trackIndex);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float seconds) {
    if (stateData_) stateData_->setMix(from, to, seconds);
}

void SkeletonAnimation::setDefaultMix(float seconds) {
    if (stateData_) stateData_->setDefaultMix(seconds);
}

// Reports 1, the normal speed, when nothing is loaded.
float SkeletonAnimation::timeScale() const { return state_ ? state_->timeScale() : 1.0f; }

void SkeletonAnimation::setTimeScale(float scale) {
    if (state_) state_->setTimeScale(scale);
}

void SkeletonAnimation::setEventListener(EventListener listener) {
    if (state_) state_->setEventListener(std::move(listener));
}

void SkeletonAnimation::setCompleteListener(CompleteListener listener) {
    if (state_) state_->setCompleteListener(std::move(listener));
}

void SkeletonAnimation::update(ccTime dt) {
    if (!state_) return;
    // A listener may drop the last other reference to this node.
    RefPtr<SkeletonAnimation> keep(this);
    state_->update(float(dt));
    updatePose();
}

void SkeletonAnimation::updatePose() {
    if (!skeleton_) return;
    // Starting from the setup pose makes bones and slots that no track keys return to setup values
    // instead of keeping earlier ones; state_ needs no check because initWithData sets it together
    // with skeleton_, and world transforms come last since they derive from the posed local
    // values.
    skeleton_->setToSetupPose();
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

size_t SkeletonAnimation::slotVertices(int slotIndex, std::vector<ccV3F_C4B_T2F>& vertices,
                                       std::vector<uint16_t>& indices) const {
    // An unloaded node, an out-of-range index or a slot without attachment adds nothing and
    // returns 0.
    if (!skeleton_ || slotIndex < 0 || size_t(slotIndex) >= skeleton_->slots().size()) return 0;
    const skel::Slot& slot = skeleton_->slots()[size_t(slotIndex)];
    const skel::Attachment* att = slot.attachment;
    if (!att) return 0;
    const auto& bones = skeleton_->bones();
    const skel::Bone& bone = bones[size_t(slot.bone)];
    const skel::Color& sk = skeleton_->color;
    // Each channel multiplies skeleton tint, slot colour, attachment colour and node colour or
    // opacity: alphas 1, 1, 0.5 with opacity 128 give 0.5 × 128 / 255 ≈ 0.251, stored by toByte as
    // 64.
    float a = sk.a * slot.color.a * att->color.a * float(opacity_) / 255.0f;
    float r = sk.r * slot.color.r * att->color.r * float(color_.r) / 255.0f;
    float g = sk.g * slot.color.g * att->color.g * float(color_.g) / 255.0f;
    float b = sk.b * slot.color.b * att->color.b * float(color_.b) / 255.0f;
    // For a premultiplied texture, or none, with opacityModifyRGB on, RGB is scaled by alpha as
    // premultiplied images expect.
    const bool premultiplied = !att->texture || att->texture->hasPremultipliedAlpha();
    if (premultiplied && opacityModifyRGB_) r *= a, g *= a, b *= a;
    // Every vertex of the slot gets this one colour, which draw relies on when it checks only the
    // first vertex's alpha.
    const ccColor4B c{toByte(r), toByte(g), toByte(b), toByte(a)};
    const size_t first = vertices.size();
    // Texture coordinates are read as the pair starting at uv in att->uvs; a missing pair gives
    // (0, 0).
    auto put = [&](float wx, float wy, size_t uv) {
        ccV3F_C4B_T2F v;
        v.vertices = {wx, wy, vertexZ_};
        v.colors = c;
        v.texCoords = {uv + 1 < att->uvs.size() ? att->uvs[uv] : 0.0f, uv + 1 < att->uvs.size() ? att->uvs[uv + 1] : 0.0f};
        vertices.push_back(v);
    };

    if (att->kind == skel::Attachment::Kind::Region) {
        // A region's four corners are eight floats in att->offset, in bone space, each moved to
        // skeleton space by the slot's bone.
        for (size_t k = 0; k < 4; ++k) {
            float wx, wy;
            bone.localToWorld(att->offset[k * 2], att->offset[k * 2 + 1], wx, wy);
            put(wx, wy, k * 2);
        }
        // Two triangles, 0-1-2 and 2-3-0, shifted by first so they point at this slot's vertices
        // within the batch.
        for (uint16_t i : {0, 1, 2, 2, 3, 0}) indices.push_back(uint16_t(first + i));
        return 4;
    }

    const size_t count = size_t(att->vertexCount);
    if (!att->weighted()) {
        for (size_t k = 0; k < count; ++k) {
            float wx, wy;
            bone.localToWorld(att->vertices[k * 2], att->vertices[k * 2 + 1], wx, wy);
            put(wx, wy, k * 2);
        }
    } else {
        // bi walks weightBones, which holds per vertex a count n then n bone indices; wi walks
        // weightData in triples x, y, weight, one per influence. For example weightBones {2, 3, 5}
        // with weights 0.25 and 0.75 puts the vertex at 0.25 × bone 3's point plus 0.75 × bone
        // 5's.
        size_t bi = 0, wi = 0;
        for (size_t k = 0; k < count; ++k) {
            const int n = att->weightBones[bi++];
            float wx = 0, wy = 0;
            for (int j = 0; j < n; ++j, wi += 3) {
                const skel::Bone& influence = bones[size_t(att->weightBones[bi++])];
                float bx, by;
                influence.localToWorld(att->weightData[wi], att->weightData[wi + 1], bx, by);
                wx += bx * att->weightData[wi + 2];
                wy += by * att->weightData[wi + 2];
            }
            put(wx, wy, k * 2);
        }
    }
    // Mesh triangle indices count from the mesh's first vertex, so each is shifted by first.
    for (uint16_t i : att->triangles) indices.push_back(uint16_t(first + i));
    return count;
}

void SkeletonAnimation::flush(CCTexture2D* texture, const ccBlendFunc& blend) {
    // Without vertices or a texture nothing is drawn, but the buffers are still emptied; draw's
    // first flush takes this path with a null texture.
    if (vertices_.empty() || !texture) {
        vertices_.clear();
        indices_.clear();
        return;
    }
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLBindTexture2D(texture->name());
    // With no vertex array object bound, the attribute pointers below apply to the default vertex
    // state.
    ccGLBindVAO(0);
    // The pose changes every frame: vertices and indices are streamed into buffer objects.
    ccStreamVertexData(vertices_.data(), vertices_.size() * sizeof(ccV3F_C4B_T2F));
    ccStreamIndexData(indices_.data(), indices_.size() * sizeof(uint16_t));
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const uint8_t* base = nullptr;
    // base is null, so each pointer is a byte offset into the streamed vertex buffer, found with
    // offsetof; colours are normalised so bytes 0–255 reach the shader as 0–1.
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    // Indices are 16-bit, which is why a batch holds at most 65536 vertices.
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ccAddDrawCalls(1);
    // clear keeps the vectors' capacity, so later batches reuse the memory.
    vertices_.clear();
    indices_.clear();
}

void SkeletonAnimation::draw() {
    if (!skeleton_) return;
    // The program is chosen on first draw, the stock position-texture-colour one when none was
    // set.
    if (!shaderProgram()) setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();

    CCTexture2D* batchTexture = nullptr;
    // batchBlend has no value before the first slot, but the first flush never reads it because
    // batchTexture is still null.
    ccBlendFunc batchBlend;
    for (int slotIndex : skeleton_->drawOrder()) {
        const skel::Slot& slot = skeleton_->slots()[size_t(slotIndex)];
        if (!slot.attachment || !slot.attachment->texture) continue;
        CCTexture2D* texture = slot.attachment->texture.get();
        const bool pma = texture->hasPremultipliedAlpha();
        ccBlendFunc blend = blendFunc_;
        // Normal mode keeps the node's blend function, except that the premultiplied {ONE,
        // ONE_MINUS_SRC_ALPHA} becomes {SRC_ALPHA, ONE_MINUS_SRC_ALPHA} for a straight-alpha
        // texture; additive likewise picks ONE or SRC_ALPHA as source, with destination ONE.
        switch (slot.data->blendMode) {
        case skel::BlendMode::Normal:
            if (!pma && blend == ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}) blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
            break;
        case skel::BlendMode::Additive: blend = {pma ? GLenum(GL_ONE) : GLenum(GL_SRC_ALPHA), GL_ONE}; break;
        case skel::BlendMode::Multiply: blend = {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}; break;
        case skel::BlendMode::Screen: blend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR}; break;
        }
        // The count is known before building, so a batch that would pass the limit is flushed
        // first: with 65000 queued, a 600-vertex mesh starts a new draw call.
        const size_t needed = slot.attachment->kind == skel::Attachment::Kind::Region ? 4 : size_t(slot.attachment->vertexCount);
        if (texture != batchTexture || !(blend == batchBlend) || vertices_.size() + needed > kMaxVerticesPerCall) {
            flush(batchTexture, batchBlend);
            batchTexture = texture;
            batchBlend = blend;
        }
        const size_t before = vertices_.size(), beforeIndices = indices_.size();
        if (slotVertices(slotIndex, vertices_, indices_) == 0) continue;
        // All of a slot's vertices share one colour, so a zero alpha on the first removes the
        // whole slot again, unless the destination factor is GL_ONE.
        if (vertices_[before].colors.a == 0 && blend.dst != GL_ONE) {
            // Fully transparent: nothing to draw.
            vertices_.resize(before);
            indices_.resize(beforeIndices);
        }
    }
    // Draws the last batch left after the loop.
    flush(batchTexture, batchBlend);
}
