/*
 * Implements the instant actions. Each factory stores a callback or a value, and update, which
 * CCActionInstant::step always calls with 1, applies it once to the current target. An empty
 * callback is skipped. The node actions do nothing once stop has cleared the target. CCCallFuncO
 * holds its object through a counted reference, while CCCallFuncND passes its data pointer on
 * untouched.
 */
#include "framework/CCActionInstant.h"

#include "framework/CCNode.h"

RefPtr<CCCallFunc> CCCallFunc::actionWithBlock(std::function<void()> fn) {
    auto a = makeRef<CCCallFunc>();
    a->fn_ = std::move(fn);
    return a;
}

void CCCallFunc::update(double) {
    if (fn_) fn_();
}

RefPtr<CCCallFuncN> CCCallFuncN::actionWithBlock(std::function<void(CCNode*)> fn) {
    auto a = makeRef<CCCallFuncN>();
    a->fn_ = std::move(fn);
    return a;
}

void CCCallFuncN::update(double) {
    // target_ is passed as it is and is null once the action has been stopped.
    if (fn_) fn_(target_);
}

RefPtr<CCCallFuncND> CCCallFuncND::actionWithBlock(std::function<void(CCNode*, void*)> fn, void* data) {
    auto a = makeRef<CCCallFuncND>();
    a->fn_ = std::move(fn);
    a->data_ = data;
    return a;
}

void CCCallFuncND::update(double) {
    if (fn_) fn_(target_, data_);
}

RefPtr<CCCallFuncO> CCCallFuncO::actionWithBlock(std::function<void(Ref*)> fn, Ref* object) {
    auto a = makeRef<CCCallFuncO>();
    a->fn_ = std::move(fn);
    a->object_ = object;
    return a;
}

void CCCallFuncO::update(double) {
    if (fn_) fn_(object_.get());
}

RefPtr<CCShow> CCShow::action() { return makeRef<CCShow>(); }
void CCShow::update(double) {
    // Visibility changes only while a target is set.
    if (target_) target_->setVisible(true);
}

RefPtr<CCHide> CCHide::action() { return makeRef<CCHide>(); }
void CCHide::update(double) {
    if (target_) target_->setVisible(false);
}

RefPtr<CCPlace> CCPlace::actionWithPosition(const CCPoint& p) {
    auto a = makeRef<CCPlace>();
    a->position_ = p;
    return a;
}
void CCPlace::update(double) {
    if (target_) target_->setPosition(position_);
}
