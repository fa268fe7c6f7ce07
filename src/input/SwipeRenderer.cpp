/*
 * Draws white ribbons along live swipes and fades the ribbons of swipes that have ended. Each draw
 * rebuilds every registered swipe's ribbon from its newest five samples, smoothed to twenty
 * points, and stores it as that swipe's current rendering. onSwipeEnded moves that rendering into
 * the fading list, where it loses alpha on each draw until tick drops it after its one-second
 * timer.
 */
#include "input/SwipeRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/VectorWrapper.h"
#include "render/GLHelper.h"

namespace {
// A plain pointer read by instance() and cleared by the destructor; held() keeps the shared
// renderer alive.
SwipeRenderer*& current() {
    static SwipeRenderer* r = nullptr;
    return r;
}
RefPtr<SwipeRenderer>& held() {
    static RefPtr<SwipeRenderer> r;
    return r;
}
}  // namespace

RefPtr<SwipeRenderData> SwipeRenderData::renderData(const ColoredTriangles& triangles, SwipeData* td) {
    RefPtr<SwipeRenderData> d = makeRef<SwipeRenderData>();
    d->triangles = triangles;
    d->td = td;
    d->timer = 1.0f;
    return d;
}

RefPtr<TouchRenderData> TouchRenderData::renderData(const ColoredTriangles& triangles, TouchData* td) {
    RefPtr<TouchRenderData> d = makeRef<TouchRenderData>();
    d->triangles = triangles;
    d->td = td;
    d->timer = 1.0f;
    return d;
}

SwipeRenderer* SwipeRenderer::instance() {
    if (!current()) {
        held() = makeRef<SwipeRenderer>();
        held()->init();
        current() = held().get();
    }
    return current();
}

SwipeRenderer::~SwipeRenderer() {
    // The pointer is cleared only when it is this renderer, so instance() then builds a new one.
    if (current() == this) current() = nullptr;
}

void SwipeRenderer::onSwipeStarted(SwipeData* swipe) {
    if (swipe) currentSwipes_[swipe->identifier()] = swipe;
}

void SwipeRenderer::onSwipeEnded(SwipeData* swipe) {
    if (!swipe) return;
    const int64_t id = swipe->identifier();
    auto it = currentRenderings_.find(id);
    // A swipe that ends before any draw has no rendering, so it leaves nothing fading.
    if (it != currentRenderings_.end()) {
        fading_.push_back(it->second);
        currentRenderings_.erase(it);
    }
    currentSwipes_.erase(id);
}

void SwipeRenderer::draw() {
    updateRenderData();
    drawFadingTouchData();
}

std::vector<RefPtr<TouchRecording>> SwipeRenderer::smoothTouches(const std::vector<RefPtr<TouchRecording>>& samples,
                                                                 int n) {
    std::vector<RefPtr<TouchRecording>> out;
    if (samples.size() < 2 || n < 1) return out;
    std::vector<RefPtr<VectorWrapper>> points;
    for (const RefPtr<TouchRecording>& s : samples) points.push_back(VectorWrapper::wrap(cpv(s->v().x, s->v().y)));
    const float last = samples.back()->timeStamp(), first = samples.front()->timeStamp();
    for (int i = 0; i < n; ++i) {
        // t runs from 0 up to (n-1)/n and never reaches 1: with n = 20 it steps by 0.05 to 0.95.
        // Stamps move from samples.back()'s time towards samples.front()'s, so with 1.6 and 2.0
        // the point at t = 0.5 is stamped 1.8.
        const float t = float(i) / float(n);
        const cpVect p = GLHelper::bezierAt(t, points);
        out.push_back(TouchRecording::initAt(CCPoint(p.x, p.y), last + (first - last) * t));
    }
    return out;
}

ColoredTriangles SwipeRenderer::ribbonAlong(const std::vector<RefPtr<TouchRecording>>& path) {
    ColoredTriangles out;
    const int n = int(path.size());
    if (n < 2) return out;
    const ccColor4F white{1, 1, 1, 1};
    auto edges = [&](int i, CCPoint dir, ccVertex2F& a, ccVertex2F& b) {
        const float age = path[size_t(i)]->age();
        // The weight falls off by position towards both ends and drops to zero as age reaches 0.3.
        // With n = 20, i = 10 and age 0.15 it is 0.5; i = 0 always gives 0.
        const float w = std::max(0.0f, 1.0f - std::max(2.0f * std::fabs(0.5f - float(i) / float(n)), age / 0.3f));
        const double len = std::hypot(dir.x, dir.y);
        // A zero-length segment has no normal, so both edges collapse onto the point.
        const double nx = len > 0 ? -dir.y / len : 0, ny = len > 0 ? dir.x / len : 0;
        const CCPoint p = path[size_t(i)]->v();
        const double half = 2.5 * w;
        a = {float(p.x + nx * half), float(p.y + ny * half)};
        b = {float(p.x - nx * half), float(p.y - ny * half)};
    };
    ccVertex2F prevA, prevB;
    const CCPoint d0 = path[1]->v() - path[0]->v();
    edges(0, d0, prevA, prevB);
    for (int i = 1; i < n; ++i) {
        const CCPoint dir = path[size_t(i)]->v() - path[size_t(i - 1)]->v();
        ccVertex2F a, b;
        edges(i, dir, a, b);
        // Each segment gives two triangles, so n points give 2(n-1) triangles, 38 for 20.
        out.push_back(TriangleWrapperWithColor::wrap(ccTriangle2F{prevA, prevB, a}, white));
        out.push_back(TriangleWrapperWithColor::wrap(ccTriangle2F{prevB, a, b}, white));
        prevA = a;
        prevB = b;
    }
    return out;
}

void SwipeRenderer::updateRenderData() {
    ColoredTriangles all;
    for (const auto& [id, swipe] : currentSwipes_) {
        const std::vector<RefPtr<TouchRecording>> path = smoothTouches(swipe->lastNLocations(5, true), 20);
        ColoredTriangles triangles = ribbonAlong(path);
        // This is replaced on every draw, so onSwipeEnded fades the ribbon drawn last.
        currentRenderings_[id] = SwipeRenderData::renderData(triangles, swipe);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    if (!all.empty()) GLHelper::drawColoredTriangles(all);
}

void SwipeRenderer::drawFadingTouchData() {
    ColoredTriangles all;
    for (const RefPtr<SwipeRenderData>& r : fading_) {
        for (const RefPtr<TriangleWrapperWithColor>& t : r->triangles) {
            // Alpha drops by 0.1 per draw, in place in the stored triangles, so a ribbon is
            // transparent after ten draws however long its timer still runs.
            t->color1P()->a -= 0.1f;
            t->color2P()->a -= 0.1f;
            t->color3P()->a -= 0.1f;
            all.push_back(t);
        }
    }
    if (!all.empty()) GLHelper::drawColoredTriangles(all);
}

void SwipeRenderer::tick(float dt) {
    for (const RefPtr<SwipeRenderData>& r : fading_) r->timer -= dt;
    // A ribbon is removed only once its timer is below zero, a little over one second of ticks
    // after it started fading.
    std::erase_if(fading_, [](const RefPtr<SwipeRenderData>& r) { return r->timer < 0; });
}
