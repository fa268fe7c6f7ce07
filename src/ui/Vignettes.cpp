#include "ui/Vignettes.h"

#include <algorithm>
#include <cmath>

#include "app/Defaults.h"

RefPtr<Vignettes> Vignettes::init(bool withSound) {
    RefPtr<Vignettes> v = makeRef<Vignettes>();
    v->CCNode::init();
    const CCPoint a = Defaults::screenPositionFromIPhoneCoords(ccp(40, 40));
    const CCPoint b = Defaults::screenPositionFromIPhoneCoords(ccp(440, 280));
    struct Corner {
        CCPoint pos;
        bool flipX, flipY;
    };
    const Corner corners[] = {
        {ccp(a.x, a.y), false, false},  // lower left
        {ccp(b.x, a.y), true, false},   // lower right
        {ccp(a.x, b.y), false, true},   // upper left
        {ccp(b.x, b.y), true, true},    // upper right
    };
    for (const Corner& c : corners) {
        RefPtr<CCSprite> s = CCSprite::spriteWithFile("uncontrollable_vignet.png");
        if (!s) continue;  // a missing picture shows nothing
        s->setOpacity(0);
        s->setPositionInPixels(c.pos);
        s->setFlipX(c.flipX);
        s->setFlipY(c.flipY);
        v->addChild(s.get());
        v->vignettes_.push_back(s);
    }
    if (withSound) {
        v->soundSource_ = makeRef<ZetSoundSource>();
        v->soundSource_->initGroupOfDataName("BTW_LOCKED_TOUCH");
    }
    return v;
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
    for (const RefPtr<CCSprite>& s : vignettes_) s->setScale(scale);
    if (dFade_ != 0) {
        const float v = currentOpacity_ + dFade_;
        if (v < 0 || v > 1) dFade_ = 0;
        setVignetteOpacity(std::clamp(v, 0.0f, 1.0f));
    }
}
