/*
 * Paints forked brushes. On each tick the band walks its path, and for every spike it builds one
 * segment. That segment runs from the spike's point on the old front to its point on the new
 * front. Each point is offset across the path and pushed along it by the wave. Each spike spaces
 * its stamps along these segments, drops stamps outside the band's area shapes, and merges its box
 * into the band's box. The band owns its chipmunk body and shapes and frees them when it is
 * destroyed.
 */
#include "worldmap/brush/BrushFork.h"

#include <cmath>

#include "level/ConstructData.h"
#include "level/LevelValues.h"
#include "platform/Log.h"
#include "worldmap/brush/BrushLayer.h"

namespace {

// Gives nullptr when the settings are not a dictionary, so every lookup in initWithSettings goes
// through this one check.
const PlistValue* key(const PlistValue& d, const char* k) { return d.isDict() ? d.find(k) : nullptr; }

}  // namespace

// ---- the wave -------------------------------------------------------------------------------------------

RefPtr<WaveFunc> WaveFunc::initWithWaveSpeed(float waveSpeed, float waveHeight, float waveLength) {
    auto w = makeRef<WaveFunc>();
    w->waveSpeed = waveSpeed;
    w->waveHeight = waveHeight;
    w->waveLength = waveLength;
    return w;
}

float WaveFunc::valueAt(float x) const {
    if (waveLength == 0) return 0;
    return waveHeight * std::sin((phase + x) / waveLength);
}

// initWithWaveSpeed starts phase at 0, so the phase is copied separately; without it the copy
// would describe a different front.
RefPtr<WaveFunc> WaveFunc::createCopy() const {
    auto w = initWithWaveSpeed(waveSpeed, waveHeight, waveLength);
    w->phase = phase;
    return w;
}

// ---- spikes -----------------------------------------------------------------------------------------------

RefPtr<BrushForkSpike> BrushForkSpike::initWithSettings(const PlistValue& settings, const std::string& uniqueName, int type) {
    RefPtr<BrushForkSpike> s(new BrushForkSpike());
    s->readSettings(settings, uniqueName, false, type);
    return s;
}

// cpShapePointQuery returns a signed distance that is negative inside a shape, so 0 or less means
// inside or on the edge. The first non-sensor shape holding the point answers true, and an empty
// list answers false.
bool BrushForkSpike::validPos(cpVect p, const std::vector<cpShape*>& shapes) {
    for (cpShape* shape : shapes) {
        if (!shape || cpShapeGetSensor(shape)) continue;
        cpPointQueryInfo info;
        if (cpShapePointQuery(shape, p, &info) <= 0) return true;
    }
    return false;
}

void BrushForkSpike::tickWithLineFrom(cpVect a, cpVect b, BrushLayer* brushLayer, BrushFork* parentFork) {
    const cpVect d = cpvsub(b, a);
    const double len = cpvlength(d);
    // A zero or non-finite length gives no direction to divide by, so the segment is ignored and
    // the carried distance stays as it was.
    if (len == 0 || !std::isfinite(len)) return;
    const float carried = distanceLeft_;
    distanceLeft_ += float(len);
    // t starts behind A by the distance carried from earlier segments, so stamps keep their
    // spacing across joins. Example: with 3 carried, a segment of 10 and a step of 5,
    // distanceLeft_ becomes 13, stamps fall at t = 2 and t = 7, and 3 is carried on.
    double t = -carried;
    const cpVect dir = cpvmult(d, 1.0 / len);
    float step = brushDistance();
    int passes = 0;
    while (distanceLeft_ > step) {
        // kMaxPassesPerTick bounds how many stamps one segment may make in one call.
        if (!(step > 0) || !std::isfinite(step) || ++passes > kMaxPassesPerTick) {
            // A step of nothing would never leave its place: the segment is left unpainted.
            distanceLeft_ = 0;
            break;
        }
        distanceLeft_ -= step;
        t += step;
        const cpVect point = cpvadd(a, cpvmult(dir, t));
        if (!parentFork || !parentFork->hasArea() || validPos(point, parentFork->shapes()))
            spawnBrushAt(point, dir, brushLayer);
        // The step is asked for again after every stamp, so the spacing may vary from stamp to
        // stamp.
        step = brushDistance();
    }
    // The spike's box, when it has one, is merged into the band's box after every call, whether or
    // not anything was stamped.
    if (parentFork)
        if (std::optional<BrushBox> box = boundingBox()) parentFork->updateBB(*box);
}

// ---- the band ---------------------------------------------------------------------------------------------

RefPtr<BrushFork> BrushFork::initWithSettings(const PlistValue& settings, const std::string& uniqueName, bool listenToEvents,
                                              const ConstructData* forkAreaData, LevelDataReader* /*levelDataReader*/,
                                              int type) {
    RefPtr<BrushFork> f(new BrushFork());
    f->readSettings(settings, uniqueName, listenToEvents, type);
    // Assigned after readSettings, so the band keeps this value whatever that call set.
    f->dynamicDashMode_ = false;
    int nSpikes = LevelValues::intValue(key(settings, "forkNSpikes"));
    // The count is clamped before any spike is made; a negative count makes the loop below run
    // zero times.
    if (nSpikes > kMaxSpikes) {
        zlog::warn("forked brush \"{}\": {} spikes asked, {} made", uniqueName, nSpikes, kMaxSpikes);
        nSpikes = kMaxSpikes;
    }
    f->forkWidth_ = LevelValues::floatValue(key(settings, "forkWidth"));
    f->waveFunc_ = WaveFunc::initWithWaveSpeed(LevelValues::floatValue(key(settings, "forkWaveSpeed")),
                                               LevelValues::floatValue(key(settings, "forkWaveHeight")),
                                               LevelValues::floatValue(key(settings, "forkWaveLength")));
    for (int i = 0; i < nSpikes; ++i) f->brushes_.push_back(BrushForkSpike::initWithSettings(settings, uniqueName, type));
    f->path_ = SimplePathWithCurrentPos::initWithPoints(f->pathPoints_);
    // Without area data, or when it yields no body, hasArea stays false and the spikes stamp
    // everywhere.
    if (forkAreaData) {
        f->body_ = forkAreaData->createBody();
        if (f->body_) {
            f->shapes_ = forkAreaData->createShapesWithBody(f->body_);
            // Shapes outside a space: their world-space geometry is computed once here.
            for (cpShape* s : f->shapes_)
                if (s) cpShapeCacheBB(s);
        }
    }
    return f;
}

BrushFork::~BrushFork() {
    for (cpShape* s : shapes_)
        if (s) cpShapeFree(s);
    // The shapes are freed before the body they were created with.
    if (body_) cpBodyFree(body_);
}

void BrushFork::setColor(const ccColor4F& c) {
    BrushFill::setColor(c);
    // The spikes get the band's colour too, since they are the ones that stamp.
    for (const RefPtr<BrushForkSpike>& s : brushes_) s->setColor(c);
}

bool BrushFork::tick(float dt, BrushLayer* parentDrawing) {
    // While waiting for a phase the band counts as finished; an unstarted band, or one still in
    // its initial delay, counts as unfinished.
    if (isWaitingForPhase_) return true;
    if (path_->atEnd()) return true;
    if (!brushStarted_) return false;
    // A negative initialDelay_ means the delay is over; the tick that takes it below zero goes on
    // to paint in the same call.
    if (initialDelay_ >= 0) {
        initialDelay_ -= dt;
        if (initialDelay_ >= 0) return false;
    }
    runStartSequence(parentDrawing);

    // The copy keeps the phase from before this tick, so each segment starts on the front as it
    // was last drawn and ends on the new front.
    RefPtr<WaveFunc> old = waveFunc_->createCopy();
    waveFunc_->tick(dt);
    const cpVect p0 = path_->currentPos(), d0 = path_->currentDir();
    path_->updatePos(speed_ * dt);
    const cpVect p1 = path_->currentPos(), d1 = path_->currentDir();

    const int n = int(brushes_.size());
    if (n >= 2) {
        const double hw = forkWidth_ / 2.0;
        // n - 1 is the divisor, which is why a single spike is not enough. Offsets run from +hw to
        // -hw along the left normal (-y, x). Example: width 30 with 4 spikes gives spacing 10 and
        // offsets 15, 5, -5, -15.
        const double spacing = double(forkWidth_) / double(n - 1);
        const cpVect n0 = cpv(-d0.y, d0.x), n1 = cpv(-d1.y, d1.x);
        for (int k = 0; k < n; ++k) {
            const double o = spacing * k;
            const cpVect s0 = cpvadd(p0, cpvmult(n0, hw - o));
            const cpVect s1 = cpvadd(p1, cpvmult(n1, hw - o));
            // The wave is sampled at each spike's offset, so neighbouring spikes are pushed
            // forward or back by different amounts.
            const cpVect q0 = cpvadd(s0, cpvmult(d0, old->valueAt(float(o))));
            const cpVect q1 = cpvadd(s1, cpvmult(d1, waveFunc_->valueAt(float(o))));
            // A segment pointing against the new direction is skipped, as when the wave pulls the
            // front back faster than the path advances.
            if (cpvdot(cpvsub(q1, q0), d1) >= 0) brushes_[size_t(k)]->tickWithLineFrom(q0, q1, parentDrawing, this);
        }
    }
    // runEndSequence is called only while endShot_ is unset.
    if (path_->atEnd() && !endShot_) runEndSequence(parentDrawing);
    return path_->atEnd();
}
