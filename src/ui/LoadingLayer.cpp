#include "ui/LoadingLayer.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "app/Defaults.h"
#include "framework/CCDirector.h"
#include "framework/CCMatrixStack.h"
#include "framework/CCTexture2D.h"
#include "platform/GLView.h"
#include "platform/Log.h"
#include "render/GLHelper.h"

namespace {

LoadingLayer* g_instance = nullptr;

// The background's scale on the reference screen; wider screens scale it up to stay covered.
constexpr double kBackgroundScale = 1.2;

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
    // The loading screen is drawn in the game's zoomed space from here on.
    GLHelper::gameMode();
    if (!CCLayer::init()) return false;
    // The screen's images are kept at full colour depth whatever the default is.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    const CCPoint centre = Defaults::screenPosFromIpadCoords(ccp(512, 384));
    if (auto bg = centredSprite("UUSI_launchscreen_tausta_1400x768.png", centre)) {
        addChild(bg.get());
        background_ = bg.get();
    }
    if (auto logo = centredSprite("UUSI_launchscreen_zent.png", centre)) {
        addChild(logo.get());
        logo_ = logo.get();
    }
    if (auto bar = centredSprite("loadingbar_reunus.png", Defaults::screenPosFromIpadCoords(ccp(512, 78)))) {
        addChild(bar.get());
        barBG_ = bar.get();
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    layOut();
    g_instance = this;
    return true;
}

void LoadingLayer::layOut() {
    const CCPoint centre = Defaults::screenPosFromIpadCoords(ccp(512, 384));
    const CCPoint barAt = Defaults::screenPosFromIpadCoords(ccp(512, 78));
    if (background_) {
        background_->setPosition(centre);
        // The screen in drawing units is (2 × centre); the image must reach past every edge.
        const CCSize image = background_->contentSize();
        double scale = kBackgroundScale;
        if (image.width > 0) scale = std::max(scale, 2 * centre.x / image.width);
        if (image.height > 0) scale = std::max(scale, 2 * centre.y / image.height);
        background_->setScale(scale);
    }
    if (logo_) logo_->setPosition(centre);
    if (barBG_) barBG_->setPosition(barAt);
    if (currentFill_) currentFill_->setPosition(barAt);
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
    // Drawn outside the director's frames: the projection must follow the zoom switched on above.
    CCDirector::sharedDirector()->followDrawingZoom();
    kmGLLoadIdentity();
    visit();
    kmGLPopMatrix();
    if (GLView* view = GLView::current()) view->swapBuffers();
}

void LoadingLayer::stopForcedDraws() { forceDrawDisabled_ = true; }
