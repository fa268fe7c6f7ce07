#include "render/ParallaxBatchNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/CrossPlatformPaths.h"
#include "app/Defaults.h"
#include "scene/PanCamera.h"
#include "effects/SlimeLayer.h"
#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "framework/CCSprite.h"
#include "framework/CCTextureCache.h"
#include "framework/ccGLStateCache.h"
#include "level/BatchNodeData.h"
#include "platform/Log.h"

// ---------------------------------------------------------------- settings

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name) {
    return batchNodeAt(z, name, ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend) {
    return batchNodeAt(z, name, blend, name);
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend,
                                                                         const std::string& sheetName) {
    return batchNodeAt(z, name, blend, sheetName, 0);
}

RefPtr<ParallaxBatchNodeSettings> ParallaxBatchNodeSettings::batchNodeAt(int32_t z, const std::string& name,
                                                                         ccBlendFunc blend,
                                                                         const std::string& sheetName, int32_t type) {
    auto s = makeRef<ParallaxBatchNodeSettings>();
    s->zIndex_ = z;
    s->name_ = name;
    s->blendFunc_ = blend;
    s->sheetName_ = sheetName;
    s->type_ = type;
    s->isBlack_ = z >= 0;
    return s;
}

void ParallaxBatchNodeSettings::setBnd(BatchNodeData* b) {
    bnd_ = b;
    if (b) isBlack_ = b->isBlack();
}

int ParallaxBatchNodeSettings::orderByZ(const ParallaxBatchNodeSettings* other) const {
    if (zIndex_ < other->zIndex_) return -1;
    return zIndex_ > other->zIndex_ ? 1 : 0;
}

// ---------------------------------------------------------------- the level's table

namespace {

struct TableEntry {
    ParallaxBatchNodeProtocol* node;
    RefPtr<Ref> hold;  // keeps the member alive while it is in the table
};
using Table = std::map<std::string, TableEntry>;

std::unique_ptr<Table>& levelTable() {
    static std::unique_ptr<Table> table;
    return table;
}

}  // namespace

void ParallaxBatchNode::initLevel() { levelTable() = std::make_unique<Table>(); }

void ParallaxBatchNode::tearDownLevel() { levelTable().reset(); }

void ParallaxBatchNode::addBatchNode(ParallaxBatchNodeProtocol* node) {
    if (!node) return;
    if (!levelTable()) {
        zlog::warn("ParallaxBatchNode: layer '{}' registered before the level's table was made", node->name());
        initLevel();
    }
    (*levelTable())[node->name()] = TableEntry{node, RefPtr<Ref>(dynamic_cast<Ref*>(node))};
}

ParallaxBatchNodeProtocol* ParallaxBatchNode::patchNodeWithName(const std::string& name) {
    if (!levelTable()) return nullptr;
    auto it = levelTable()->find(name);
    return it == levelTable()->end() ? nullptr : it->second.node;
}

std::vector<ParallaxBatchNodeProtocol*> ParallaxBatchNode::patchNodesOfLevel() {
    std::vector<ParallaxBatchNodeProtocol*> nodes;
    if (!levelTable()) return nodes;
    nodes.reserve(levelTable()->size());
    for (auto& [name, entry] : *levelTable()) nodes.push_back(entry.node);
    return nodes;
}

void ParallaxBatchNode::sortBatchNodes() {
    std::vector<ParallaxBatchNodeProtocol*> nodes = patchNodesOfLevel();
    std::stable_sort(nodes.begin(), nodes.end(), [](ParallaxBatchNodeProtocol* a, ParallaxBatchNodeProtocol* b) {
        if (a->worldZ() != b->worldZ()) return a->worldZ() < b->worldZ();
        return a->uniqueName() < b->uniqueName();
    });
    int32_t position = 0;
    for (ParallaxBatchNodeProtocol* n : nodes) {
        n->setLayerZ(n->worldZ() <= 0 ? n->worldZ() : 500 + position);
        ++position;
    }
}

// ---------------------------------------------------------------- parallax

bool ParallaxBatchNode::zeroSpeed(float z) { return z >= -100 && z <= 1000; }

CCPoint ParallaxBatchNode::calcSpeedForZ(int32_t z) {
    double a = std::trunc(double(z) / 100.0);
    if (a > 0) a = std::trunc(a * 0.1);
    const float speed = float(a / 100.0);
    return CCPoint(speed, speed);
}

CCPoint ParallaxBatchNode::offsetForZ(int32_t z) {
    if (zeroSpeed(float(z))) return CCPointZero;
    PanCamera* camera = PanCamera::instance();
    if (!camera) return CCPointZero;
    const CCPoint speed = calcSpeedForZ(z);
    const CCPoint d = camera->cameraOffset() - camera->cameraStartPos();
    return CCPoint(d.x * speed.x, d.y * speed.y);
}

// ---------------------------------------------------------------- the layer

ParallaxBatchNode::~ParallaxBatchNode() = default;

bool ParallaxBatchNode::initCommon(const std::string& name, const std::string& sheetName, int32_t worldZ,
                                   int32_t layerZ, int32_t pixelFormat) {
    const bool sharp = pixelFormat != 8 && pixelFormat != 9;
    std::optional<std::string> path = CrossPlatformPaths::spritesheetPngFileForSheet(sheetName, sharp);
    if (!path) {
        zlog::error("ParallaxBatchNode: no image for sprite sheet '{}' of layer '{}'", sheetName, name);
        return false;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*path);
    if (!texture || !initWithTexture(texture, kCCDefaultSpriteBatchCapacity)) {
        zlog::error("ParallaxBatchNode: sprite sheet '{}' of layer '{}' cannot be loaded", sheetName, name);
        return false;
    }
    name_ = name;
    worldZ_ = worldZ;
    layerZ_ = layerZ;
    return true;
}

RefPtr<ParallaxBatchNode> ParallaxBatchNode::initWithName(const std::string& name, const std::string& spriteSheetName,
                                                          int32_t worldZ, int32_t layerZ, int32_t pixelFormat) {
    auto node = makeRef<ParallaxBatchNode>();
    if (!node->initCommon(name, spriteSheetName, worldZ, layerZ, pixelFormat)) return nullptr;
    return node;
}

RefPtr<ParallaxBatchNode> ParallaxBatchNode::initWithSettings(ParallaxBatchNodeSettings* settings) {
    if (!settings) return nullptr;
    auto node = initWithName(settings->name(), settings->sheetName(), settings->zIndex(), 0, settings->pixelFormat());
    if (!node) return nullptr;
    node->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    node->blendEquation_ = GL_FUNC_ADD;
    node->type_ = settings->type();
    if (settings->gradientMode()) {
        node->drawGradients_ = true;
        node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("PosTextureGradientFast");
        node->setShaderProgram(program);
        if (program) {
            node->uColor_ = program->uniformLocationForName("u_color");
            node->uColor2_ = program->uniformLocationForName("u_color2");
            node->uBottom_ = program->uniformLocationForName("u_bottom");
            node->uTop_ = program->uniformLocationForName("u_top");
        }
        node->gradientOffset_ = settings->gradientOffset();
        node->gradientLength_ = settings->gradientLength();
        node->gradientTopColor_ = settings->gradientTopColor();
        node->gradientBottomColor_ = settings->gradientBottomColor();
        return node;
    }
    if (settings->pixelFormat() == 8 || settings->pixelFormat() == 9)
        node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const int32_t type = settings->type();
    if (type == kSlimeSheetTag || type == kNegativeSlimeSheetTag) {
        node->blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        node->isSlimeLayer_ = true;
        node->worldZ_ = -1;
    }
    if (type == kNegativeSlimeSheetTag) {
        node->blendEquation_ = GL_FUNC_REVERSE_SUBTRACT;
        node->worldZ_ = 0;
    }
    if (type == kHoleLayerTag) node->blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    return node;
}

void ParallaxBatchNode::setStencilMode(int32_t mode) {
    if (drawGradients_) return;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    if (mode == 0) {
        setShaderProgram(cache->programForKey(kCCShader_PositionTextureColor));
    } else if (mode == 2) {
        setShaderProgram(cache->programForKey("SlimeHolePosTextureColor"));
    } else {
        // The alpha test drops only fully transparent texels: a threshold of 1 would drop every
        // texel and the layer would never show.
        CCGLProgram* program = cache->programForKey(kCCShader_PositionTextureColorAlphaTest);
        setShaderProgram(program);
        if (program) {
            program->use();
            program->setUniformLocationWith1f(program->uniformLocationForName(kCCUniformAlphaTestValue), 0.0f);
        }
    }
    stencilMode_ = mode;
}

void ParallaxBatchNode::updateGradients() {
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    const float screenHeight = float(Defaults::screenHeight());
    const ccColor4F& b = gradientBottomColor_;
    const ccColor4F& t = gradientTopColor_;
    program->setUniformLocationWith4f(uColor_, b.r, b.g, b.b, b.a);
    program->setUniformLocationWith4f(uColor2_, t.r, t.g, t.b, t.a);
    program->setUniformLocationWith1f(uBottom_, gradientOffset_ / screenHeight);
    program->setUniformLocationWith1f(uTop_, (gradientOffset_ + gradientLength_) / screenHeight);
}

void ParallaxBatchNode::drawAtlas() {
    if (textureAtlas_->totalQuads() == 0) return;
    for (auto& child : children_)
        if (auto* s = dynamic_cast<CCSprite*>(child.get())) s->updateTransform();
    textureAtlas_->drawQuads();
}

void ParallaxBatchNode::draw() {
    if (!textureAtlas_) return;
    CCGLProgram* program = shaderProgram();
    if (!program) return;
    // A hole layer clears the frame's alpha even when it holds no sprite.
    if (textureAtlas_->totalQuads() == 0 && type_ != kHoleLayerTag) return;
    program->use();
    program->setUniformsForBuiltins();

    if (stencilMode_ == 3 || stencilMode_ == 2) {
        glEnable(GL_BLEND);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(stencilMode_ == 3 ? GL_NOTEQUAL : GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawAtlas();
        glDisable(GL_STENCIL_TEST);
        return;
    }
    if (isSlimeLayer_) {
        if (!forceFrameBuffer_)
            if (SlimeLayer* slime = SlimeLayer::instance()) slime->activateSlimeBuffer();
        glEnable(GL_BLEND);
        if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(blendEquation_);
        ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
        program->use();
        program->setUniformsForBuiltins();
        drawAtlas();
        if (forceFrameBuffer_) {
            // Every quad that can cover a pixel; hidden sprites leave all four corners on one point.
            forcedDrawBounds_.clear();
            const ccV3F_C4B_T2F_Quad* quads = textureAtlas_->quads();
            float x0 = 0, x1 = -1, y0 = 0, y1 = -1;
            for (unsigned i = 0, n = textureAtlas_->totalQuads(); quads && i < n; ++i) {
                const ccV3F_C4B_T2F_Quad& q = quads[i];
                const ccVertex3F c[4] = {q.bl.vertices, q.br.vertices, q.tl.vertices, q.tr.vertices};
                float qx0 = c[0].x, qx1 = c[0].x, qy0 = c[0].y, qy1 = c[0].y;
                for (const ccVertex3F& v : c) {
                    qx0 = std::min(qx0, v.x), qx1 = std::max(qx1, v.x);
                    qy0 = std::min(qy0, v.y), qy1 = std::max(qy1, v.y);
                }
                if (!(qx1 > qx0 || qy1 > qy0)) continue;
                if (x1 < x0) x0 = qx0, x1 = qx1, y0 = qy0, y1 = qy1;
                else x0 = std::min(x0, qx0), x1 = std::max(x1, qx1), y0 = std::min(y0, qy0), y1 = std::max(y1, qy1);
            }
            if (x1 >= x0) forcedDrawBounds_.addBox(x0, y0, x1, y1);
        }
        if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(GL_FUNC_ADD);
        return;
    }

    CCPoint offset = offsetForZ(worldZ_);
    if (PanCamera* camera = PanCamera::instance(); camera && camera->verticalMovementLocked()) offset.y = 0;
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
    program->setUniformsForBuiltins();
    glEnable(GL_BLEND);
    ccGLBlendFunc(blendFunc_.src, blendFunc_.dst);
    if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(blendEquation_);
    glDisable(GL_STENCIL_TEST);
    if (type_ == kHoleLayerTag) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        drawAtlas();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else {
        if (drawGradients_) updateGradients();
        drawAtlas();
    }
    kmGLPopMatrix();
    if (blendEquation_ != GL_FUNC_ADD) glBlendEquation(GL_FUNC_ADD);
}

// ---------------------------------------------------------------- the multi-texture-coordinate twin

RefPtr<ParallaxBatchNodeMultiTC> ParallaxBatchNodeMultiTC::initWithName(const std::string& name,
                                                                        const std::string& spriteSheetName,
                                                                        int32_t worldZ, int32_t layerZ,
                                                                        int32_t pixelFormat) {
    (void)pixelFormat;  // the sheet is always the sharp image
    std::optional<std::string> path = CrossPlatformPaths::spritesheetPngFileForSheet(spriteSheetName, true);
    if (!path) {
        zlog::error("ParallaxBatchNodeMultiTC: no image for sprite sheet '{}' of layer '{}'", spriteSheetName, name);
        return nullptr;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(*path);
    auto node = makeRef<ParallaxBatchNodeMultiTC>();
    if (!texture || !node->initWithTexture(texture, kCCDefaultSpriteBatchCapacity)) {
        zlog::error("ParallaxBatchNodeMultiTC: sprite sheet '{}' of layer '{}' cannot be loaded", spriteSheetName, name);
        return nullptr;
    }
    node->name_ = name;
    node->worldZ_ = worldZ;
    node->layerZ_ = layerZ;
    return node;
}

RefPtr<ParallaxBatchNodeMultiTC> ParallaxBatchNodeMultiTC::initWithSettings(ParallaxBatchNodeSettings* settings) {
    if (!settings) return nullptr;
    auto node = initWithName(settings->name(), settings->sheetName(), settings->zIndex(), 0, settings->pixelFormat());
    if (!node) return nullptr;
    node->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("A8PositionTexture2Color"));
    node->blendEquation_ = GL_FUNC_ADD;
    node->type_ = settings->type();
    return node;
}

void ParallaxBatchNodeMultiTC::setStencilMode(int32_t mode) {
    if (mode != 0)
        zlog::warn("ParallaxBatchNodeMultiTC: layer '{}' has no stencil modes; mode {} ignored", name_, mode);
}

void ParallaxBatchNodeMultiTC::draw() {
    const CCPoint offset = ParallaxBatchNode::offsetForZ(worldZ_);
    kmGLPushMatrix();
    kmGLTranslatef(float(offset.x), float(offset.y), 0);
    glEnable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    CCSpriteBatchNodeMultiTC::draw();
    kmGLPopMatrix();
}
