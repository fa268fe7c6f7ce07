#include "ui/UncoveredArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/CCAffineTransform.h"
#include "framework/CCDirector.h"
#include "ui/LevelEndMenu2.h"
#include "ui/LevelTimer.h"

namespace {

// The push along one axis that brings [lo, hi] into [wlo, whi] (see fitShift): whole against the
// edge while part of the box's own place is inside; once its place is out, the box keeps the push it
// had at that moment (its size) and so leaves with the world, a size behind its place, until it is
// out too.
double axisShift(double lo, double hi, double wlo, double whi) {
    const double size = hi - lo;
    if (size >= whi - wlo) return 0;  // wider than the window: it cannot fit, leave it
    if (lo < wlo) {
        if (hi > wlo) return wlo - lo;
        return wlo - hi < size ? size : 0.0;
    }
    if (hi > whi) {
        if (lo < whi) return whi - hi;
        return lo - whi < size ? -size : 0.0;
    }
    return 0;
}

CCRect moved(const CCRect& r, const CCPoint& d) { return CCRect(r.origin + d, r.size); }

// How far the box reaches out of the window, summed over its four sides.
double overflow(const CCRect& r, const CCRect& window) {
    return std::max(0.0, window.minX() - r.minX()) + std::max(0.0, r.maxX() - window.maxX()) +
           std::max(0.0, window.minY() - r.minY()) + std::max(0.0, r.maxY() - window.maxY());
}

CCRect unite(const CCRect& a, const CCRect& b) {
    if (a.size.width <= 0 && a.size.height <= 0) return b;
    if (b.size.width <= 0 && b.size.height <= 0) return a;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

CCRect UncoveredArea::window() {
    CCDirector* d = CCDirector::sharedDirector();
    return CCRect(CCPointZero, d ? d->winSize() : CCSizeZero);
}

std::vector<CCRect> UncoveredArea::levelCovers() {
    std::vector<CCRect> covers;
    LevelTimer* timer = LevelTimer::instance();
    if (timer && timer->isRunning() && timer->isVisible()) {
        CCRect disc;
        for (const RefPtr<CCNode>& child : timer->children()) disc = unite(disc, sceneBox(child.get()));
        if (disc.size.width > 0 && disc.size.height > 0) covers.push_back(disc);
    }
    return covers;
}

CCRect UncoveredArea::sceneBox(CCNode* node) {
    if (!node || !node->isVisible()) return CCRect();
    CCRect box;
    const CCSize size = node->contentSize();
    if (size.width > 0 && size.height > 0)
        box = CCRectApplyAffineTransform(CCRect(CCPointZero, size), node->nodeToWorldTransform());
    for (const RefPtr<CCNode>& child : node->children()) box = unite(box, sceneBox(child.get()));
    return box;
}

CCPoint UncoveredArea::insideShift(const CCRect& box, const CCRect& area) {
    auto axis = [](double lo, double hi, double alo, double ahi) {
        if (hi - lo >= ahi - alo || lo < alo) return alo - lo;
        return hi > ahi ? ahi - hi : 0.0;
    };
    return CCPoint(axis(box.minX(), box.maxX(), area.minX(), area.maxX()), axis(box.minY(), box.maxY(), area.minY(), area.maxY()));
}

bool UncoveredArea::overlap(const CCRect& a, const CCRect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

CCPoint UncoveredArea::fitShift(const CCRect& box, const CCRect& window, const std::vector<CCRect>& covers) {
    CCPoint shift(axisShift(box.minX(), box.maxX(), window.minX(), window.maxX()),
                  axisShift(box.minY(), box.maxY(), window.minY(), window.maxY()));
    for (const CCRect& cover : covers) {
        const CCRect at = moved(box, shift);
        // Out of the window nothing of it shows: it stays where it is.
        if (!overlap(at, window) || !overlap(at, cover)) continue;
        const double out = overflow(at, window);
        const CCPoint pushes[] = {CCPoint(0, cover.minY() - at.maxY()), CCPoint(0, cover.maxY() - at.minY()),
                                  CCPoint(cover.minX() - at.maxX(), 0), CCPoint(cover.maxX() - at.minX(), 0)};
        CCPoint best;
        double bestLength = std::numeric_limits<double>::infinity();
        bool bestInside = false;
        for (const CCPoint& p : pushes) {
            const double length = std::abs(p.x) + std::abs(p.y);
            const bool keepsInside = overflow(moved(at, p), window) <= out + 1e-6;
            if ((keepsInside && !bestInside) || (keepsInside == bestInside && length < bestLength)) {
                best = p;
                bestLength = length;
                bestInside = keepsInside;
            }
        }
        shift = shift + best;
    }
    return shift;
}

// ---- UncoveredNode ----

RefPtr<UncoveredNode> UncoveredNode::initAt(const CCPoint& home) {
    RefPtr<UncoveredNode> n = makeRef<UncoveredNode>();
    n->init();
    n->home_ = home;
    n->setPosition(home);
    return n;
}

void UncoveredNode::place() {
    setPosition(home_);
    CCNode* parentNode = parent();
    if (!parentNode) return;
    CCRect box;
    for (const RefPtr<CCNode>& child : children()) box = unite(box, UncoveredArea::sceneBox(child.get()));
    if (box.size.width <= 0 || box.size.height <= 0) return;
    // A little air between the text and what it keeps clear of.
    box = CCRect(box.minX() - kMargin, box.minY() - kMargin, box.size.width + 2 * kMargin, box.size.height + 2 * kMargin);
    const CCPoint shift = UncoveredArea::fitShift(box, UncoveredArea::window(), UncoveredArea::levelCovers());
    if (shift == CCPointZero) return;
    const CCPoint homeInScene = parentNode->convertToWorldSpace(home_);
    setPosition(parentNode->convertToNodeSpace(homeInScene + shift));
}

void UncoveredNode::visit() {
    // The level-end menu's shade lets the level show through: its texts would cross the menu.
    if (LevelEndMenu2* menu = LevelEndMenu2::current(); menu && menu->isRunning() && menu->isVisible()) return;
    if (!isVisible()) return;
    place();
    CCNode::visit();
}
