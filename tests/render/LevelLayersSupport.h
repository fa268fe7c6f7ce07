#pragma once
// A bundled level's records turned into what the level layers draw: one construct per construct
// record (a kinematic body at the record's position carrying the record's triangles and soft
// outline), the surface outlines of the metal areas, a creature, and a camera that the tests
// place. Shared by the layer tests and the layer benchmark.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "scene/PanCamera.h"
#include "creature/Zent2.h"
#include "framework/CCMatrixStack.h"
#include "framework/ccGLStateCache.h"
#include "level/ConstructData.h"
#include "level/Edge.h"
#include "level/LevelDataReader.h"
#include "level/SurfaceOutline.h"
#include "level/SurfaceOutlineData.h"
#include "physics/PhysConstructBase.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"

namespace levellayers {

class TestCamera : public PanCamera {
public:
    CCPoint offset, start;
    bool locked = false;
    CCPoint cameraOffset() override { return offset; }
    CCPoint cameraStartPos() override { return start; }
    bool verticalMovementLocked() override { return locked; }
};

// The source tree's content folder: from the test build's source path, the bundle folder, this
// file's place (tests/render/), or the working folder.
inline std::filesystem::path contentDir() {
    std::vector<std::filesystem::path> candidates;
#ifdef ZENT_SOURCE_DIR
    candidates.push_back(std::filesystem::path(ZENT_SOURCE_DIR) / "content");
#endif
    candidates.push_back(Files::bundleDir());
    candidates.push_back(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content");
    candidates.push_back("content");
    std::error_code ec;
    for (const auto& c : candidates)
        if (std::filesystem::exists(c / "level01.cpd", ec)) return c;
    return candidates.front();
}

inline std::filesystem::path levelFile(const std::string& name) { return contentDir() / (name + ".cpd"); }

// Collision types the level gives constructs of these entity types.
inline uint64_t collisionTypeFor(int entityType) { return entityType == 25 ? 25 : uint64_t(entityType); }

struct LevelWorld {
    RefPtr<LevelDataReader> reader;
    RefPtr<GameRunner> world;
    std::vector<RefPtr<PhysConstruct>> constructs;  // in record-ID order
    std::vector<RefPtr<SurfaceOutline>> outlines;
    RefPtr<Zent2> zent;
    CCRect worldBoundary;

    PhysConstructBase* construct(const std::string& id) {
        for (auto& c : constructs)
            if (c->uniqueName() == id) return dynamic_cast<PhysConstructBase*>(c.get());
        return nullptr;
    }
};

// Reads the level and spawns its constructs into a new world (the event system must be up).
inline bool loadLevel(const std::string& name, LevelWorld& out, cpVect zentPos = cpv(700, 150)) {
    auto root = Plist::readFile(levelFile(name));
    if (!root) return false;
    out.reader = makeRef<LevelDataReader>();
    if (!out.reader->initWithDict(*root, name)) return false;
    out.worldBoundary = out.reader->worldBoundary();
    out.world = makeRef<GameRunner>();
    std::vector<ConstructData*> records;
    for (auto& [id, record] : out.reader->constructs()) records.push_back(record.get());
    std::sort(records.begin(), records.end(), [](ConstructData* a, ConstructData* b) { return a->ID() < b->ID(); });
    for (ConstructData* record : records) {
        auto c = makeRef<PhysConstructBase>(collisionTypeFor(record->type()));
        cpBody* body = cpBodyNewKinematic();
        cpBodySetPosition(body, record->pos());
        c->setBody(body);
        c->setUniqueName(record->ID());
        c->setEntityType(record->type());
        c->setZIndex(record->zOrder());
        c->setCustomData(record->customData());
        c->setTrianglesRD(record->triangles());
        c->setSoftEdges(record->polygonSoftness());
        out.world->spawnPhysConstruct(c.get());
        out.constructs.push_back(c);
        for (SurfaceOutlineData* od : record->surfaceOutlineDatas()) {
            if (!od) continue;
            std::vector<RefPtr<Edge>> edges = od->createEdgesForConstruct(c.get());
            if (edges.empty()) continue;
            out.outlines.push_back(SurfaceOutline::initWithEdges(std::move(edges), {}, od->ID(), c.get(), false));
        }
    }
    out.zent = makeRef<Zent2>();
    cpBody* zb = cpBodyNewKinematic();
    cpBodySetPosition(zb, zentPos);
    out.zent->setBody(zb);
    out.zent->setUniqueName("zent");
    out.world->spawnPhysConstruct(out.zent.get());
    return true;
}

// A colour target with a depth-stencil buffer, w x h, bound with its viewport and a pixel-space
// projection while it lives.
class OffscreenTarget {
public:
    OffscreenTarget(int w, int h) : w_(w), h_(h) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        ccGLInvalidateStateCache();  // the texture binding above went past the cache
        glGenRenderbuffers(1, &depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, 0x88F0 /* GL_DEPTH24_STENCIL8_OES */, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, w, h);
        kmGLFreeAll();
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadMatrix(kmMat4OrthographicProjection(0, float(w), 0, float(h), -1024, 1024));
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous_));
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &depthStencil_);
        glDeleteTextures(1, &texture_);
    }
    bool complete() const { return complete_; }
    // RGBA rows, top row first.
    std::vector<uint8_t> pixelsTopDown() const {
        std::vector<uint8_t> px(size_t(w_) * size_t(h_) * 4), out(px.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (int r = 0; r < h_; ++r)
            std::copy_n(px.begin() + ptrdiff_t(r) * w_ * 4, w_ * 4, out.begin() + ptrdiff_t(h_ - 1 - r) * w_ * 4);
        return out;
    }
    // One pixel, counted from the bottom left.
    std::array<uint8_t, 4> pixel(int x, int y) const {
        std::array<uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

private:
    int w_, h_;
    GLint previous_ = 0;
    GLuint fbo_ = 0, texture_ = 0, depthStencil_ = 0;
    bool complete_ = false;
};

}  // namespace levellayers
