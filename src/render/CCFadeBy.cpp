/*
 * Builds the opacity action and applies it: each update sets the target's opacity to the initial
 * value plus delta times progress, clamped to the minimum and maximum and scaled to a byte.
 */
#include "render/CCFadeBy.h"

#include <algorithm>
#include <cmath>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"

RefPtr<CCFadeBy> CCFadeBy::actionWithDuration(ccTime duration, float deltaOpacity, float minOpacit, float maxOpacity,
                                              float initialOpacity) {
    auto a = makeRef<CCFadeBy>();
    return a->initWithDuration(duration, deltaOpacity, minOpacit, maxOpacity, initialOpacity) ? a : nullptr;
}

bool CCFadeBy::initWithDuration(ccTime duration, float deltaOpacity, float minOpacit, float maxOpacity,
                                float initialOpacity) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    dOpacity_ = deltaOpacity;
    minOpacity_ = minOpacit;
    maxOpacity_ = maxOpacity;
    initialOpacity_ = initialOpacity;
    return true;
}

void CCFadeBy::update(double t) {
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(target());
    // Targets without the colour protocol are left as they are.
    if (!rgba) return;
    // Opacities outside what a byte holds wrap, as a byte does.
    auto toByte = [](double v) {
        if (!std::isfinite(v)) return uint8_t(0);
        return uint8_t(int64_t(v * 255) & 0xff);
    };
    // At t of 0 or below the initial opacity is set as it is, without the clamp to minimum and
    // maximum.
    if (t <= 0) {
        rgba->setOpacity(toByte(initialOpacity_));
        return;
    }
    // Example: a delta of -1 from 1 at t 0.5 gives 0.5, inside 0..1, so the byte is trunc(127.5) =
    // 127.
    double v = dOpacity_ * t + initialOpacity_;
    if (v < minOpacity_) v = minOpacity_;
    if (v > maxOpacity_) v = maxOpacity_;
    rgba->setOpacity(toByte(v));
}
