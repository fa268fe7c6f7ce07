/*
 * Draws the ghosts of saved runs from a ZentRunArchive for one target layer as textured quads:
 * every sprite in one indexed draw, every rope in one more. Each active run owns kSlotsPerGhost
 * consecutive sprite slots of four vertices in verts_ and texCoords_: in the air, the first slot
 * is the body and the next six the tentacles; when walking, only the second slot shows a walk
 * picture. Each draw refills the run queue, places or hides slots, lets ensureGL make the program,
 * rope texture and buffers on demand, streams the arrays and draws tinted with the level's
 * gradient colours for the layer's depth. A run's frameCounters hold tentacle animation in entries
 * 0 to 5 and the walk cycle in entry 6.
 */
#include "replay/SimpleSavedZentLayer.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/GameRunner.h"
#include "framework/CCGLProgram.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSpriteFrame.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/ccGLStateCache.h"
#include "replay/RunFrame.h"
#include "replay/SavedRun.h"
#include "replay/ZentRunArchive.h"
#include "level/TextureStore.h"
#include "level/ZentLevelLoader.h"
#include "physics/ChipmunkHelper.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"
#include "scene/GameSimulationLayer.h"

namespace {

// Most ghosts shown at once in target layers 0, 1 and 2; any other layer gets 0, so nSprites_ is 0
// and draw returns at once.
constexpr int kMaxZents[3] = {150, 150, 110};
// For tentacle k, how many draws each animation picture is held: tentacle 0 moves to the next
// picture every 2 draws, tentacle 1 every 6.
constexpr int kTentacleDivisors[6] = {2, 6, 3, 4, 5, 3};
// Length factor of tentacle k, used by scaleForNdx; the first three belong to the left fan and the
// last three to the right.
constexpr float kTentacleLengths[6] = {0.6f, 0.75f, 0.6f, 0.7f, 0.85f, 0.7f};
constexpr int kTentacleFrameCount = 21;
constexpr int kWalkFrameCount = 8;
// A walk cycle lasts 24 draws at 3 draws per picture, which walks through all 8 walk pictures.
constexpr int kWalkCycle = 24;
constexpr int kWalkFramesPerSprite = 3;
constexpr float kBodyScale = 0.54f;
constexpr float kFullSpeed = 200.0f;
constexpr float kFanAngleSlow = 1.7453293f;      // 100 degrees
constexpr float kFanAngleSlowRope = 2.268928f;   // 130 degrees
constexpr float kFanAngleFast = 2.9670596f;      // 170 degrees
constexpr float kDegree = 0.017453292f;
// A rope is drawn as a band twice this wide, 1.5 units.
constexpr float kRopeHalfWidth = 0.75f;
constexpr const char* kBodyFrame = "rollistajat_pallo.png";
constexpr const char* kRopeTexture = "mini_zent_rope.png";

struct BufferMapping {
    PFNGLMAPBUFFEROESPROC map = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmap = nullptr;
};

// Looked up once per process; both entry points are kept only if the extension is listed and both
// resolve, otherwise neither is, so streamBuffer never maps without being able to unmap.
const BufferMapping& bufferMapping() {
    static const BufferMapping m = [] {
        BufferMapping b;
        if (ccGLHasExtension("GL_OES_mapbuffer")) {
            b.map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
            b.unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
        }
        if (!b.map || !b.unmap) b.map = nullptr, b.unmap = nullptr;
        return b;
    }();
    return m;
}

// Fresh storage for the buffer, then the data written through a mapping (or a sub-data upload
// where mapping is missing).
void streamBuffer(GLuint buffer, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
    // With zero bytes the buffer is left with empty storage and no mapping is tried.
    if (bytes == 0) return;
    const BufferMapping& m = bufferMapping();
    // A null mapping, like a missing extension, falls back to glBufferSubData.
    void* mapped = m.map ? m.map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
    if (mapped) {
        std::memcpy(mapped, data, bytes);
        m.unmap(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
    }
}

cpVect rotated(cpVect v, float angle) { return cpvrotate(v, cpvforangle(angle)); }

ccVertex2F vertex(cpVect p) { return ccVertex2F{static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

FrameData FrameData::initWithWidth(float width, float height, float left, float right, float bottom, float top) {
    FrameData f;
    f.width = width;
    f.height = height;
    f.left = left;
    f.right = right;
    f.bottom = bottom;
    f.top = top;
    return f;
}

int SimpleSavedZentLayer::maxZentsForTargetLayer(int targetLayer) {
    return targetLayer >= 0 && targetLayer < 3 ? kMaxZents[targetLayer] : 0;
}

// Example: tentacle 4 at speed factor 0.5 and effective scale 1 gives 1 * 0.85 * 0.9 * 0.7 =
// 0.5355; below 0.7 the speed factor no longer shrinks the tentacles.
double SimpleSavedZentLayer::scaleForNdx(int k, float speedFactor, double effectiveScale) {
    return effectiveScale * kTentacleLengths[k] * 0.9 * std::max(speedFactor, 0.7f);
}

// Order matters here: loadFrames fills the picture data the sprites use, capacity is fixed from
// the archive before any slot is written, and updateRunQueue must come before
// randomizeStartFrames, which only touches active runs.
RefPtr<SimpleSavedZentLayer> SimpleSavedZentLayer::initWithArchive(ZentRunArchive* archive, int targetLayer) {
    RefPtr<SimpleSavedZentLayer> layer(new SimpleSavedZentLayer());
    SimpleSavedZentLayer& l = *layer;
    l.targetLayer_ = targetLayer;
    l.name_ = fmt::format("ZentRunLayer_SYS_{}", targetLayer);
    l.worldZ_ = ZentRunArchive::zForLayer(targetLayer);
    l.runArchive_ = archive;
    l.loadFrames();
    if (CCSpriteFrame* body = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kBodyFrame)) {
        l.texture_ = body->texture();
        l.textureName_ = l.texture_ ? l.texture_->name() : 0;
    }
    const int runs = archive ? static_cast<int>(archive->savedRunsOfLayer(targetLayer).size()) : 0;
    // Capacity is fixed now: no more ghosts than the archive had runs for this layer at this
    // moment, capped by the layer's maximum. For example, 40 runs in layer 2 give 40 places, 300
    // runs give 110.
    l.maxZentsInLayer_ = std::min(runs, maxZentsForTargetLayer(targetLayer));
    l.nSprites_ = kSlotsPerGhost * l.maxZentsInLayer_;
    l.nVerts_ = 4 * l.nSprites_;
    // Every vertex starts at the hidden coordinate, the same state hideSpriteOfIndex leaves a slot
    // in.
    const ccVertex2F hidden{kHiddenCoordinate, kHiddenCoordinate};
    l.verts_.assign(static_cast<size_t>(l.nVerts_), hidden);
    l.texCoords_.assign(static_cast<size_t>(l.nVerts_), ccVertex2F{});
    l.ropeVerts_.assign(static_cast<size_t>(kRopeVertsPerGhost * l.maxZentsInLayer_), ccVertex2F{});
    l.ropeTexCoords_.resize(l.ropeVerts_.size());
    // Rope texture coordinates never change: each rope is six vertices, two triangles, taking
    // these UVs in the order appendRopeOf writes its corners, so ensureGL uploads them once.
    const ccVertex2F ropeUV[6] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < l.ropeTexCoords_.size(); ++i) l.ropeTexCoords_[i] = ropeUV[i % 6];
    l.indices_.resize(static_cast<size_t>(l.nSprites_) * 6);
    // Sprite j uses vertices 4j to 4j+3 as triangles (0,1,3) and (3,1,2); the indices are
    // GLushort, so vertex numbers must stay below 65536.
    for (int j = 0; j < l.nSprites_; ++j) {
        const auto b = static_cast<GLushort>(4 * j);
        const GLushort quad[6] = {b, static_cast<GLushort>(b + 1), static_cast<GLushort>(b + 3),
                                  static_cast<GLushort>(b + 3), static_cast<GLushort>(b + 1),
                                  static_cast<GLushort>(b + 2)};
        std::copy(quad, quad + 6, &l.indices_[static_cast<size_t>(j) * 6]);
    }
    l.updateRunQueue();
    l.randomizeStartFrames();
    GameRunner* world = GameRunner::instance();
    // Without a running game or a level loader the gradient colours keep their defaults.
    if (ZentLevelLoader* loader = world ? world->levelLoader() : nullptr) {
        l.gradientBottomColor_ = loader->lowerColorForZ(l.worldZ_);
        l.gradientTopColor_ = loader->upperColorForZ(l.worldZ_);
    }
    return layer;
}

SimpleSavedZentLayer::~SimpleSavedZentLayer() {
    // Names of an earlier GL context are not this context's to delete.
    if (glGeneration_ == 0 || glGeneration_ != GLView::contextsMade()) return;
    glDeleteBuffers(3, VBOs_);
    glDeleteBuffers(2, ropeVBOs_);
    if (VAOname_) {
        ccGLDeleteVertexArrays(1, &VAOname_);
        ccGLBindVAO(0);
    }
}

const std::string& SimpleSavedZentLayer::uniqueName() const {
    // Named after the node's place in the scene graph, as the level's table expects.
    uniqueName_ = fmt::format("RUN_ARCHIVE_{}", zOrder());
    return uniqueName_;
}

void SimpleSavedZentLayer::loadFrames() {
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    allFrames_.clear();
    // The order sets the indices: 21 tentacle pictures first, then 8 walk pictures, then the body;
    // the i < kTentacleFrameCount tests below rely on it.
    for (int i = 1; i <= kTentacleFrameCount; ++i) allFrames_.push_back(fmt::format("pikkulonkero_v2{:04d}.png", i));
    for (int i = 1; i <= kWalkFrameCount; ++i) allFrames_.push_back(fmt::format("jalkavipellys{:04d}.png", i));
    allFrames_.push_back(kBodyFrame);
    int missing = 0;
    for (size_t i = 0; i < allFrames_.size(); ++i) {
        CCSpriteFrame* frame = cache->spriteFrameByName(allFrames_[i]);
        CCTexture2D* texture = frame ? frame->texture() : nullptr;
        // A missing picture is skipped, not replaced, so later pictures of its group move down one
        // place and the list gets shorter; the users check list sizes before indexing.
        if (!texture || texture->pixelsWide() <= 0 || texture->pixelsHigh() <= 0) {
            ++missing;
            continue;
        }
        const CCRect& px = frame->rectInPixels();
        const float PW = static_cast<float>(texture->pixelsWide()), PH = static_cast<float>(texture->pixelsHigh());
        const float x = static_cast<float>(px.origin.x), y = static_cast<float>(px.origin.y);
        const float w = static_cast<float>(px.size.width), h = static_cast<float>(px.size.height);
        const float W = static_cast<float>(frame->rect().size.width), H = static_cast<float>(frame->rect().size.height);
        // Half sizes in points, then the picture's bounds as 0..1 texture coordinates. Example: x
        // = 64, w = 32 in a 256-pixel-wide texture gives left 0.25 and right 0.375; bottom takes
        // (y+h)/PH and top y/PH.
        FrameData data = FrameData::initWithWidth(W / 2, H / 2, x / PW, (x + w) / PW, (y + h) / PH, y / PH);
        if (static_cast<int>(i) < kTentacleFrameCount) {
            // A tentacle runs along its picture's longer side; that is its length along the
            // drawing direction.
            data.width = std::max(W, H) / 2;
            data.height = std::min(W, H) / 2;
        }
        frameDatas_[allFrames_[i]] = data;
        (static_cast<int>(i) < kTentacleFrameCount ? tentacleFrames_ : runFrames_).push_back(data);
    }
    if (missing) zlog::warn("{}: {} of the ghost pictures are not in the sprite frames; ghosts miss them", name_, missing);
}

void SimpleSavedZentLayer::onLevelRestart() {
    if (CCSpriteFrame* body = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(kBodyFrame)) {
        texture_ = body->texture();
        textureName_ = texture_ ? texture_->name() : 0;
    }
    // The texture store lets its textures go when a level is torn down: look the rope up again.
    ropeTextureLoaded_ = false;
    ropeTexture_ = 0;
}

// ---------------------------------------------------------------- queue

void SimpleSavedZentLayer::updateRunQueue() {
    // Finished runs leave first, so their places go to new runs in the same call.
    std::erase_if(currentlyActiveRuns_, [](const RefPtr<SavedRun>& r) { return r->isFinished(); });
    ZentRunArchive* archive = runArchive_.get();
    if (!archive) return;
    // Fills free places with the runs the archive hands out next and stops when it has none; a run
    // already active is started again but not added twice.
    while (static_cast<int>(currentlyActiveRuns_.size()) < maxZentsInLayer_) {
        RefPtr<SavedRun> run = archive->nextNewRunInLayer(targetLayer_);
        if (!run) break;
        if (std::find(currentlyActiveRuns_.begin(), currentlyActiveRuns_.end(), run) == currentlyActiveRuns_.end())
            currentlyActiveRuns_.push_back(run);
        run->start();
    }
}

void SimpleSavedZentLayer::randomizeStartFrames() {
    for (const RefPtr<SavedRun>& run : currentlyActiveRuns_)
        for (int k = 0; k < 6; ++k) run->frameCounters()[static_cast<size_t>(k)] = GameRunner::unsafeRandomNdx(20);
}

// ---------------------------------------------------------------- placing quads

void SimpleSavedZentLayer::updateSprites() {
    updateRunQueue();
    // Rope vertices are rebuilt from zero each draw; afterwards the count is the number of rope
    // vertices to draw.
    nCurrentRopeNdx_ = 0;
    const int active = static_cast<int>(currentlyActiveRuns_.size());
    for (int k = 0; k < active; ++k) {
        SavedRun* run = currentlyActiveRuns_[static_cast<size_t>(k)].get();
        RunFrame* frame = run->currentFrame();
        // Ghost k owns the slots from kSlotsPerGhost * k on; when an earlier run finishes, the
        // list closes up and later runs move to lower slots.
        updateSpritesOfRun(run, frame, kSlotsPerGhost * k);
        if (frame->drawRope()) appendRopeOf(frame);
    }
    // Places without a run are hidden, so a finished ghost's last quads do not stay on screen.
    for (int slot = kSlotsPerGhost * active; slot < kSlotsPerGhost * maxZentsInLayer_; ++slot) hideSpriteOfIndex(slot);
}

void SimpleSavedZentLayer::updateSpritesOfRun(SavedRun* run, RunFrame* frame, int index) {
    switch (frame->frameType()) {
        case RunFrame::kWalking: updateWalkFrameOfRun(run, frame, index); break;
        case RunFrame::kHidden: hideZentOfIndex(index); break;
        default: updateAirFrameOfRun(run, frame, index); break;
    }
}

void SimpleSavedZentLayer::updateWalkFrameOfRun(SavedRun* run, RunFrame* frame, int index) {
    // Counter 6 runs 1 to 23 and then 0; divided by 3 it picks walk picture 0 to 7, for example
    // counter 13 gives picture 4.
    int& counter = run->frameCounters()[6];
    if (++counter >= kWalkCycle) counter = 0;
    const size_t sprite = static_cast<size_t>(counter / kWalkFramesPerSprite);
    // The body slot is hidden while walking; the walk picture goes into the next slot, laid along
    // the velocity turned a quarter clockwise.
    hideSpriteOfIndex(index);
    const cpVect n = frame->vel();
    if (sprite < runFrames_.size() && runFrames_.size() > kWalkFrameCount)
        setSpriteAt(frame->pos(), cpv(n.y, -n.x), runFrames_[sprite], index + 1, false,
                    kBodyScale * static_cast<double>(run->effectiveScale()));
    else
        hideSpriteOfIndex(index + 1);
    for (int s = 2; s < kSlotsPerGhost; ++s) hideSpriteOfIndex(index + s);
}

// Advances tentacle counter counterIndex and maps it to a picture. With divisor 6, counter 125
// gives picture 20, while 126 would give 21 and so restarts at counter 0, picture 0. Returns null
// when the list holds fewer pictures than that number.
const FrameData* SimpleSavedZentLayer::tentacleFrameDataForFrame(RunFrame*, SavedRun* run, int counterIndex) {
    int& counter = run->frameCounters()[static_cast<size_t>(counterIndex)];
    ++counter;
    int ndx = counter / kTentacleDivisors[counterIndex];
    if (ndx >= kTentacleFrameCount || ndx < 0) {
        counter = 0;
        ndx = 0;
    }
    if (static_cast<size_t>(ndx) >= tentacleFrames_.size()) return nullptr;
    return &tentacleFrames_[static_cast<size_t>(ndx)];
}

const FrameData* SimpleSavedZentLayer::centerFramerameDataForFrame(RunFrame*, SavedRun*) {
    auto it = frameDatas_.find(kBodyFrame);
    return it == frameDatas_.end() ? nullptr : &it->second;
}

void SimpleSavedZentLayer::updateAirFrameOfRun(SavedRun* run, RunFrame* frame, int index) {
    const bool rope = frame->frameType() == RunFrame::kRope;
    const cpVect p = frame->pos();
    const cpVect vel = frame->vel();
    const float speed = static_cast<float>(cpvlength(vel));
    const float f = std::min(speed / kFullSpeed, 1.0f);
    // Facing direction is the velocity with a small upward bias (100 on a rope, 10 otherwise), so
    // a ghost at rest faces straight up instead of normalising a zero vector.
    const cpVect n = cpvnormalize(cpvadd(vel, cpv(0, rope ? 100 : 10)));

    const FrameData* tentacle[6];
    for (int k = 0; k < 6; ++k) tentacle[k] = tentacleFrameDataForFrame(frame, run, k);

    const float base = rope ? kFanAngleSlowRope : kFanAngleSlow;
    // The fan half-angle grows linearly with speed: off the rope at f = 0.5, 100 + 0.5 * (170 -
    // 100) = 135 degrees.
    const float A = base + f * (kFanAngleFast - base);
    const cpVect oldL = run->oldLTDir(), oldR = run->oldRTDir();
    // The signs of the 2D cross products of n with the last left and right fan directions show
    // which side of n each fan was on. A clean split decides directly; when both lie on one side,
    // the fans are mirrored only if both still point forward of n.
    const double cL = n.x * oldL.y - n.y * oldL.x;
    const double cR = n.x * oldR.y - n.y * oldR.x;
    bool mirrored;
    if (cL < 0 && cR > 0)
        mirrored = true;
    else if (cL >= 0 && cR <= 0)
        mirrored = false;
    else
        mirrored = cpvdot(n, oldL) > 0 && cpvdot(n, oldR) > 0;
    const float a = mirrored ? -A : A;

    // Each fan turns toward its target with a damped angular speed.
    auto turn = [](cpVect dir, cpVect target, float speedNow, float* speedOut) {
        const float e = ChipmunkHelper::angleFrom(dir, target);
        const float s = (speedNow + e * 1.2f / 60.0f) * 0.93f;
        *speedOut = s;
        return rotated(dir, std::clamp(s, -1.0f, 1.0f));
    };
    float ls = 0, rs = 0;
    const cpVect newL = turn(oldL, rotated(n, a), run->lAngleSpeed(), &ls);
    const cpVect newR = turn(oldR, rotated(n, -a), run->rAngleSpeed(), &rs);
    // The new speeds and directions are stored on the run, so this ghost's next draw carries on
    // from them.
    run->setLAngleSpeed(ls);
    run->setRAngleSpeed(rs);
    run->setOldLTDir(newL);
    run->setOldRTDir(newR);

    // Spread between the three tentacles of a fan: off the rope 60 degrees at rest down to 20 at
    // full speed; on a rope 40 down to 20.
    const float sigma = rope ? (20.0f + (1 - f) * 20.0f) * kDegree : (20.0f + (1 - f) * 40.0f) * kDegree;
    // Products in double: a huge scale from a file must not overflow into inf - inf.
    const double es = run->effectiveScale();
    const double o = f * 5.0 * kBodyScale * es;
    // The two fan roots move apart across n, each by up to 5 body-scaled units at full speed, on
    // the side that matches the mirroring.
    const cpVect offset = mirrored ? cpvmult(cpv(n.y, -n.x), o) : cpvmult(cpv(-n.y, n.x), o);
    const cpVect roots[2] = {cpvadd(p, offset), cpvsub(p, offset)};
    const cpVect dirs[6] = {rotated(newL, sigma), newL, rotated(newL, -sigma),
                            rotated(newR, sigma), newR, rotated(newR, -sigma)};

    // The body takes slot index; slots index+1 to index+3 hold the left fan and index+4 to index+6
    // the right fan, whose texture rows are flipped.
    if (const FrameData* body = centerFramerameDataForFrame(frame, run))
        setSpriteAt(p, n, *body, index, false, kBodyScale * es);
    else
        hideSpriteOfIndex(index);
    for (int k = 0; k < 6; ++k) {
        const int slot = index + 1 + k;
        if (!tentacle[k]) {
            hideSpriteOfIndex(slot);
            continue;
        }
        const double sk = scaleForNdx(k, f, es);
        // width holds half the picture's length, so the quad's centre sits half a scaled length
        // out from the root, with the quad laid along -dirs[k].
        const cpVect centre = cpvadd(roots[k < 3 ? 0 : 1], cpvmult(dirs[k], sk * tentacle[k]->width));
        setSpriteAt(centre, cpvneg(dirs[k]), *tentacle[k], slot, k >= 3, sk);
    }
}

void SimpleSavedZentLayer::setSpriteAt(cpVect p, cpVect dir, const FrameData& frame, int index, bool invertY,
                                       double scale) {
    // Slots outside this layer's sprites are ignored, so a layer with no capacity writes nothing.
    if (index < 0 || index >= nSprites_) return;
    // width and height are half sizes, so the quad spans 2w along dir and 2h across it; dir is
    // used as given, so its length scales the quad as well.
    const double w = scale * frame.width, h = scale * frame.height;
    const cpVect along = cpvmult(dir, w);
    const cpVect across = cpvmult(cpv(-dir.y, dir.x), h);
    ccVertex2F* v = &verts_[static_cast<size_t>(index) * 4];
    // Corners go p-along-across, p+along-across, p+along+across, p-along+across, matching the
    // texture corners left-bottom, right-bottom, right-top, left-top and the index pattern of
    // initWithArchive.
    v[0] = vertex(cpvsub(cpvsub(p, along), across));
    v[1] = vertex(cpvsub(cpvadd(p, along), across));
    v[2] = vertex(cpvadd(cpvadd(p, along), across));
    v[3] = vertex(cpvadd(cpvsub(p, along), across));
    // invertY swaps bottom and top, mirroring the picture across its length; the right fan uses
    // it.
    const float bottom = invertY ? frame.top : frame.bottom;
    const float top = invertY ? frame.bottom : frame.top;
    ccVertex2F* t = &texCoords_[static_cast<size_t>(index) * 4];
    t[0] = {frame.left, bottom};
    t[1] = {frame.right, bottom};
    t[2] = {frame.right, top};
    t[3] = {frame.left, top};
}

void SimpleSavedZentLayer::hideSpriteOfIndex(int index) {
    if (index < 0 || index >= nSprites_) return;
    const ccVertex2F hidden{kHiddenCoordinate, kHiddenCoordinate};
    // Only positions change; the slot's texture coordinates keep their last values.
    std::fill_n(&verts_[static_cast<size_t>(index) * 4], 4, hidden);
}

void SimpleSavedZentLayer::hideZentOfIndex(int index) {
    for (int s = 0; s < kSlotsPerGhost; ++s) hideSpriteOfIndex(index + s);
}

void SimpleSavedZentLayer::appendRopeOf(RunFrame* frame) {
    // Only rope frames carry a rope end; once the rope buffer is full, further ropes this draw are
    // left out.
    auto* rope = dynamic_cast<RopeFrame*>(frame);
    if (!rope || static_cast<size_t>(nCurrentRopeNdx_ + kRopeVertsPerGhost) > ropeVerts_.size()) return;
    const cpVect p = frame->pos(), q = rope->ropePos();
    // u runs along the rope and w is its left normal at half width, so the two triangles form a
    // band 1.5 units wide from p to q.
    const cpVect u = cpvnormalize(cpvsub(q, p));
    const cpVect w = cpvmult(cpv(-u.y, u.x), kRopeHalfWidth);
    const cpVect quad[6] = {cpvadd(p, w), cpvsub(p, w), cpvadd(q, w), cpvadd(q, w), cpvsub(p, w), cpvsub(q, w)};
    for (const cpVect& c : quad) ropeVerts_[static_cast<size_t>(nCurrentRopeNdx_++)] = vertex(c);
}

// ---------------------------------------------------------------- drawing

void SimpleSavedZentLayer::ensureGL() {
    // The program, shared by sprites and ropes, is looked up on first draw. When it is missing the
    // error is logged once and the lookup is tried again on every draw.
    if (!program_) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("PosTextureGradientFast");
        if (!program) {
            if (!missingProgramLogged_)
                zlog::error("{}: program \"PosTextureGradientFast\" is not loaded; the ghosts are not drawn", name_);
            missingProgramLogged_ = true;
            return;
        }
        program_ = ropeShader_ = program;
        color1_ = program_->uniformLocationForName("u_color");
        color2_ = program_->uniformLocationForName("u_color2");
        ropeColor1_ = ropeShader_->uniformLocationForName("u_color");
        ropeColor2_ = ropeShader_->uniformLocationForName("u_color2");
    }
    // Looked up once until onLevelRestart clears the flag; a failed lookup is not tried again
    // before that.
    if (!ropeTextureLoaded_) {
        ropeTextureLoaded_ = true;
        TextureStore* store = TextureStore::instance();
        ropeTexture_ = store ? store->loadFileToTexture(kRopeTexture, false, true) : 0;
        if (!ropeTexture_) zlog::warn("{}: no \"{}\"; ghosts' ropes are not drawn", name_, kRopeTexture);
    }
    // Buffers are remade when GLView reports a newer context; names from the old context are
    // dropped, not deleted.
    if (VBOs_[0] && glGeneration_ == GLView::contextsMade()) return;
    glGeneration_ = GLView::contextsMade();
    const GLsizeiptr bytes = GLsizeiptr(static_cast<size_t>(nVerts_) * sizeof(ccVertex2F));
    glGenBuffers(3, VBOs_);
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
    // The vertex buffers get only their size here, since onUpdated fills them each draw; the index
    // and rope UV buffers never change and are uploaded once.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, VBOs_[1]);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(GLushort)), indices_.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(2, ropeVBOs_);
    glBindBuffer(GL_ARRAY_BUFFER, ropeVBOs_[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ropeTexCoords_.size() * sizeof(ccVertex2F)), ropeTexCoords_.data(),
                 GL_STATIC_DRAW);
    VAOname_ = 0;
    // With vertex arrays the attribute bindings are recorded once; without them, draw binds them
    // every time.
    if (ccGLHasVAO()) {
        ccGLGenVertexArrays(1, &VAOname_);
        ccGLBindVAO(VAOname_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, VBOs_[1]);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        ccGLBindVAO(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void SimpleSavedZentLayer::onUpdated() {
    // Uploads all nVerts_ vertices, hidden slots included, because the index buffer draws every
    // sprite.
    const size_t bytes = static_cast<size_t>(nVerts_) * sizeof(ccVertex2F);
    streamBuffer(VBOs_[0], verts_.data(), bytes);
    streamBuffer(VBOs_[1], texCoords_.data(), bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SimpleSavedZentLayer::draw() {
    GameSimulationLayer* scene = GameSimulationLayer::instance();
    // While the game is paused the quads, queue and counters stay as they are, and the last quads
    // are drawn again.
    if (!(scene && scene->isPaused())) updateSprites();
    // A layer with no capacity, from no runs or an unknown target layer, skips GL setup entirely.
    if (nSprites_ == 0) return;
    ensureGL();
    // Without a program or buffers nothing is drawn this time; ensureGL tries again on the next
    // draw.
    if (!program_ || !VBOs_[0]) return;
    onUpdated();

    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    program_->use();
    program_->setUniformLocationWith4f(color1_, gradientBottomColor_.r, gradientBottomColor_.g, gradientBottomColor_.b,
                                       gradientBottomColor_.a);
    program_->setUniformLocationWith4f(color2_, gradientTopColor_.r, gradientTopColor_.g, gradientTopColor_.b,
                                       gradientTopColor_.a);
    // Every sprite is drawn with the body picture's texture; the tentacle and walk coordinates are
    // used against it.
    ccGLBindTexture2D(textureName_);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLHelper::applyRetinaScale();
    program_->setUniformsForBuiltins();
    // The program takes its opacity from the colour attribute, which carries no array here.
    glVertexAttrib4f(kCCVertexAttrib_Color, 1, 1, 1, 1);
    if (VAOname_) {
        ccGLBindVAO(VAOname_);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, VBOs_[2]);
        glBindBuffer(GL_ARRAY_BUFFER, VBOs_[0]);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, VBOs_[1]);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    // Six indices per sprite for every slot, hidden ones included.
    glDrawElements(GL_TRIANGLES, GLsizei(nSprites_ * 6), GL_UNSIGNED_SHORT, nullptr);
    if (VAOname_) ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Ropes reuse the gradient colours but have their own texture and non-indexed triangles; only
    // the nCurrentRopeNdx_ vertices written this draw are uploaded.
    if (nCurrentRopeNdx_ > 0 && ropeTexture_) {
        streamBuffer(ropeVBOs_[0], ropeVerts_.data(), static_cast<size_t>(nCurrentRopeNdx_) * sizeof(ccVertex2F));
        ropeShader_->use();
        ropeShader_->setUniformLocationWith4f(ropeColor1_, gradientBottomColor_.r, gradientBottomColor_.g,
                                              gradientBottomColor_.b, gradientBottomColor_.a);
        ropeShader_->setUniformLocationWith4f(ropeColor2_, gradientTopColor_.r, gradientTopColor_.g,
                                              gradientTopColor_.b, gradientTopColor_.a);
        ropeShader_->setUniformsForBuiltins();
        ccGLBindTexture2D(ropeTexture_);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
        glBindBuffer(GL_ARRAY_BUFFER, ropeVBOs_[0]);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, ropeVBOs_[1]);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, nCurrentRopeNdx_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
