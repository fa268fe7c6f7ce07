#include "framework/CCClippingNode.h"

#include <GLES2/gl2.h>

#include <functional>

#include "framework/CCGLProgram.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCShaderCache.h"
#include "platform/Log.h"

namespace {

// Stencil bits taken by the clipping nodes being visited now, innermost last.
int g_layer = -1;
constexpr int kStencilBits = 8;

// Every node of the stencil draws with the alpha-testing program at the threshold.
void useAlphaTest(CCNode* node, float threshold) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
    if (!program) return;
    const GLint loc = program->uniformLocationForName(kCCUniformAlphaTestValue);
    program->use();
    program->setUniformLocationWith1f(loc, threshold);
    std::function<void(CCNode*)> apply = [&](CCNode* n) {
        n->setShaderProgram(program);
        for (auto& c : n->children()) apply(c.get());
    };
    apply(node);
}

// The stencil and colour state a clipping node changes, put back after it.
struct StencilState {
    GLboolean enabled = GL_FALSE;
    GLint writeMask = 0, func = 0, ref = 0, valueMask = 0, fail = 0, zfail = 0, zpass = 0;
    GLboolean depthWrite = GL_TRUE;
    GLint clearValue = 0;

    void save() {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &zfail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &zpass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
    }

    void restore() const {
        glStencilFunc(GLenum(func), ref, GLuint(valueMask));
        glStencilOp(GLenum(fail), GLenum(zfail), GLenum(zpass));
        glStencilMask(GLuint(writeMask));
        glDepthMask(depthWrite);
        glClearStencil(clearValue);
        if (enabled)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
    }
};

}  // namespace

CCClippingNode::~CCClippingNode() = default;

RefPtr<CCClippingNode> CCClippingNode::clippingNode() { return clippingNode(nullptr); }

RefPtr<CCClippingNode> CCClippingNode::clippingNode(CCNode* stencil) {
    auto n = makeRef<CCClippingNode>();
    n->init(stencil);
    return n;
}

bool CCClippingNode::init() { return init(nullptr); }

bool CCClippingNode::init(CCNode* stencil) {
    stencil_ = stencil;
    alphaThreshold_ = 1;
    inverted_ = false;
    return true;
}

void CCClippingNode::setStencil(CCNode* stencil) {
    if (stencil_ == stencil) return;
    if (stencil_ && isRunning_) stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning_) stencil_->onEnter();
}

void CCClippingNode::onEnter() {
    CCNode::onEnter();
    if (stencil_) stencil_->onEnter();
}

void CCClippingNode::onEnterTransitionDidFinish() {
    CCNode::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void CCClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    CCNode::onExit();
}

void CCClippingNode::visit() {
    if (!visible_) return;
    if (!stencil_ || !stencil_->visible()) {
        // An empty mask hides everything; inverted, it hides nothing.
        if (inverted_) CCNode::visit();
        return;
    }
    if (g_layer + 1 >= kStencilBits) {
        static bool warned = false;
        if (!warned) {
            zlog::warn("CCClippingNode: more than {} clipping nodes nested; drawing unclipped", kStencilBits);
            warned = true;
        }
        CCNode::visit();
        return;
    }

    ++g_layer;
    const GLuint bit = 1u << g_layer;
    const GLuint bitAndBelow = bit | (bit - 1);

    StencilState saved;
    saved.save();
    glEnable(GL_STENCIL_TEST);
    // This node's bit starts as "outside" everywhere: 0, or 1 when inverted.
    glStencilMask(bit);
    glClearStencil(inverted_ ? GLint(bit) : 0);
    glClear(GL_STENCIL_BUFFER_BIT);

    // The stencil marks its pixels without touching colour or depth: every fragment fails the
    // test and the fail operation writes the bit.
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_NEVER, GLint(bit), bit);
    glStencilOp(inverted_ ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    if (alphaThreshold_ < 1) useAlphaTest(stencil_, alphaThreshold_);
    kmGLPushMatrix();
    transform();
    stencil_->visit();
    kmGLPopMatrix();

    // Children draw where this bit and the bits of the clipping nodes around are all set.
    glDepthMask(saved.depthWrite);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, GLint(bitAndBelow), bitAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    CCNode::visit();

    saved.restore();
    --g_layer;
}
