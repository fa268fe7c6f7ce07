/*
 * Runs a conveyor-like chain ring. Straight and curved parts are added in ring order with
 * cumulative offsets. closeChain then joins them and fixes the link count and link length, and
 * onBirthInWorld subscribes to the chain's events and finds a linked chain. Each tick moves
 * chainSpeed_ toward a target and through the speed caps, lets the creature push a free chain,
 * sets the surface velocity and turns the parts. It also clicks sounds by distance travelled and
 * writes one quad per link into verts_ for Chain2Layer. Pushes become speed changes divided by
 * chainMoment_, and linked chains pass the speed along, scaled by a multiplier.
 */
#include "physics/Chain2.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/ChainExtraSoundSource.h"
#include "audio/PositionSensitiveSoundSystem.h"
#include "audio/ZetSoundSource.h"
#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "creature/RagdollActor.h"
#include "creature/Tentacle4.h"
#include "creature/Zent2.h"
#include "level/Edge.h"
#include "level/LevelValues.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PosAndRot.h"
#include "physics/SimpleConstruct.h"
#include "platform/Log.h"
#include "render/Chain2Layer.h"

namespace {

// Collision types of the creature's body, tentacle segments, ragdoll limbs, exploding parts, torn-apart
// body parts, and of enemies and collectibles (which pass through saws).
constexpr uint64_t kZentBody = 703;
constexpr uint64_t kFirstPart = 810;
constexpr uint64_t kLastPart = 813;
constexpr uint64_t kSlime = 817;
constexpr uint64_t kEnemy = 800;
constexpr int32_t kSawDeathCause = 6;
// This is a factor per unit of the creature's mass. tick presses a free chain with a downward
// impulse of kWeightForce × mass × dt and lets the speed change by at most kWeightForce × dt.
constexpr float kWeightForce = 300;

bool isCreaturePart(uint64_t t) { return t == kZentBody || (t >= kFirstPart && t <= kLastPart); }

float customFloat(const PlistValue& data, const char* key) { return LevelValues::floatValue(data.find(key)); }

cpVect unitOf(cpVect v) {
    const double l = cpvlength(v);
    // A zero-length vector gives the zero vector instead of a division by zero.
    return l > 0 ? cpvmult(v, 1.0 / l) : cpvzero;
}

}  // namespace

Chain2::Chain2(cpBody* body, const std::vector<cpShape*>& shapes, bool isLoop, bool isSaw, bool collisionsEnabled,
               float speed, float linkLength, float linkHeight, int32_t worldZ, const std::string& accelerationStartEvent,
               const std::string& accelerationEndEvent, float minSpeed, float maxSpeed, float acceleration,
               const PlistValue& customData)
    : MetalArea(body, shapes, nullptr), isLoop_(isLoop), isSaw_(isSaw), collisionsEnabled_(collisionsEnabled) {
    (void)linkHeight;  // links are as high as the renderer's link picture
    // Sound is set up only when sound_enabled reads as a set flag; otherwise chainSound_ stays
    // empty and the chain's own sound steps are skipped.
    if (customData.isDict() && LevelValues::exactFlag(customData.find("sound_enabled"))) readSoundSettings(customData);
    setEntityType(kEntityType);
    worldZ_ = worldZ;
    // Catches 0, negatives and NaN. A link length of 0 makes linksToCover return 0, so the ring
    // gets no links.
    if (!(linkLength > 0)) {
        zlog::warn("Chain2: link length {} is not positive; the chain has no links", linkLength);
        linkLength = 0;
    }
    linkLength_ = linkLength;
    chainSpeed_ = speed;
    chainAccStartOn_ = accelerationStartEvent;
    chainAccEndOn_ = accelerationEndEvent;
    chainAcc_ = acceleration;
    maxAccSpeed_ = maxSpeed;
    minAccSpeed_ = minSpeed;
    // Owners are set so contact handling can get from a shape back to this chain.
    setBodyOwner(body_, this);
    for (cpShape* s : shapesList_) {
        setShapeOwner(s, this);
        PhysicsShape::setGroup(s, kCollisionGroup);
    }
    // Only a saw with collisions gets the saw collision type, on the construct and on each shape,
    // along with the strengths handleCollisionWith uses for explosions.
    if (isSaw_ && collisionsEnabled_) {
        explosionStrength_ = 300;
        impactStrength_ = 300;
        setCollisionType(kSawCollisionType);
        for (cpShape* s : shapesList_) cpShapeSetCollisionType(s, kSawCollisionType);
    }
}

Chain2::~Chain2() {
    if (registeredForSound_) PositionSensitiveSoundSystem::instance()->unregisterSoundSource(this);
}

void Chain2::readSoundSettings(const PlistValue& data) {
    soundGroupName_ = LevelValues::text(data.find("sound_group")).value_or("");
    soundDelimeter_ = customFloat(data, "sound_delimeter");
    // The offset starts half a delimiter in, so with sound_offset 0 the first click comes after
    // half a delimiter of travel in either direction; a delimiter of 40 starts at 20.
    currentChainSoundOffset_ = customFloat(data, "sound_offset") + soundDelimeter_ * 0.5f;
    maxGainDistance_ = customFloat(data, "sound_max_gain_distance");
    const bool customFade = LevelValues::exactFlag(data.find("use_custom_fade_dist"));
    // The fade ends 200 points past the full-gain distance unless a custom distance is given,
    // which is then added instead. Example: full gain at 100 fades out at 300 by default.
    zeroGainDistance_ = maxGainDistance_ + (customFade ? customFloat(data, "sound_zero_gain_distance") : 200.0f);
    soundMaxSpeed_ = customFloat(data, "sound_max_speed");
    maxPitchSpeed_ = customFloat(data, "sound_max_pitch_speed");
    minPitchSpeed_ = customFloat(data, "sound_min_pitch_speed");
    maxPitch_ = customFloat(data, "sound_max_pitch");
    minPitch_ = customFloat(data, "sound_min_pitch");
    soundInclusionAreasName_ = LevelValues::text(data.find("sound_inclusion_area_name")).value_or("");
    chainSound_ = makeRef<ZetSoundSource>();
    chainSound_->initGroupOfDataName(soundGroupName_);
    setSoundSource(TickableHandle(chainSound_));
    PositionSensitiveSoundSystem::instance()->registerSoundSource(this);
    registeredForSound_ = true;
}

// ---------------------------------------------------------------- building the ring

void Chain2::addStraightPart(cpVect from, cpVect to) {
    // Each part starts at the previous part's end offset, so offsets grow along the ring from 0.
    const float start = lastPart_ ? lastPart_->endOffset() : 0.0f;
    addPart(makeRef<StraightChainPathPart>(from, to, start, this).get());
}

void Chain2::addCurvePartAround(cpVect center, float startAngle, float endAngle, bool clocwise, bool insideChain,
                                float radius, const std::string& gearSpriteID, const std::string& middleGearSpriteID,
                                int nLinks) {
    // Only the first curve sets firstCurveCW_: +1 for clockwise and -1 otherwise, flipped when
    // insideChain is false. This sign turns chainSpeed_ into the directions of the surface
    // velocity and of pushes.
    if (firstCurveCW_ == 0) {
        firstCurveCW_ = clocwise ? 1 : -1;
        if (!insideChain) firstCurveCW_ = -firstCurveCW_;
    }
    const float start = lastPart_ ? lastPart_->endOffset() : 0.0f;
    addPart(makeRef<CurveChainPathPart>(center, radius, clocwise, startAngle, endAngle, start, this, gearSpriteID,
                                        middleGearSpriteID, nLinks)
                .get());
}

void Chain2::addPart(ChainPathPart2* part) {
    if (!part) return;
    // Parts are linked both ways in the order they are added, and closeChain later points the
    // first part back at the last. A null part is ignored.
    if (!firstPart_) {
        firstPart_ = part;
    } else {
        lastPart_->setNextPart(part);
        part->setPrevPart(lastPart_);
    }
    lastPart_ = part;
}

double Chain2::linksToCover() const {
    const float length = lastPart_ ? lastPart_->endOffset() : 0.0f;
    if (!(length > 0) || !(linkLength_ > 0)) return 0;
    // One link length is left free. Example: a ring of 100 with links of 30 gives ceil(3.33) - 1 =
    // 3 links; a ring of 90 gives 2.
    const double n = std::ceil(static_cast<double>(length) / linkLength_) - 1;
    return n > 0 ? n : 0;  // none for NaN too (a ring and links both of endless length)
}

void Chain2::closeChain(int maxLinks) {
    if (firstPart_) firstPart_->setPrevPart(lastPart_);
    chainLength_ = lastPart_ ? lastPart_->endOffset() : 0.0f;
    // The cap is clamped to 0..kMaxLinks, and the count is the smaller of the cap and what the
    // ring needs. Example: a ring of 1000 with links of 10 asks for 99, and a cap of 49 stretches
    // the links to 1000 / 50 = 20.
    maxLinks = std::clamp(maxLinks, 0, kMaxLinks);
    linksAskedFor_ = linksToCover();
    nLinks_ = static_cast<int>(std::min(linksAskedFor_, static_cast<double>(maxLinks)));
    // Longer links let the links there are span the whole ring (n links of L / (n + 1) leave the last
    // link length free, as the count rule does). A ring of endless length keeps its links.
    if (linksAskedFor_ > maxLinks && nLinks_ > 0 && std::isfinite(chainLength_))
        linkLength_ = static_cast<float>(static_cast<double>(chainLength_) / (nLinks_ + 1));
    // This case is logged here, and tick logs once more that there are no links to move.
    if (nLinks_ == 0 && linksAskedFor_ == 0)
        zlog::warn("Chain2 \"{}\": ring length {} with link length {} leaves no links to place", uniqueName(),
                   chainLength_, linkLength_);
    // A chain left without links by its cap is reported by whoever capped it.
    if (nLinks_ == 0 && linksAskedFor_ > 0) noLinksLogged_ = true;
    // Eight floats per link, the x and y of four corners, filled by writeQuad at slot × 8.
    verts_.assign(static_cast<size_t>(nLinks_) * 8, 0.0f);
    // The renderer is made once the count is known; half its link frame size gives the quad half
    // extents that writeQuad uses.
    renderer_ = makeRef<Chain2Layer>(this, worldZ_);
    const CCSize frame = renderer_->linkFrameSize();
    spriteHeight_ = frame.height * 0.5f;
    spriteWidth_ = frame.width * 0.5f;
    updateSurfaceSpeed();
}

// ---------------------------------------------------------------- world life

void Chain2::onBirthInWorld(GameRunner* world) {
    MetalArea::onBirthInWorld(world);
    const std::string& name = uniqueName();
    // The chain's own event names are its unique name plus a suffix; a chain named gate listens
    // for gate_SET_SPEED.
    setSpeedEvent_ = name + "_SET_SPEED";
    setAccelerationEvent_ = name + "_SET_ACC";
    setMomentEvent_ = name + "_SET_MOMENT";
    setDampingEvent_ = name + "_SET_DAMPING";
    if (!linkedChainID_.empty() && world) {
        // The linked chain must be a Chain2 found by ID, or this chain runs alone. The starting
        // speed is then sent through the link so both chains begin in step.
        linkedChain_ = dynamic_cast<Chain2*>(world->findConstructWithID(linkedChainID_));
        if (!linkedChain_)
            zlog::warn("Chain2 \"{}\": no chain named \"{}\" to pass the speed to; it runs on its own", name,
                       linkedChainID_);
        else if (linkedChainSpeedMultiplier_ == 0 && !zeroMultiplierLogged_) {
            zlog::warn("Chain2 \"{}\": linked chain \"{}\" has a speed multiplier of 0; it is held still", name,
                       linkedChainID_);
            zeroMultiplierLogged_ = true;
        }
        updateSpeed(chainSpeed_);
    }
    // The four shared stop and start events reach every chain, and notifyEvent acts on them only
    // when the payload text is this chain's name.
    for (const char* event : {"STOP_CHAIN_NEGATIVE", "START_CHAIN_NEGATIVE", "STOP_CHAIN_POSITIVE", "START_CHAIN_POSITIVE"})
        EventSystem::listen(this, event);
    for (const std::string* event : {&setSpeedEvent_, &setAccelerationEvent_, &setMomentEvent_, &setDampingEvent_})
        EventSystem::listen(this, *event);
    if (!chainAccStartOn_.empty()) EventSystem::listen(this, chainAccStartOn_);
    if (!chainAccEndOn_.empty()) EventSystem::listen(this, chainAccEndOn_);
    // With no start event, acceleration runs from the beginning whenever an acceleration is set;
    // with one, it waits for that event.
    accelerationStarted_ = chainAccStartOn_.empty() ? chainAcc_ != 0 : false;
}

void Chain2::notifyEvent(const std::string& eventName, Ref* triggerer, const EventPayload& event) {
    (void)triggerer;
    const std::string& data = event.text();
    auto value = [&] { return LevelValues::floatFromText(data); };
    // The checks run in this order, so an acceleration start or end event wins over any other
    // meaning of the same name. Values are read from the payload text.
    if (!chainAccStartOn_.empty() && eventName == chainAccStartOn_) {
        accelerationStarted_ = true;
    } else if (!chainAccEndOn_.empty() && eventName == chainAccEndOn_) {
        accelerationStarted_ = false;
    } else if (eventName == setMomentEvent_) {
        setChainMoment(value());
    } else if (eventName == setDampingEvent_) {
        chainDamping_ = value();
    } else if (event.isText() && data == uniqueName()) {
        // STOP sets one direction's cap to 0, so limitSpeed holds the chain in that direction;
        // START restores it from chainMaxSpeed_. With any other payload these events fall through
        // to the checks below.
        if (eventName == "STOP_CHAIN_NEGATIVE")
            chainMaxNegativeS_ = 0;
        else if (eventName == "STOP_CHAIN_POSITIVE")
            chainMaxPositiveS_ = 0;
        else if (eventName == "START_CHAIN_NEGATIVE")
            chainMaxNegativeS_ = -chainMaxSpeed_;
        else if (eventName == "START_CHAIN_POSITIVE")
            chainMaxPositiveS_ = chainMaxSpeed_;
    } else if (eventName == setSpeedEvent_) {
        targetSpeed_ = value();
        accelerationStarted_ = true;
    } else if (eventName == setAccelerationEvent_) {
        chainAcc_ = value();
    } else {
        MetalArea::notifyEvent(eventName, triggerer, event);
    }
}

void Chain2::setChainMoment(float moment) {
    // The moment divides every push in applyImpulse, so 0, negatives, NaN and infinities are
    // replaced by kDefaultMoment.
    if (!(moment > 0) || !std::isfinite(moment)) {
        zlog::warn("Chain2 \"{}\": moment {} is not positive; using {}", uniqueName(), moment, kDefaultMoment);
        moment = kDefaultMoment;
    }
    chainMoment_ = moment;
}

void Chain2::tick(float dt, GameRunner* world, bool parentStationary) {
    // 1-2. Acceleration towards the target, then the limits.
    const float sOld = chainSpeed_;
    float speed = chainSpeed_;
    if (accelerationStarted_) {
        // The speed moves toward the target by chainAcc_ × dt each tick, and acceleration stops
        // once the target is reached or passed. Example: speed 5, target 6, acceleration 4 and dt
        // 0.5 give 7, which only limitSpeed then bounds.
        if (targetSpeed_ > speed) {
            speed += chainAcc_ * dt;
            if (speed >= targetSpeed_) accelerationStarted_ = false;
        } else if (targetSpeed_ < speed) {
            speed -= chainAcc_ * dt;
            if (speed <= targetSpeed_) accelerationStarted_ = false;
        } else {
            accelerationStarted_ = false;
        }
    }
    const float limited = limitSpeed(speed);
    // updateSpeed, which also drives linked chains, runs only when the limited speed differs from
    // the stored one.
    if (limited != sOld) updateSpeed(limited);

    // 3. A free chain is damped and pushed by the creature's rope and weight.
    if (isFreeChain_) {
        // Damping below 1 scales the speed once per tick, whatever dt is.
        if (chainDamping_ < 1) updateSpeed(chainDamping_ * chainSpeed_);
        // While the creature hangs from a rope, the tentacle's last impulse pushes the chain along
        // the rope's edge with no limit on the speed change.
        if (ropeConnected_ && ropeTentacle_) applyImpulse(ropeTentacle_->lastImpulse(), ropeTentacle_->edge(), -1.0f);
        if (zentConnected_ && world) {
            if (Zent2* zent = world->theZent()) {
                const float m = zent->mass();
                applyImpulse(cpv(0, -kWeightForce * m * dt), zent->centerEdge(), kWeightForce * dt);
            }
        }
    }

    // 4-6. Surface speed, parts, the construct's own motion.
    updateSurfaceSpeed();
    // Each part is ticked once; the walk follows iteratorNext until it returns to the first part
    // or runs out.
    if (ChainPathPart2* first = firstPart_.get()) {
        ChainPathPart2* part = first;
        do {
            part->tick(dt);
            part = part->iteratorNext();
        } while (part && part != first);
    }
    MetalArea::tick(dt, world, parentStationary);

    // 7. Sounds.
    const float v = chainSpeed_;
    if (chainSound_) {
        // Sound travel is capped at soundMaxSpeed_ per second and keeps the sign of the speed.
        if (std::fabs(v) < soundMaxSpeed_)
            updateSounds(v * dt);
        else
            updateSounds(std::copysign(soundMaxSpeed_, v) * dt);
    }
    updateExtraSounds(v, dt);

    // 8-10. Links.
    if (nLinks_ <= 0) {
        // This is logged once, and without links nothing below runs, the renderer update included.
        if (!noLinksLogged_) {
            zlog::warn("Chain2 \"{}\": no links to move", uniqueName());
            noLinksLogged_ = true;
        }
        return;
    }
    advanceLinkPhase(v * dt);
    walkLinks(dt);
    if (renderer_) renderer_->onUpdated();
}

// firstLinkOffset_ is the first link's phase within one link length and stays in [0, linkLength_).
// Each whole link it passes shifts totalOffset_ by one, modulo nLinks_. Example: link 10, phase 8,
// travel 25 gives 33, so 3 steps and phase 3. Travel -5 from phase 2 gives -3, so -1 step and
// phase 7.
void Chain2::advanceLinkPhase(float travel) {
    firstLinkOffset_ += travel;
    // A step longer than a link moves the phase by several links at once.
    if (firstLinkOffset_ >= linkLength_ || firstLinkOffset_ < 0) {
        const double steps = std::floor(static_cast<double>(firstLinkOffset_) / linkLength_);
        firstLinkOffset_ = static_cast<float>(firstLinkOffset_ - steps * linkLength_);
        // Rounding can leave the phase on the edge of the range; it is then set to 0.
        if (firstLinkOffset_ >= linkLength_ || firstLinkOffset_ < 0) firstLinkOffset_ = 0;
        // fmod keeps the step count within ±nLinks_ before the integer cast. The remainder from %
        // can be negative, and the lines below fold it back into 0..nLinks_ - 1.
        const long long turned = static_cast<long long>(std::fmod(steps, static_cast<double>(nLinks_)));
        totalOffset_ = static_cast<int>((totalOffset_ + turned) % nLinks_);
    }
    if (totalOffset_ < 0) totalOffset_ += nLinks_;
    if (totalOffset_ >= nLinks_) totalOffset_ -= nLinks_;
}

// Places the links one link length apart, starting at the phase, each on the part that holds its
// offset. Link i is written to slot (i - totalOffset_) mod nLinks_, so a link's quad stays in the
// same slot while the phase passes whole links.
void Chain2::walkLinks(float dt) {
    ChainPathPart2* part = firstPart_.get();
    if (!part) return;
    const float v = chainSpeed_;
    float t = firstLinkOffset_;
    ChainPosAndRot pr;
    // A part shorter than the phase is passed at once (the walk moves over at most every part once).
    for (ChainPathPart2* p = part; t >= p->endOffset() && p->nextPart(); p = p->nextPart()) part = p->nextPart();
    part->setPosAndRotAtOffset(t, pr);
    cpVect D = part->dir();
    const double step = linkLength_;
    for (int i = 0; i < nLinks_; ++i) {
        int slot = (i - totalOffset_) % nLinks_;
        if (slot < 0) slot += nLinks_;
        // On a straight part the next position is the current one plus direction × link length; on
        // a curve it is worked out again at t.
        if (part->isStraight()) {
            writeQuad(slot, pr.pos, pr.rot);
            pr.pos = cpvadd(pr.pos, cpvmult(D, step));
        } else {
            part->setPosAndRotAtOffset(t, pr);
            writeQuad(slot, pr.pos, pr.rot);
        }
        t += linkLength_;
        if (t >= chainLength_) t -= chainLength_;
        // Move on to the part that holds t; parts shorter than a link are passed over (their gears
        // are still turned).
        for (int guard = 0; t >= part->endOffset() && part->nextPart() && guard < nLinks_; ++guard) {
            part = part->nextPart();
            if (part->isStraight()) {
                D = part->dir();
                part->setPosAndRotAtOffset(t, pr);
            } else {
                // The gear sprite is turned by this tick's travel plus the offset into the curve.
                static_cast<CurveChainPathPart*>(part)->updateSpritePos(v * dt + t - part->startOffset(), dt);
            }
        }
    }
}

// rot is the link's direction (cosine, sine). u runs half a sprite width along it and n half a
// height across it. With rot (1, 0) the corners go bottom-left, bottom-right, top-right, top-left.
void Chain2::writeQuad(int slot, cpVect pos, cpVect rot) {
    const double c = rot.x, s = rot.y;
    const cpVect u = cpv(spriteWidth_ * c, spriteWidth_ * s);
    const cpVect n = cpv(-spriteHeight_ * s, spriteHeight_ * c);
    float* q = &verts_[static_cast<size_t>(slot) * 8];
    const cpVect corners[4] = {cpvsub(cpvsub(pos, u), n), cpvsub(cpvadd(pos, u), n), cpvadd(cpvadd(pos, u), n),
                               cpvadd(cpvsub(pos, u), n)};
    for (int k = 0; k < 4; ++k) {
        q[k * 2] = static_cast<float>(corners[k].x);
        q[k * 2 + 1] = static_cast<float>(corners[k].y);
    }
}

void Chain2::updateLink(int index, cpVect pos, cpVect rot) {
    if (index < 0 || index >= nLinks_) return;
    writeQuad(index, pos, rot);
}

// ---------------------------------------------------------------- speed

float Chain2::limitSpeed(float x) const {
    // The first matching rule wins: the direction caps come first (0 after a STOP event), then the
    // acceleration range. Example: caps ±100 with range -50..50 turn 70 into 50, -70 into -50 and
    // -200 into -100.
    if (x > 0 && x > chainMaxPositiveS_) return chainMaxPositiveS_;
    if (x <= 0 && x < chainMaxNegativeS_) return chainMaxNegativeS_;
    if (x > maxAccSpeed_) return maxAccSpeed_;
    return std::max(x, minAccSpeed_);
}

void Chain2::updateSpeed(float x) {
    Chain2* linked = linkedChain_.get();
    if (!linked) {
        chainSpeed_ = limitSpeed(x);
        return;
    }
    // visitedParents_ holds the chains already passed, so a loop of links ends when it comes back
    // round; the list is cleared after each update.
    visitedParents_.push_back(this);
    const float m = linkedChainSpeedMultiplier_;
    // Example: multiplier 2, speed 30 and a linked chain capped at 40. The linked chain gets 60,
    // keeps 40 and reports 40, so this chain runs at 20.
    const float answer = linked->updateSystemSpeed(x * m, visitedParents_);
    // With a multiplier of 0 the linked chain is held still and says nothing about this one's speed.
    chainSpeed_ = limitSpeed(m != 0 ? answer / m : x);
    visitedParents_.clear();
}

float Chain2::updateSystemSpeed(float x, std::vector<Chain2*>& parents) {
    // A chain already on the list returns the speed unchanged, which ends a loop of links.
    if (std::find(parents.begin(), parents.end(), this) != parents.end()) return x;
    Chain2* linked = linkedChain_.get();
    if (!linked) {
        chainSpeed_ = limitSpeed(x);
        return chainSpeed_;
    }
    parents.push_back(this);
    const float m = linkedChainSpeedMultiplier_;
    const float answer = linked->updateSystemSpeed(x * m, parents);
    chainSpeed_ = limitSpeed(m != 0 ? answer / m : x);
    // A chain with its own link reports its input back, so only the last chain of a line passes
    // its limited speed to the chain before it.
    return x;
}

void Chain2::setChainMaxSpeed(float limit) {
    chainMaxSpeed_ = limit;
    chainMaxPositiveS_ = limit;
    chainMaxNegativeS_ = -limit;
}

// The surface velocity is the speed, with its sign set by the first curve's turn.
void Chain2::updateSurfaceSpeed() { setSurfaceVelocity(-(static_cast<float>(firstCurveCW_) * chainSpeed_)); }

float Chain2::limitDV(float dv, float maxDV) {
    // A negative maxDV means no limit (callers pass -1); otherwise the change keeps its sign at
    // size maxDV. Example: dv -7 with maxDV 5 gives -5.
    if (maxDV < 0 || std::fabs(dv) < maxDV) return dv;
    return std::copysign(maxDV, dv);
}

// ---------------------------------------------------------------- positions along the ring

ChainPathPart2* Chain2::pathPartForOffset(float offset) {
    // Offsets at or past the ring's end map just below it, onto the last part. The first part
    // whose end lies past the offset is returned, so a negative offset gives the first part.
    if (offset >= chainLength_) offset = chainLength_ - 0.0001f;
    ChainPathPart2* first = firstPart_.get();
    if (!first) return nullptr;
    ChainPathPart2* part = first;
    do {
        if (part->endOffset() > offset) return part;
        part = part->iteratorNext();
    } while (part && part != first);
    return nullptr;
}

bool Chain2::posAndRotAtOffset(float offset, ChainPosAndRot& out) {
    ChainPathPart2* part = pathPartForOffset(offset);
    if (!part) return false;
    part->setPosAndRotAtOffset(offset, out);
    return true;
}

std::optional<PosAndRot> Chain2::posAndRotAtOffset(float offset) {
    ChainPosAndRot pr;
    if (!posAndRotAtOffset(offset, pr)) return std::nullopt;
    return PosAndRot::pos(pr.pos, pr.rot);
}

float Chain2::angularVAtOffset(float offset) {
    ChainPathPart2* part = pathPartForOffset(offset);
    return part ? part->angularV() : 0.0f;
}

CurveChainPathPart* Chain2::findGearPathPart(const std::string& name) {
    for (ChainPathPart2* p = firstPart_.get(); p; p = p->nextPart())
        if (!p->isStraight()) {
            auto* curve = static_cast<CurveChainPathPart*>(p);
            if (curve->spriteID() == name) return curve;
        }
    return nullptr;
}

CurveChainPathPart* Chain2::findGearPathPartAt(cpVect point) {
    for (ChainPathPart2* p = firstPart_.get(); p; p = p->nextPart())
        if (!p->isStraight()) {
            auto* curve = static_cast<CurveChainPathPart*>(p);
            if (cpvdist(curve->center(), point) <= curve->radius()) return curve;
        }
    return nullptr;
}

float Chain2::offsetForTime(float t) const {
    // fmod keeps the sign, so a negative speed gives a negative offset. Example: speed 30, ring
    // 100 and time 5 give 50; speed -30 gives -50. A ring of 0, or one that is not a number, gives
    // 0.
    if (!(chainLength_ > 0)) return 0;
    return std::fmod(chainSpeed_ * t, chainLength_);
}

// ---------------------------------------------------------------- pushes

cpVect Chain2::pushSpeed(float dv, float maxDV, cpVect dir) {
    // A dv of 0, or one that is not a number, does nothing. The result is the direction times the
    // change actually taken after limitDV and limitSpeed. Example: speed 10, dv 8 and maxDV 5 aim
    // for 15, but a cap of 12 returns direction × 2.
    if (!(std::fabs(dv) > 0)) return cpvzero;
    const float vOld = chainSpeed_;
    updateSpeed(vOld + limitDV(dv, maxDV));
    return cpvmult(dir, static_cast<double>(chainSpeed_ - vOld));
}

cpVect Chain2::applyImpulse(cpVect J, Edge* edge, float maxDV) {
    if (!isFreeChain_ || !edge) return cpvzero;
    // Only free chains move. The part of J along the edge, signed by its direction and by
    // firstCurveCW_ and divided by chainMoment_, is the speed change. Example: J (30, 0), edge (1,
    // 0), moment 10 and firstCurveCW_ -1 give -3.
    const cpVect d = unitOf(edge->dir());
    const double along = cpvdot(J, d);
    const cpVect q = cpvmult(d, along);
    const float dv = static_cast<float>(cpvlength(q)) * static_cast<float>(firstCurveCW_) * (along > 0 ? 1.0f : -1.0f) /
                     chainMoment_;
    return pushSpeed(dv, maxDV, unitOf(q));
}

cpVect Chain2::applyImpulse(cpVect J, float offset, float maxDV) {
    if (!isFreeChain_) return cpvzero;
    ChainPosAndRot pr;
    if (!posAndRotAtOffset(offset, pr)) return cpvzero;
    // As above, but along the ring's own direction at the offset, without the firstCurveCW_ sign.
    const double along = cpvdot(J, pr.rot);
    const cpVect q = cpvmult(pr.rot, along);
    const float dv = static_cast<float>(cpvlength(q)) * (along > 0 ? 1.0f : -1.0f) / chainMoment_;
    return pushSpeed(dv, maxDV, unitOf(q));
}

cpVect Chain2::applyImpulse(cpVect J, cpVect A, cpVect center, float gearRadius, bool multByRadius, float maxDV) {
    if (!isFreeChain_) return cpvzero;
    const cpVect r = cpvsub(A, center);
    const double r2 = cpvlengthsq(r);
    // A push at the gear's axis, or on a gear without radius, turns nothing.
    if (!(r2 > 0) || (multByRadius && !(gearRadius > 0))) return cpvzero;
    // m is the torque of J about the center, and T is the push across r, of size |m| / |r|. With
    // multByRadius it becomes |m| / gearRadius, and the limit is divided by the same factor.
    // Example: r (2, 0), J (0, 6), gearRadius 4 give m 12, k 0.5 and |T| 3.
    const double k = multByRadius ? std::sqrt(r2) / gearRadius : 1.0;
    const double m = r.x * J.y - r.y * J.x;
    const cpVect T = cpvmult(cpv(-r.y, r.x), m / r2 * k);
    const float dv = (m > 0 ? 1.0f : -1.0f) * static_cast<float>(cpvlength(T)) / chainMoment_;
    return pushSpeed(dv, static_cast<float>(maxDV / k), unitOf(T));
}

// ---------------------------------------------------------------- contacts

bool Chain2::handleCollisionWith(cpShape* other, cpShape* ownShape, cpVect point, cpVect normal, float depth) {
    const uint64_t t = cpShapeGetCollisionType(other);
    if (isSaw_) {
        // A saw explodes a creature part at the contact unless the world finds metal there,
        // pushing it along the contact's tangent with impactStrength_.
        if (isCreaturePart(t)) {
            GameRunner* world = GameRunner::instance();
            if (!world || !world->findMetalAt(point)) {
                if (auto* actor = dynamic_cast<RagdollActor*>(shapeOwner(other)))
                    actor->explodeAt(point, explosionStrength_,
                                     cpv(normal.y * impactStrength_, -normal.x * impactStrength_), kSawDeathCause);
            }
        }
        // Only kEnemy gives false here.
        return t != kEnemy;
    }
    // A plain chain carries only creature parts and slime; for any other shape it returns false
    // and changes nothing.
    if (!isCreaturePart(t) && t != kSlime) return false;
    // The contact depth is negative while the shapes overlap: the search circle is twice its size.
    Edge* edge = findEdgesWithCircleAt(point, std::fabs(2 * depth));
    if (!edge) return true;
    const cpVect n = edge->normal();
    const double s = static_cast<double>(chainSpeed_) * firstCurveCW_;
    // The physics library moves a surface at its surface velocity (the older major version counted it
    // the other way round): the links run opposite to the edge's tangent (-n.y, n.x) x s.
    cpShapeSetSurfaceVelocity(ownShape, cpvmult(cpv(-n.y, n.x), -s));
    // The body is woken so a sleeping body picks up the new surface velocity.
    if (cpBody* b = cpShapeGetBody(ownShape)) cpBodyActivate(b);
    return true;
}

// ---------------------------------------------------------------- creature

void Chain2::onZentConnectedAt(Zent2* zent, cpVect point, cpVect crashV) {
    MetalArea::onZentConnectedAt(zent, point, crashV);
    zentConnected_ = true;
    ropeConnected_ = false;
    ropeTentacle_ = nullptr;
}

cpVect Chain2::onZentDisconnectedAt(Zent2* zent, cpVect point, cpVect jumpV) {
    cpVect answer = cpvzero;
    // Jumping off pushes a free chain opposite to the jump, scaled by mass, before the base class
    // handles the leave; the push actually taken is returned.
    if (isFreeChain_ && zent) answer = applyImpulse(cpvmult(jumpV, -zent->mass()), zent->centerEdge(), -1.0f);
    MetalArea::onZentDisconnectedAt(zent, point, jumpV);
    zentConnected_ = false;
    ropeConnected_ = false;
    ropeTentacle_ = nullptr;
    return answer;
}

void Chain2::onZent(Zent2* zent, cpVect walkV) {
    if (!zentConnected_ || !zent) return;
    // Walking pushes the chain against the walk direction, at the creature's previous center edge.
    applyImpulse(cpvmult(walkV, -zent->mass()), zent->previousCenterEdge(), -1.0f);
}

void Chain2::onRope(Zent2* zent, Tentacle4* tentacle) {
    MetalArea::onRope(zent, tentacle);
    ropeConnected_ = true;
    ropeTentacle_ = tentacle;
}

void Chain2::onRopeDisconnected(Zent2* zent, Tentacle4* tentacle) {
    MetalArea::onRopeDisconnected(zent, tentacle);
    ropeConnected_ = false;
    ropeTentacle_ = nullptr;
}

cpVect Chain2::chainDirAt(cpVect point) {
    (void)point;
    Edge* edge = ropeTentacle_ ? ropeTentacle_->edge() : nullptr;
    if (!edge) return cpvzero;
    const cpVect n = edge->normal();
    // The point is not used: the direction is the rope edge's tangent signed by firstCurveCW_, or
    // zero without a rope.
    return cpv(-n.y * firstCurveCW_, n.x * firstCurveCW_);
}

// ---------------------------------------------------------------- sound

float Chain2::distanceFromSource(cpVect point) {
    ChainPathPart2* first = firstPart_.get();
    // Returns -1 when the ring has no parts; otherwise the smallest distance from any part reached
    // through nextPart.
    if (!first) return -1;
    float best = FLT_MAX;
    for (ChainPathPart2* p = first; p; p = p->nextPart()) best = std::min(best, p->shortestDistanceFrom(point));
    return best;
}

const std::vector<cpShape*>* Chain2::soundInclusionAreas() {
    ShapeHolder* holder = soundInclusionArea_.get();
    return holder ? &holder->shapeList() : nullptr;
}

void Chain2::setRelativeGain(float gain) {
    if (chainSound_) chainSound_->setSourceMasterGain(gain);
}

void Chain2::addExtraSound(ChainExtraSoundSource* source) {
    if (source) extraSounds_.emplace_back(source);
}

void Chain2::updateChainPitch() {
    // The speed's size is clamped to the pitch speed range, whichever bound is larger, before it
    // is mapped to a pitch.
    const float s = std::clamp(std::fabs(chainSpeed_), std::min(minPitchSpeed_, maxPitchSpeed_),
                               std::max(minPitchSpeed_, maxPitchSpeed_));
    chainSound_->setSourceMasterPitch(PositionSensitiveSoundSystem::pitchForEffectiveSpeed(
        s, minPitchSpeed_, maxPitchSpeed_, minPitch_, maxPitch_));
}

void Chain2::updateSounds(float travel) {
    if (!chainSound_) return;
    // The inclusion area is looked up once, on the first sound update, and the result is kept even
    // when nothing is found.
    if (!inclusionLookedUp_) {
        inclusionLookedUp_ = true;
        if (GameRunner* world = GameRunner::instance(); world && !soundInclusionAreasName_.empty()) {
            auto it = world->constructsByID().find(soundInclusionAreasName_);
            if (it != world->constructsByID().end()) soundInclusionArea_ = dynamic_cast<ShapeHolder*>(it->second.get());
        }
    }
    updateChainPitch();
    currentChainSoundOffset_ += travel;
    bool click = false;
    // A click plays each time the offset crosses either end of the delimiter, at most once per
    // tick. Example: delimiter 40, offset 35 and travel 10 give 45, which becomes 5 and clicks.
    if (currentChainSoundOffset_ < 0) {
        currentChainSoundOffset_ += soundDelimeter_;
        click = true;
    } else if (currentChainSoundOffset_ >= soundDelimeter_) {
        currentChainSoundOffset_ -= soundDelimeter_;
        click = true;
    }
    if (click && soundsEnabled_) chainSound_->playOnceFromGroup(soundGroupName_);
}

void Chain2::updateExtraSounds(float speed, float dt) {
    for (auto& s : extraSounds_) s->tickWithChainSpeed(speed, dt);
}
