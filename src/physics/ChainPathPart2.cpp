/*
 * Builds the two kinds of chain ring part and maps ring offsets to points on them. Each
 * constructor derives the part's end offset from its geometry: a segment's length, or an arc's
 * sweep times its radius. setPosAndRotAtOffset turns an offset into a position and a unit travel
 * direction. iteratorNext walks the ring and wraps through the parent chain. An arc's tick binds
 * its named gear constructs once, and after that updateSpritePos turns them as the chain moves.
 */
#include "physics/ChainPathPart2.h"

#include <cmath>

#include "core/GameRunner.h"
#include "physics/Chain2.h"
#include "physics/ChipmunkHelper.h"
#include "physics/PhysConstructBase.h"
#include "platform/Log.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// ---------------------------------------------------------------- ChainPathPart2

ChainPathPart2::ChainPathPart2(float startOffset, float endOffset, bool straigth, Chain2* parent)
    : startOffset_(startOffset), endOffset_(endOffset), length_(endOffset - startOffset), isStraight_(straigth),
      parentChain_(parent) {}

ChainPathPart2::~ChainPathPart2() {
    prevPart_ = nullptr;
    // Unlink the rest of the ring one part at a time, so a long ring is not freed by deep recursion.
    RefPtr<ChainPathPart2> next = std::move(nextPart_);
    // Only parts held by nothing but this ring are freed here. Each step first moves the
    // successor's link out, so when the old part is released its destructor finds nextPart_ empty
    // and does not recurse. The loop stops at a part still held elsewhere.
    while (next && next->retainCount() == 1) {
        RefPtr<ChainPathPart2> after = std::move(next->nextPart_);
        next->prevPart_ = nullptr;
        next = std::move(after);
    }
}

ChainPathPart2* ChainPathPart2::iteratorNext() {
    if (nextPart_) return nextPart_.get();
    Chain2* chain = parentChain_.get();
    // With no successor and the chain gone, the part returns itself, so a walk stays here instead
    // of reaching null.
    return chain ? chain->firstPart() : this;
}

// ---------------------------------------------------------------- StraightChainPathPart

StraightChainPathPart::StraightChainPathPart(cpVect from, cpVect to, float startOffset, Chain2* parent)
    : ChainPathPart2(startOffset, startOffset + static_cast<float>(cpvdist(from, to)), true, parent),
      startPoint_(from), endPoint_(to) {
    const double d = cpvdist(from, to);
    // A zero-length run gets a zero direction, so every offset maps to the start point and the
    // rotation vector is (0, 0).
    dir_ = d > 0 ? cpvmult(cpvsub(to, from), 1.0 / d) : cpvzero;
}

void StraightChainPathPart::setPosAndRotAtOffset(float offset, ChainPosAndRot& out) {
    // The offset is not clamped to the part's range; an offset past endOffset_ continues along the
    // line.
    out.pos = cpvadd(startPoint_, cpvmult(dir_, static_cast<double>(offset - startOffset_)));
    out.rot = dir_;
}

float StraightChainPathPart::shortestDistanceFrom(cpVect point) {
    return static_cast<float>(cpvlength(ChipmunkHelper::shortestDisplacementTo(point, startPoint_, endPoint_)));
}

// ---------------------------------------------------------------- CurveChainPathPart

namespace {
// Gives the signed sweep in the travel direction, negative for clockwise. From 0 to pi/2 clockwise
// gives pi/2 - 2pi = -3pi/2; counter-clockwise it stays pi/2.
float sweepOf(float startAngle, float endAngle, bool clockwise) {
    float dA = endAngle - startAngle;
    if (clockwise && dA > 0) dA -= static_cast<float>(2 * kPi);
    if (!clockwise && dA < 0) dA += static_cast<float>(2 * kPi);
    return dA;
}
}  // namespace

CurveChainPathPart::CurveChainPathPart(cpVect center, float radius, bool clockwise, float startAngle,
                                       float endAngle, float startOffset, Chain2* parent,
                                       const std::string& spriteID, const std::string& middleSpriteId, int nLinks)
    : ChainPathPart2(startOffset,
                     startOffset + std::fabs(sweepOf(startAngle, endAngle, clockwise) * radius), false, parent),
      center_(center), radius_(radius), cw_(clockwise), startAngle_(startAngle), endAngle_(endAngle),
      dA_(sweepOf(startAngle, endAngle, clockwise)), nLinks_(nLinks), spriteID_(spriteID),
      middleSpriteId_(middleSpriteId) {}

// theta moves linearly from startAngle_ at startOffset_ and gains dA_ over length_, so at
// endOffset_ it reaches startAngle_ + dA_.
void CurveChainPathPart::setPosAndRotAtOffset(float offset, ChainPosAndRot& out) {
    // An arc without length (no radius or no sweep) is a single point at its start angle.
    const double theta = length_ > 0 ? static_cast<double>(startAngle_) +
                                           static_cast<double>(offset - startOffset_) * dA_ / length_
                                     : static_cast<double>(startAngle_);
    out.pos = cpvadd(center_, cpv(radius_ * std::cos(theta), radius_ * std::sin(theta)));
    // The rotation is the tangent in the travel direction. Counter-clockwise at theta 0 the link
    // sits at (r, 0) heading (0, 1); clockwise it heads (0, -1).
    const float psi = static_cast<float>(cw_ ? theta - kPi / 2 : theta + kPi / 2);
    out.rot = cpv(std::cos(static_cast<double>(psi)), std::sin(static_cast<double>(psi)));
}

float CurveChainPathPart::calcAngularV() {
    Chain2* chain = parentChain_.get();
    if (!chain || radius_ <= 0) return 0;
    // Rim speed over radius, negated for clockwise: speed 60 on radius 20 gives -3 for a clockwise
    // gear.
    const float w = chain->chainSpeed() / radius_;
    return cw_ ? -w : w;
}

void CurveChainPathPart::updateSpritePos(float offsetIntoPart, float dt) {
    Chain2* chain = parentChain_.get();
    if (!chain) return;
    // currentGearAngle_ is summed step by step for the middle construct's path queries, while the
    // gear body below is set directly from the link position.
    currentGearAngularV_ = calcAngularV();
    if (radius_ > 0) {
        const float turn = chain->chainSpeed() * dt / radius_;
        currentGearAngle_ += cw_ ? -turn : turn;
    }
    PhysConstructBase* gear = spriteObj_.get();
    if (!gear || !gear->body()) return;
    const float linkLength = chain->linkLength();
    if (nLinks_ <= 0 || !(linkLength > 0)) {
        // The warning is logged once per part, and the gear stays unturned on every later step.
        if (!badToothLogged_) {
            zlog::warn("CurveChainPathPart: gear \"{}\" has {} teeth per turn and link length {}; it is not turned",
                       spriteID_, nLinks_, linkLength);
            badToothLogged_ = true;
        }
        return;
    }
    const double s = cw_ ? -1.0 : 1.0;
    // One tooth, 2pi / nLinks_, per link length of travel, counted from a quarter turn before
    // startAngle_. With 12 teeth, link length 10 and offset 5, the gear stands pi/12 past that
    // base.
    const double angle = (static_cast<double>(startAngle_) - kPi / 2) +
                         s * (2 * kPi / nLinks_) * static_cast<double>(offsetIntoPart) / linkLength;
    cpBodySetAngle(gear->body(), angle);
}

void CurveChainPathPart::tick(float dt) {
    (void)dt;
    // bindingDone_ makes binding a one-shot even when nothing was found, so a missing name is
    // reported once.
    if (!spriteObj_.get() && !bindingDone_) initSpriteIfNecessary();
}

void CurveChainPathPart::initSpriteIfNecessary() {
    // Runs on the part's first tick, when every construct of the level exists; a name that binds
    // nothing is reported once and left out.
    bindingDone_ = true;
    GameRunner* world = GameRunner::instance();
    if (!world) return;
    auto find = [&](const std::string& name) -> PhysConstructBase* {
        if (name.empty()) return nullptr;
        auto it = world->constructsByID().find(name);
        auto* c = it == world->constructsByID().end() ? nullptr : dynamic_cast<PhysConstructBase*>(it->second.get());
        if (!c) zlog::warn("CurveChainPathPart: no construct named \"{}\" to turn on the chain's gear", name);
        return c;
    };
    // The middle construct leaves its tick parent and takes this arc as its path, so it stays at
    // the centre and turns by currentGearAngle_.
    if (PhysConstructBase* middle = find(middleSpriteId_)) {
        middle->setActionStopped(true);
        middle->setAlwaysActive(true);
        middle->setTickParent(nullptr);
        middle->setPath(this);
    }
    if (PhysConstructBase* gear = find(spriteID_)) {
        // spriteObj_ is a weak reference, so once the gear is destroyed updateSpritePos stops
        // turning it.
        spriteObj_ = gear;
        gear->setActionStopped(true);
        gear->setFreeMovement(true);
        gear->setAlwaysActive(true);
    }
}

float CurveChainPathPart::shortestDistanceFrom(cpVect point) {
    // This is the distance to the whole circle, not only to the swept arc.
    return std::fabs(static_cast<float>(cpvdist(point, center_)) - radius_);
}
