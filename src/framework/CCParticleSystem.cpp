/*
 * Loads a particle emitter from a property-list dictionary and runs it every frame. Loading goes
 * from initWithFile to initWithDictionary, which reads the budget, allocates the particle array
 * with default settings in initWithTotalParticles, reads every tunable number through NumberReader
 * in loadProperties, and then finds a texture in loadTextureFromDictionary: beside the file, in
 * the bundle, in the texture cache, or decoded from embedded base64 data. A failed load falls back
 * to makeEmpty, an inactive system with a budget of zero. Each update births particles at
 * emissionRate_ while below totalParticles_, moves every live particle in gravity or radius mode,
 * and removes dead ones by moving the last live particle into their slot. The first particleCount_
 * of the allocatedParticles_ slots in particles_ are the live ones.
 */
#include "framework/CCParticleSystem.h"

#include <GLES2/gl2.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "framework/CCDirector.h"
#include "framework/CCTextureCache.h"
#include "platform/Base64.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

namespace {

// Largest decompressed embedded image accepted (a 1024x1024 RGBA PNG is far below this).
constexpr size_t kMaxEmbeddedImageBytes = 16u << 20;

// Reads the numbers of one particle dictionary, warning about values that cannot be used.
class NumberReader {
public:
    // Holds a reference to the dictionary and a view of the name, so both must outlive the reader;
    // every use in this file is a local inside one call.
    NumberReader(const PlistValue& dict, std::string_view where) : dict_(dict), where_(where) {}

    // The number under `key`; `def` when the key is missing (silently: optional keys are
    // commonly left out), or, with a warning, when the value is not a finite number. Numbers
    // written as text (the game writes some keys that way) are read as numbers.
    double number(std::string_view key, double def) const {
        const PlistValue* v = dict_.find(key);
        if (!v) return def;
        if (v->isNumber()) {
            // Integers are widened to double, so very large 64-bit values lose their low digits.
            const double d = v->isReal() ? v->realValue() : double(v->asInt64());
            if (std::isfinite(d)) return d;
            zlog::warn("particle file {}: \"{}\" is not a finite number; using {}", where_, key, def);
            return def;
        }
        if (v->isString()) {
            const std::string& s = v->stringValue();
            const char* begin = s.c_str();
            char* end = nullptr;
            const double d = std::strtod(begin, &end);
            // Only a leading number is needed, so "12px" reads as 12; "inf" and "nan" parse but
            // are refused by isfinite.
            if (end != begin && std::isfinite(d)) return d;
            zlog::warn("particle file {}: \"{}\" holds \"{}\", not a number; using {}", where_, key, s, def);
            return def;
        }
        zlog::warn("particle file {}: \"{}\" is of type {}, not a number; using {}", where_, key, v->typeName(), def);
        return def;
    }

    // Single precision, with values beyond float's range treated like other unusable numbers.
    float f(std::string_view key, float def = 0) const {
        const double d = number(key, def);
        // 3.0e38 is just under the largest float (about 3.4e38), so the conversion below can never
        // become infinity.
        if (std::fabs(d) > 3.0e38) {
            zlog::warn("particle file {}: \"{}\" is out of range; using {}", where_, key, def);
            return def;
        }
        return float(d);
    }

    // Builds four keys from the prefix, so "startColor" reads "startColorRed" through
    // "startColorAlpha"; any missing channel is 0.
    ccColor4F color(std::string_view prefix) const {
        const std::string p(prefix);
        return ccColor4F{f(p + "Red"), f(p + "Green"), f(p + "Blue"), f(p + "Alpha")};
    }

    // A GL blend factor; anything else gives `def` with a warning.
    uint32_t blendFactor(std::string_view key, uint32_t def) const {
        // A missing key gives the default without the warning that number() would not give either,
        // and without any range check.
        if (!dict_.find(key)) return def;
        const double d = number(key, def);
        // Values outside 0..0xffff become 0x10000, which matches no factor, so they reach the
        // warning instead of an undefined conversion of a negative or huge double.
        const auto k = uint32_t(d >= 0 && d <= 0xffff ? d : 0x10000);
        // The ranges rely on the GL enum values: GL_SRC_COLOR (0x300) through
        // GL_SRC_ALPHA_SATURATE (0x308), and GL_CONSTANT_COLOR (0x8001) through
        // GL_ONE_MINUS_CONSTANT_ALPHA (0x8004).
        const bool known = k == GL_ZERO || k == GL_ONE || (k >= GL_SRC_COLOR && k <= GL_SRC_ALPHA_SATURATE) ||
                           (k >= GL_CONSTANT_COLOR && k <= GL_ONE_MINUS_CONSTANT_ALPHA);
        // Rejects fractions: 770.5 truncates to 770 (GL_SRC_ALPHA) but does not compare equal, so
        // the default is used.
        if (known && double(k) == d) return k;
        zlog::warn("particle file {}: \"{}\" = {} is not a blend factor; using {:#x}", where_, key, d, def);
        return def;
    }

private:
    const PlistValue& dict_;
    std::string_view where_;
};

// The budget a dictionary asks for. False, logged, when it is missing or unusable; budgets
// above the limit are cut to it.
bool readMaxParticles(const PlistValue& dict, std::string_view where, unsigned* out) {
    if (!dict.isDict()) {
        zlog::error("particle file {}: the top level is of type {}, not a dictionary", where, dict.typeName());
        return false;
    }
    if (!dict.find("maxParticles")) {
        zlog::error("particle file {}: \"maxParticles\" is missing", where);
        return false;
    }
    // A default of -1 makes any unusable value fail the check below.
    const double n = NumberReader(dict, where).number("maxParticles", -1);
    if (!(n >= 0)) {
        zlog::error("particle file {}: \"maxParticles\" must be a number of 0 or more", where);
        return false;
    }
    // Over the limit still succeeds; only the budget is cut.
    if (n > CCParticleSystem::kMaxParticles) {
        zlog::error("particle file {}: \"maxParticles\" {} is over the limit; using {}", where, n,
                    CCParticleSystem::kMaxParticles);
        *out = CCParticleSystem::kMaxParticles;
        return true;
    }
    *out = unsigned(n);
    return true;
}

// Standard base64; blanks and line breaks are skipped, decoding stops at the first '='.
bool decodeBase64(std::string_view text, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    // Four base64 characters make at most three bytes; the extra two cover a short last group.
    out->reserve(text.size() / 4 * 3 + 2);
    if (Base64::decode(text, *out, Base64::Padding::Stops)) return true;
    if (error) *error = "textureImageData is not base64 text";
    return false;
}

// Inflates gzip or zlib data (detected from the header), up to kMaxEmbeddedImageBytes.
bool inflateData(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, std::string* error) {
    z_stream zs{};
    // A window of 15 plus 32 asks zlib to detect a gzip or zlib header by itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        if (error) *error = "cannot start decompression";
        return false;
    }
    out->clear();
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    // Output is produced 16 KB at a time and appended, so memory grows only as far as the data
    // really inflates.
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            if (error) *error = std::string("textureImageData does not decompress: ") + (zs.msg ? zs.msg : "bad data");
            return false;
        }
        const size_t produced = sizeof chunk - zs.avail_out;
        // Checked before appending, so the output never passes 16 MiB (16 << 20 = 16,777,216
        // bytes).
        if (out->size() + produced > kMaxEmbeddedImageBytes) {
            inflateEnd(&zs);
            if (error) *error = "textureImageData decompresses to more than 16 MB";
            return false;
        }
        out->insert(out->end(), chunk, chunk + produced);
        // Truncated input: inflate returned Z_OK, produced nothing and has no input left, so no
        // further call could reach the end of the stream.
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            inflateEnd(&zs);
            if (error) *error = "textureImageData ends before its compressed stream does";
            return false;
        }
    }
    inflateEnd(&zs);
    return true;
}

ccColor4F clampColor(const ccColor4F& c) {
    // Each channel is forced into 0..1, so a start alpha of 1 plus a variance draw of 0.3 stays 1.
    auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {cl(c.r), cl(c.g), cl(c.b), cl(c.a)};
}

}  // namespace

// The array comes from calloc or realloc, so it is released with free.
CCParticleSystem::~CCParticleSystem() { std::free(particles_); }

RefPtr<CCParticleSystem> CCParticleSystem::particleWithFile(const std::string& plistFile) {
    auto s = makeRef<CCParticleSystem>();
    // The result of initWithFile is ignored; on failure the returned system exists but is empty
    // and inactive.
    s->initWithFile(plistFile);
    return s;
}

bool CCParticleSystem::initWithFile(const std::string& plistFile) {
    plistFile_ = plistFile;
    std::filesystem::path path(plistFile);
    std::error_code ec;
    // A path naming an existing file is used as given; otherwise the bundle is searched. The error
    // code keeps the filesystem check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        auto found = Files::bundlePath(plistFile);
        if (!found) {
            zlog::error("particle file {} not found", plistFile);
            makeEmpty();
            return false;
        }
        path = *found;
    }
    std::string err;
    auto dict = Plist::readFile(path, &err);
    if (!dict) {
        zlog::error("particle file {} cannot be read: {}", plistFile, err);
        makeEmpty();
        return false;
    }
    // The parent directory is where loadTextureFromDictionary first looks for the texture file.
    return initWithDictionary(*dict, path.parent_path().string());
}

bool CCParticleSystem::initWithDictionary(const PlistValue& dict, const std::string& dirname) {
    // Only a label for log messages.
    const std::string where = plistFile_.empty() ? std::string("(dictionary)") : plistFile_;
    unsigned n = 0;
    if (!readMaxParticles(dict, where, &n)) {
        makeEmpty();
        return false;
    }
    // This also resets duration, blend, position type and emitter mode to defaults, which
    // loadProperties then overwrites from the file.
    if (!initWithTotalParticles(n)) {
        makeEmpty();
        return false;
    }
    loadProperties(dict, n);
    loadTextureFromDictionary(dict, dirname);
    return true;
}

bool CCParticleSystem::initWithTotalParticles(unsigned numberOfParticles) {
    // Refusing before freeing keeps the old array and its particles when the request is too large.
    if (numberOfParticles > kMaxParticles) {
        zlog::error("CCParticleSystem: {} particles is over the limit of {}", numberOfParticles, kMaxParticles);
        return false;
    }
    // Re-initialising drops every live particle.
    std::free(particles_);
    particles_ = nullptr;
    allocatedParticles_ = 0;
    particleCount_ = 0;
    // At least one slot, so that the arrays always exist.
    particles_ = static_cast<tCCParticle*>(std::calloc(std::max(numberOfParticles, 1u), sizeof(tCCParticle)));
    if (!particles_) {
        zlog::error("CCParticleSystem: out of memory for {} particles", numberOfParticles);
        return false;
    }
    // Records the requested count, not the slot count, so a budget of 0 stays 0 here.
    allocatedParticles_ = numberOfParticles;
    totalParticles_ = numberOfParticles;
    particleIdx_ = 0;
    active_ = true;
    emitCounter_ = 0;
    elapsed_ = 0;
    duration_ = kCCParticleDurationInfinity;
    blendFunc_ = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    positionType_ = kCCPositionTypeFree;
    emitterMode_ = kCCParticleModeGravity;
    autoRemoveOnFinish_ = false;
    // Runs on every successful init, so the system is updated each frame from then on.
    scheduleUpdateWithPriority(1);
    return true;
}

void CCParticleSystem::makeEmpty() {
    // With no array yet, a zero-particle one is made first; if that allocation fails, the system
    // is left untouched.
    if (!particles_ && !initWithTotalParticles(0)) return;
    particleCount_ = 0;
    totalParticles_ = 0;
    particleIdx_ = 0;
    active_ = false;
    // A rate of 0 alone already stops update from emitting, whatever active_ holds.
    emissionRate_ = 0;
}

// Re-reads the settings without reallocating, changing totalParticles_ or loading a texture; the
// file's budget only feeds the emission rate.
bool CCParticleSystem::loadPropertiesFromDictionary(const PlistValue& dict) {
    const std::string where = plistFile_.empty() ? std::string("(dictionary)") : plistFile_;
    unsigned n = 0;
    if (!readMaxParticles(dict, where, &n)) return false;
    loadProperties(dict, n);
    return true;
}

void CCParticleSystem::loadProperties(const PlistValue& dict, unsigned n) {
    const std::string where = plistFile_.empty() ? std::string("(dictionary)") : plistFile_;
    const NumberReader r(dict, where);

    angle_ = r.f("angle");
    angleVar_ = r.f("angleVariance");
    duration_ = r.f("duration", kCCParticleDurationInfinity);
    blendFunc_.src = r.blendFactor("blendFuncSource", GL_ONE);
    blendFunc_.dst = r.blendFactor("blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA);

    startColor_ = r.color("startColor");
    startColorVar_ = r.color("startColorVariance");
    endColor_ = r.color("finishColor");
    endColorVar_ = r.color("finishColorVariance");

    startSize_ = r.f("startParticleSize");
    startSizeVar_ = r.f("startParticleSizeVariance");
    endSize_ = r.f("finishParticleSize");
    endSizeVar_ = r.f("finishParticleSizeVariance");

    // The file's source position places the node; the emitter's own source stays at its origin.
    setPosition(ccp(r.f("sourcePositionx"), r.f("sourcePositiony")));
    posVar_ = ccp(r.f("sourcePositionVariancex"), r.f("sourcePositionVariancey"));

    startSpin_ = r.f("rotationStart");
    startSpinVar_ = r.f("rotationStartVariance");
    endSpin_ = r.f("rotationEnd");
    endSpinVar_ = r.f("rotationEndVariance");

    // Read as a double and compared exactly, so 1.5 or "2" falls back to gravity with a warning.
    const double mode = r.number("emitterType", kCCParticleModeGravity);
    if (mode == 0 || mode == 1) {
        emitterMode_ = int(mode);
    } else {
        zlog::warn("particle file {}: \"emitterType\" {} is neither 0 (gravity) nor 1 (radius); using gravity", where,
                   mode);
        emitterMode_ = kCCParticleModeGravity;
    }

    modeA_.gravity = ccp(r.f("gravityx"), r.f("gravityy"));
    modeA_.speed = r.f("speed");
    modeA_.speedVar = r.f("speedVariance");
    modeA_.radialAccel = r.f("radialAcceleration");
    modeA_.radialAccelVar = r.f("radialAccelVariance");
    modeA_.tangentialAccel = r.f("tangentialAcceleration");
    modeA_.tangentialAccelVar = r.f("tangentialAccelVariance");

    // The file's maxRadius is the starting radius and minRadius the ending one.
    modeB_.startRadius = r.f("maxRadius");
    modeB_.startRadiusVar = r.f("maxRadiusVariance");
    modeB_.endRadius = r.f("minRadius");
    modeB_.endRadiusVar = r.f("minRadiusVariance");
    modeB_.rotatePerSecond = r.f("rotatePerSecond");
    modeB_.rotatePerSecondVar = r.f("rotatePerSecondVariance");

    life_ = r.f("particleLifespan");
    lifeVar_ = r.f("particleLifespanVariance");
    // The budget renewed over one life time (a life of 0 gives an endless rate: the budget is
    // filled every update).
    emissionRate_ = float(n) / life_;
    if (std::isnan(emissionRate_)) emissionRate_ = 0;

    const PlistValue* tex = dict.find("textureFileName");
    // A value that is not text is still used through asString, after the warning below.
    textureFileName_ = tex ? tex->asString() : std::string();
    if (tex && !tex->isString())
        zlog::warn("particle file {}: \"textureFileName\" is of type {}, not text", where, tex->typeName());
}

// Decodes base64, inflates the bytes unless they already start like a PNG or TIFF, then picks the
// TIFF decoder by signature and tries PNG for anything else.
std::optional<CCImage> CCParticleSystem::decodeTextureImageData(std::string_view base64, std::string* error) {
    std::vector<uint8_t> packed;
    if (!decodeBase64(base64, &packed, error)) return std::nullopt;
    if (packed.empty()) {
        if (error) *error = "textureImageData is empty";
        return std::nullopt;
    }
    // The standard eight-byte PNG file signature.
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> plain;
    if ((packed.size() >= 8 && std::memcmp(packed.data(), kPng, 8) == 0) ||
        CCImage::looksLikeTIFF(packed.data(), packed.size())) {
        plain = std::move(packed);
    } else if (!inflateData(packed, &plain, error)) {
        return std::nullopt;
    }
    // Particle editors embed PNG or TIFF pictures.
    std::string why;
    if (CCImage::looksLikeTIFF(plain.data(), plain.size())) {
        auto img = CCImage::decodeTIFF(plain.data(), plain.size(), &why);
        if (!img && error) *error = "textureImageData is not a readable TIFF picture: " + why;
        return img;
    }
    auto img = CCImage::decodePNG(plain.data(), plain.size(), &why);
    if (!img) {
        if (error) *error = "textureImageData is not a PNG or TIFF picture: " + why;
        return std::nullopt;
    }
    return img;
}

void CCParticleSystem::loadTextureFromDictionary(const PlistValue& dict, const std::string& dirname) {
    const std::string where = plistFile_.empty() ? std::string("(dictionary)") : plistFile_;
    // Without GL the file search and the embedded decode still run, checking the data and logging
    // problems, but no texture is created.
    const bool gl = CCDirector::sharedDirector()->isGLEnabled();
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string& name = textureFileName_;

    if (!name.empty()) {
        // Next to the particle file first, then by file name in the bundle.
        std::string path;
        std::error_code ec;
        if (!dirname.empty()) {
            // Only the file-name part is looked up beside the plist, so "images/fire.png" is tried
            // as "fire.png" in dirname.
            const auto beside = std::filesystem::path(dirname) / std::filesystem::path(name).filename();
            if (std::filesystem::is_regular_file(beside, ec)) path = beside.string();
        }
        if (path.empty()) {
            // The bundle is searched with the full name as written.
            if (auto found = Files::bundlePath(name)) path = found->string();
        }
        if (!path.empty()) {
            // A found file without GL ends here, so the embedded data is not looked at.
            if (!gl) return;
            // If the file cannot be loaded, the embedded image is tried next.
            if (CCTexture2D* t = cache->addImage(path)) {
                setTexture(t);
                return;
            }
        } else if (gl) {
            // A texture registered under this name by an earlier system of the same file (see
            // below) is reused.
            if (CCTexture2D* t = cache->textureForKey(name)) {
                setTexture(t);
                return;
            }
        }
    }

    const PlistValue* data = dict.find("textureImageData");
    // Without a texture the system still runs; only the error is logged.
    if (!data || !data->isString() || data->stringValue().empty()) {
        zlog::error("particle file {}: no texture: \"{}\" not found and no embedded image", where, name);
        return;
    }
    std::string err;
    auto img = decodeTextureImageData(data->stringValue(), &err);
    if (!img) {
        zlog::error("particle file {}: {}", where, err);
        return;
    }
    // The embedded data has been checked by now, so the no-GL path still reports bad data.
    if (!gl) return;
    auto tex = CCTexture2D::textureWithImage(*img);
    if (!tex) {
        zlog::error("particle file {}: the embedded image cannot be made a texture", where);
        return;
    }
    // Later systems of the same file find it by name.
    if (!name.empty()) cache->addTexture(tex, name);
    setTexture(tex);
}

// ---- running ----

bool CCParticleSystem::addParticle() {
    // A new particle always takes the first free slot, just after the live ones.
    if (isFull()) return false;
    tCCParticle* p = &particles_[particleCount_];
    initParticle(p);
    p->atlasIndex = particleCount_;
    ++particleCount_;
    return true;
}

void CCParticleSystem::initParticle(tCCParticle* p) {
    // The order of the draws is part of what makes a reseeded birth repeatable.
    p->timeToLive = std::max(0.0f, life_ + lifeVar_ * CCRANDOM_MINUS1_1());

    p->pos.x = sourcePosition_.x + posVar_.x * CCRANDOM_MINUS1_1();
    p->pos.y = sourcePosition_.y + posVar_.y * CCRANDOM_MINUS1_1();

    ccColor4F start;
    start.r = startColor_.r + startColorVar_.r * CCRANDOM_MINUS1_1();
    start.g = startColor_.g + startColorVar_.g * CCRANDOM_MINUS1_1();
    start.b = startColor_.b + startColorVar_.b * CCRANDOM_MINUS1_1();
    start.a = startColor_.a + startColorVar_.a * CCRANDOM_MINUS1_1();
    ccColor4F end;
    end.r = endColor_.r + endColorVar_.r * CCRANDOM_MINUS1_1();
    end.g = endColor_.g + endColorVar_.g * CCRANDOM_MINUS1_1();
    end.b = endColor_.b + endColorVar_.b * CCRANDOM_MINUS1_1();
    end.a = endColor_.a + endColorVar_.a * CCRANDOM_MINUS1_1();
    start = clampColor(start);
    end = clampColor(end);

    // A particle born dead changes nothing before it is removed; keep its deltas finite.
    const double ttl = p->timeToLive;
    // Example: a life of 2 seconds and an alpha going from 1 to 0 gives -0.5 per second; a life of
    // 0 gives 0 instead of dividing by zero.
    auto perSecond = [ttl](float change) { return ttl > 0 ? float(change / ttl) : 0.0f; };

    p->color = start;
    p->deltaColor = {perSecond(end.r - start.r), perSecond(end.g - start.g), perSecond(end.b - start.b),
                     perSecond(end.a - start.a)};

    const float startS = std::max(0.0f, startSize_ + startSizeVar_ * CCRANDOM_MINUS1_1());
    p->size = startS;
    // With the sentinel set, no end size is drawn, so one fewer random number is taken for this
    // particle.
    if (endSize_ == kCCParticleStartSizeEqualToEndSize) {
        p->deltaSize = 0;
    } else {
        const float endS = std::max(0.0f, endSize_ + endSizeVar_ * CCRANDOM_MINUS1_1());
        p->deltaSize = perSecond(endS - startS);
    }

    const float startA = startSpin_ + startSpinVar_ * CCRANDOM_MINUS1_1();
    const float endA = endSpin_ + endSpinVar_ * CCRANDOM_MINUS1_1();
    p->rotation = startA;
    p->deltaRotation = perSecond(endA - startA);

    // Where the emitter was at birth; update subtracts the emitter's later movement from this to
    // keep free and relative particles in place.
    if (positionType_ == kCCPositionTypeFree)
        p->startPos = convertToWorldSpace(CCPointZero);
    else if (positionType_ == kCCPositionTypeRelative)
        p->startPos = position_;
    else
        p->startPos = CCPointZero;

    // The file's angle is in degrees; sin and cos need radians.
    const float a = float(CC_DEGREES_TO_RADIANS(angle_ + angleVar_ * CCRANDOM_MINUS1_1()));

    if (emitterMode_ == kCCParticleModeGravity) {
        const float s = modeA_.speed + modeA_.speedVar * CCRANDOM_MINUS1_1();
        p->modeA.dir = ccp(std::cos(a) * s, std::sin(a) * s);
        p->modeA.radialAccel = modeA_.radialAccel + modeA_.radialAccelVar * CCRANDOM_MINUS1_1();
        p->modeA.tangentialAccel = modeA_.tangentialAccel + modeA_.tangentialAccelVar * CCRANDOM_MINUS1_1();
    } else {
        const float startR = modeB_.startRadius + modeB_.startRadiusVar * CCRANDOM_MINUS1_1();
        const float endR = modeB_.endRadius + modeB_.endRadiusVar * CCRANDOM_MINUS1_1();
        p->modeB.radius = startR;
        // The sentinel is tested on the emitter's base end radius, not on the drawn endR.
        p->modeB.deltaRadius =
            modeB_.endRadius == kCCParticleStartRadiusEqualToEndRadius ? 0.0f : perSecond(endR - startR);
        p->modeB.angle = a;
        // Converted to radians per second, the unit in which update advances modeB.angle.
        p->modeB.degreesPerSecond =
            float(CC_DEGREES_TO_RADIANS(modeB_.rotatePerSecond + modeB_.rotatePerSecondVar * CCRANDOM_MINUS1_1()));
    }
}

void CCParticleSystem::stopSystem() {
    active_ = false;
    // Setting elapsed_ to the duration makes the system count as finished; live particles keep
    // moving until they die.
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void CCParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    // Zero lives remove every live particle at the next visible update; emitCounter_ is left as it
    // was.
    for (unsigned i = 0; i < particleCount_; ++i) particles_[i].timeToLive = 0;
}

void CCParticleSystem::update(ccTime dt) {
    // Auto-removal may drop the last reference to this system (one not held by anybody, as on
    // the stack, is left alone).
    RefPtr<CCParticleSystem> keepAlive(retainCount() > 0 ? this : nullptr);

    if (active_ && emissionRate_ != 0) {
        // Seconds per particle. At 50 per second that is 0.02, so a frame of 0.05 seconds with an
        // empty counter births 2 particles and leaves 0.01.
        const float rate = 1.0f / emissionRate_;
        // The counter only grows while there is room, so a full system does not save up births.
        if (particleCount_ < totalParticles_) emitCounter_ += float(dt);
        while (particleCount_ < totalParticles_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += float(dt);
        // The infinity sentinel never stops; otherwise emission stops once elapsed time passes the
        // duration.
        if (duration_ != kCCParticleDurationInfinity && duration_ < elapsed_) stopSystem();
    }

    particleIdx_ = 0;
    CCPoint currentPosition = CCPointZero;
    if (positionType_ == kCCPositionTypeFree)
        currentPosition = convertToWorldSpace(CCPointZero);
    else if (positionType_ == kCCPositionTypeRelative)
        currentPosition = position_;

    // An invisible system neither ages nor moves its particles, and none are removed, but postStep
    // still runs.
    if (visible_) {
        while (particleIdx_ < particleCount_) {
            tCCParticle* p = &particles_[particleIdx_];
            p->timeToLive -= dt;
            if (p->timeToLive > 0) {
                if (emitterMode_ == kCCParticleModeGravity) {
                    CCPoint radial;
                    // Unit vector from the emitter origin to the particle; at exactly the origin
                    // the division by a zero length is skipped.
                    if (p->pos.x != 0 || p->pos.y != 0) radial = p->pos * (1.0 / ccpLength(p->pos));
                    // The radial direction turned 90 degrees counter-clockwise.
                    const CCPoint tangential(-radial.y, radial.x);
                    const CCPoint accel(radial.x * p->modeA.radialAccel + tangential.x * p->modeA.tangentialAccel +
                                            modeA_.gravity.x,
                                        radial.y * p->modeA.radialAccel + tangential.y * p->modeA.tangentialAccel +
                                            modeA_.gravity.y);
                    // Velocity is updated first and the position then uses the new velocity.
                    p->modeA.dir = p->modeA.dir + accel * dt;
                    p->pos = p->pos + p->modeA.dir * dt;
                } else {
                    p->modeB.angle += p->modeB.degreesPerSecond * float(dt);
                    p->modeB.radius += p->modeB.deltaRadius * float(dt);
                    // Places the particle on a circle around the origin; the minus signs put angle
                    // 0 on the negative x side.
                    p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                    p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius;
                }
                p->color.r += p->deltaColor.r * float(dt);
                p->color.g += p->deltaColor.g * float(dt);
                p->color.b += p->deltaColor.b * float(dt);
                p->color.a += p->deltaColor.a * float(dt);
                // Size is kept at 0 or more; colours are not clamped while running.
                p->size = std::max(0.0f, p->size + p->deltaSize * float(dt));
                p->rotation += p->deltaRotation * float(dt);

                CCPoint newPos = p->pos;
                // Example: an emitter born at (0,0) and now at (10,0) draws the particle at pos -
                // (10,0), so it stays where it was emitted instead of following the emitter.
                if (positionType_ == kCCPositionTypeFree || positionType_ == kCCPositionTypeRelative)
                    newPos = p->pos - (currentPosition - p->startPos);
                updateQuadWithParticle(p, newPos);
                ++particleIdx_;
            } else {
                // Removal moves the last live particle into this slot and does not advance the
                // index, so the moved particle is updated in this same pass; particle order is not
                // kept.
                if (particleIdx_ != particleCount_ - 1) particles_[particleIdx_] = particles_[particleCount_ - 1];
                --particleCount_;
                if (particleCount_ == 0 && autoRemoveOnFinish_) {
                    unscheduleUpdate();
                    if (parent_) parent_->removeChild(this, true);
                    // Returns without postStep; keepAlive holds this object until the method ends.
                    return;
                }
            }
        }
    }
    postStep();
}

// Does nothing in this class; update hands each surviving particle and its drawing position here.
void CCParticleSystem::updateQuadWithParticle(tCCParticle*, const CCPoint&) {}

// Does nothing in this class; update calls it after all particles have been moved.
void CCParticleSystem::postStep() {}

// ---- texture, blending, budget ----

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    texture_ = texture;
    // Changing the texture can change the blend function and opacityModifyRGB_.
    updateBlendFunc();
}

void CCParticleSystem::updateBlendFunc() {
    // Without a texture, the blend function and opacityModifyRGB_ are left as they are.
    if (!texture_) return;
    opacityModifyRGB_ = false;
    // Only the default blend is adjusted: a premultiplied texture keeps GL_ONE and has particle
    // colours premultiplied, and any other texture switches to GL_SRC_ALPHA.
    if (blendFunc_ == ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}) {
        // The normal blend of premultiplied texels needs premultiplied particle colours too.
        if (texture_->hasPremultipliedAlpha())
            opacityModifyRGB_ = true;
        else
            blendFunc_ = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// Only the exact pair GL_SRC_ALPHA, GL_ONE counts as additive.
bool CCParticleSystem::isBlendAdditive() const { return blendFunc_.src == GL_SRC_ALPHA && blendFunc_.dst == GL_ONE; }

void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        blendFunc_ = ccBlendFunc{GL_SRC_ALPHA, GL_ONE};
    } else if (texture_ && !texture_->hasPremultipliedAlpha()) {
        blendFunc_ = ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        blendFunc_ = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

void CCParticleSystem::setTotalParticles(unsigned n) {
    // The budget never passes the allocated slots; the array is not grown here.
    if (n > allocatedParticles_) {
        zlog::warn("CCParticleSystem: a budget of {} is over the {} allocated; keeping {}", n, allocatedParticles_,
                   allocatedParticles_);
        n = allocatedParticles_;
    }
    // Live particles above a lowered budget are kept until they die; only new births are held
    // back.
    totalParticles_ = n;
}

bool CCParticleSystem::resizeParticles(unsigned n) {
    // Refusing before realloc leaves the current array and its particles as they were.
    if (n > kMaxParticles) {
        zlog::error("CCParticleSystem: {} particles is over the limit of {}", n, kMaxParticles);
        return false;
    }
    // At least one slot, as in initWithTotalParticles; if realloc fails the old array stays valid
    // and in use.
    auto* grown = static_cast<tCCParticle*>(std::realloc(particles_, std::max(n, 1u) * sizeof(tCCParticle)));
    if (!grown) {
        zlog::error("CCParticleSystem: out of memory for {} particles", n);
        return false;
    }
    particles_ = grown;
    // New slots are zero-filled, matching what calloc gives.
    if (n > allocatedParticles_)
        std::memset(static_cast<void*>(particles_ + allocatedParticles_), 0,
                    (n - allocatedParticles_) * sizeof(tCCParticle));
    allocatedParticles_ = n;
    // Shrinking below the live count drops the particles that no longer fit.
    if (particleCount_ > n) particleCount_ = n;
    return true;
}
