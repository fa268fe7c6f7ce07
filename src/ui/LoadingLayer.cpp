#include "ui/LoadingLayer.h"

#include <GLES2/gl2.h>

#include "app/Defaults.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCTexture2D.h"
#include "platform/GLView.h"
#include "platform/Log.h"

namespace {

LoadingLayer* g_instance = nullptr;

// A centred sprite of an image of the bundle; null (the image's absence is logged) when the
// image cannot be loaded, so a screen without its artwork still works.
RefPtr<CCSprite> centredSprite(const std::string& file, const CCPoint& at) {
    auto s = CCSprite::spriteWithFile(file);
    if (!s) {
        zlog::error("LoadingLayer: image {} missing; not shown", file);
        return nullptr;
    }
    s->setAnchorPoint(ccp(0.5, 0.5));
    s->setPosition(at);
    return s;
}

}  // namespace

RefPtr<LoadingLayer> LoadingLayer::node() {
    RefPtr<LoadingLayer> layer(new LoadingLayer());
    if (!layer->init()) return nullptr;
    return layer;
}

LoadingLayer* LoadingLayer::instance() { return g_instance; }

bool LoadingLayer::init() {
    if (!CCLayer::init()) return false;
    // The screen's images are kept at full colour depth whatever the default is.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    const CCPoint centre = Defaults::screenPosFromIpadCoords(ccp(512, 384));
    if (auto bg = centredSprite("UUSI_launchscreen_tausta_1400x768.png", centre)) {
        bg->setScale(1.2);
        addChild(bg.get());
    }
    if (auto logo = centredSprite("UUSI_launchscreen_zent.png", centre)) addChild(logo.get());
    if (auto bar = centredSprite("loadingbar_reunus.png", Defaults::screenPosFromIpadCoords(ccp(512, 78)))) {
        addChild(bar.get());
        barBG_ = bar.get();
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    g_instance = this;
    return true;
}

LoadingLayer::~LoadingLayer() {
    if (g_instance == this) g_instance = nullptr;
}

std::optional<std::string> LoadingLayer::fillFileForNdx(int ndx) {
    if (ndx < 2) return std::nullopt;
    int number;
    if (ndx <= 16) number = ndx - 1;
    else if (ndx == 17) number = 18;
    else if (ndx == 18) number = 19;
    else if (ndx == 19) number = 20;
    else if (ndx == 20) number = 22;
    else if (ndx == 21) number = 24;
    else if (ndx == 22) number = 26;
    else number = 27;
    return fmt::format("loadingbar_sisus_{:02d}.png", number);
}

void LoadingLayer::updateLoadingBarStatus() {
    if (currentFill_) {
        currentFill_->removeFromParentAndCleanup(true);
        currentFill_ = nullptr;
    }
    if (auto file = fillFileForNdx(nDraws_)) {
        // The fill sits where the bar's frame is (the frame's reference place when it is missing).
        const CCPoint at = barBG_ ? barBG_->position() : Defaults::screenPosFromIpadCoords(ccp(512, 78));
        if (auto fill = centredSprite(*file, at)) {
            addChild(fill.get());
            currentFill_ = fill.get();
        }
    }
    ++nDraws_;
}

void LoadingLayer::forceDraw() {
    if (forceDrawDisabled_) return;
    draw();
    updateLoadingBarStatus();
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    visit();
    kmGLPopMatrix();
    if (GLView* view = GLView::current()) view->swapBuffers();
}

void LoadingLayer::stopForcedDraws() { forceDrawDisabled_ = true; }
