#include "ui/Vignettes.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"

namespace {

// The corners in child order, and how each is mirrored.
struct Corner {
    bool right, top;
};
constexpr Corner kCorners[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// The middle of the lower-left corner picture on the 1024 x 768 screen (the point (40, 40) of the
// 480 x 320 layout the corners were drawn for).
constexpr double kCornerX = 40.0 * 1024.0 / 480.0, kCornerY = 40.0 * 768.0 / 320.0;

}  // namespace

RefPtr<Vignettes> Vignettes::init(bool withSound) {
    RefPtr<Vignettes> v = makeRef<Vignettes>();
    v->CCNode::init();
    // The picture is a smooth gradient: it keeps all its alpha levels (the game's default format
    // would leave a dozen visible steps). Only these corners use it.
    const int previousFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    for (const Corner& c : kCorners) {
        RefPtr<CCSprite> s = CCSprite::spriteWithFile("uncontrollable_vignet.png");
        if (!s) continue;  // a missing picture shows nothing
        s->setOpacity(0);
        s->setFlipX(c.right);
        s->setFlipY(c.top);
        v->addChild(s.get());
        v->vignettes_.push_back(s);
    }
    CCTexture2D::setDefaultAlphaPixelFormat(previousFormat);
    // The whole screen in the units the owners draw in (the 480 x 320 layout's far corner).
    const CCPoint screen = Defaults::screenPositionFromIPhoneCoords(ccp(480, 320));
    v->setCoverSize(CCSize(screen.x, screen.y));
    if (withSound) {
        v->soundSource_ = makeRef<ZetSoundSource>();
        v->soundSource_->initGroupOfDataName("BTW_LOCKED_TOUCH");
    }
    return v;
}

void Vignettes::setCoverSize(CCSize size) {
    coverSize_ = size;
    cornerScale_ = float(std::max(size.width / 1024.0, size.height / 768.0));
    if (!(cornerScale_ > 0)) cornerScale_ = 1;
    const double x = kCornerX * cornerScale_, y = kCornerY * cornerScale_;
    for (size_t i = 0; i < vignettes_.size(); ++i) {
        const Corner& c = kCorners[i];
        vignettes_[i]->setPositionInPixels(ccp(c.right ? size.width - x : x, c.top ? size.height - y : y));
        vignettes_[i]->setScale(cornerScale_);
    }
}

void Vignettes::setVignetteOpacity(float opacity) {
    currentOpacity_ = opacity;
    const auto o = static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    for (const RefPtr<CCSprite>& s : vignettes_) s->setOpacity(o);
}

void Vignettes::onTap() {
    if (currentOpacity_ <= 0) return;
    if (soundSource_) soundSource_->playOnceFromGroup("BTW_LOCKED_TOUCH");
    flashTimer_ = kFlashTime;
}

void Vignettes::draw() {
    if (soundSource_) soundSource_->tick(kFrameTime);
    if (flashTimer_ > 0) flashTimer_ = std::max(0.0f, flashTimer_ - kFrameTime);
    const float scale = 1.0f + 0.3f * std::clamp(flashTimer_ / kFlashTime, 0.0f, 1.0f);
    for (const RefPtr<CCSprite>& s : vignettes_) s->setScale(cornerScale_ * scale);
    if (dFade_ != 0) {
        const float v = currentOpacity_ + dFade_;
        if (v < 0 || v > 1) dFade_ = 0;
        setVignetteOpacity(std::clamp(v, 0.0f, 1.0f));
    }
}
