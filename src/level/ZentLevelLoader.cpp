/*
 * Computes the loader's colours: depth colours from the program-wide background hue, conversion
 * from HSV to packed RGB and back, and the upper and lower gradient colours sampled from the
 * level's colour-settings curves. colorForZ turns a negative depth into a saturation and a value
 * and passes them to rgbFromHue; colorFromPacked turns a packed colour back into floats from 0 to
 * 1. initColorSettings chooses a record through reloadColorSettings, which also rebuilds the six
 * curves through reloadCurves and loadCurveFromPoints. gradientColor then samples three of those
 * curves at a depth fraction. addBackgroundHue changes the shared hue and repaints the coloured
 * sprites whose sprite accepts a colour.
 */
#include "level/ZentLevelLoader.h"

#include <algorithm>
#include <cmath>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "level/ColoredSpriteData.h"
#include "level/LevelDataReader.h"
#include "level/SpriteData.h"
#include "level/ZLPolynomialInterpolator.h"

namespace {
// Degrees; lives for the whole run, not reset per level.
float gBackgroundHue = 227;

// Sprite tag of the colour-settings records that reloadColorSettings asks the reader for.
constexpr int kColorSettingsTag = 125;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A channel from 0 to 1 as a byte, truncated; values outside 0..1 (a negative value when the colour
// strength is below 1) are held to it first.
uint32_t channel(float x) {
    // Written as !(x > 0) so that NaN also maps to 0.
    if (!(x > 0)) return 0;
    if (x >= 1) return 255;
    // Truncates rather than rounds: 0.5 gives 127, not 128.
    return static_cast<uint32_t>(x * 255);
}

uint32_t pack(float r, float g, float b) { return (channel(r) | channel(g) << 8 | channel(b) << 16) & 0xffffffu; }

float curveValue(const ZLStraightCurveInterpolator* curve, float t) {
    // A missing curve counts as 0, and a curve value is held to 0..1 before use.
    return curve ? clamp01(curve->functionValueAt(t)) : 0.0f;
}
}  // namespace


uint32_t ZentLevelLoader::colorForZ(int z, int addSat, int addBright, int hue, float color) {
    if (z >= 0) return 0;
    // e is 0 at z = -10000 and nears 1 as z nears 0. For z = -5000, e = 0.5, so saturation = (0 +
    // 17.5 + 20) * 0.01 = 0.375 and value = (0 - 21.5 + 85) * 0.01 = 0.635. Deeper layers get a
    // smaller e, which lowers saturation and raises value.
    float e = static_cast<float>(z + 10000) / 10000.0f;
    float saturation = clamp01((static_cast<float>(addSat) + 35 * e + 20) * 0.01f) * color;
    // The value is not held to 0..1 after the strength term is added; channel() does that when
    // packing.
    float value = clamp01((static_cast<float>(addBright) - 43 * e + 85) * 0.01f) + (1 - color) * -0.3f;
    return rgbFromHue(static_cast<float>(hue), saturation, value) & 0xffffffu;
}

uint32_t ZentLevelLoader::rgbFromHue(float hue, float saturation, float value) {
    // A saturation of 0 is a grey of the value, whatever the hue.
    if (saturation == 0) return pack(value, value, value);
    float h = hue / 60;
    // Example: hue 90 gives h = 1.5, sector 1 and f = 0.5, so case 1 packs (q, value, p).
    float sector = std::floor(h);
    float f = h - sector;
    float p = value * (1 - saturation);
    float q = value * (1 - saturation * f);
    float t = value * (1 - saturation * (1 - f));
    // Sectors outside 0..5 (a hue of 360 or more, a negative hue) take the last formula.
    int i = sector >= 0 && sector <= 5 ? static_cast<int>(sector) : 5;
    switch (i) {
        case 0: return pack(value, t, p);
        case 1: return pack(q, value, p);
        case 2: return pack(p, value, t);
        case 3: return pack(p, q, value);
        case 4: return pack(t, p, value);
        default: return pack(value, p, q);
    }
}

uint32_t ZentLevelLoader::rgbFromHue2(float hue, float saturation, float value) {
    float c = saturation * value;
    float h = hue / 60;
    // Example: hue 90 with saturation and value 1 gives c = 1, h = 1.5, x = 1 - |1.5 - 1| = 0.5
    // and m = 0, so red 0.5, green 1, blue 0.
    float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float m = value - c;
    float r = 0, g = 0, b = 0;
    if (h >= 0 && h < 1) r = c, g = x;
    else if (h >= 1 && h < 2) r = x, g = c;
    else if (h >= 2 && h < 3) g = c, b = x;
    else if (h >= 3 && h < 4) g = x, b = c;
    else if (h >= 4 && h < 5) r = x, b = c;
    else if (h >= 5 && h < 6) r = c, b = x;
    // Any other hue (below 0, from 360 on) has no chroma: the grey of m.
    return pack(r + m, g + m, b + m);
}

std::array<float, 4> ZentLevelLoader::hsvFromR(float r, float g, float b) {
    float max = std::max({r, g, b}), min = std::min({r, g, b});
    // Black returns here, before the division by max, with hue and saturation 0.
    if (max == 0) return {0, 0, 0, 1};
    float d = max - min;
    float hue = 0;
    if (d > 0) {
        // On ties red is checked first, then green, so pure yellow (1, 1, 0) takes the red formula
        // and gives hue 60.
        if (max == r) hue = 60 * ((g - b) / d);
        else if (max == g) hue = 60 * ((b - r) / d + 2);
        else hue = 60 * ((r - g) / d + 4);
        // Example: (1, 0, 0.5) gives d = 1 and hue 60 * -0.5 = -30, which becomes 330.
        if (hue < 0) hue += 360;
    }
    return {hue, d / max, max, 1};
}

// The cast truncates, so 227.9 reports 227.
int ZentLevelLoader::backgroundHue() { return static_cast<int>(gBackgroundHue); }

void ZentLevelLoader::setBackgroundHue(float hue) { gBackgroundHue = hue; }

ccColor4F ZentLevelLoader::colorFromPacked(uint32_t packed, float alpha) {
    return ccColor4F{static_cast<float>(packed & 0xff) / 255.0f, static_cast<float>((packed >> 8) & 0xff) / 255.0f,
                     static_cast<float>((packed >> 16) & 0xff) / 255.0f, alpha};
}

// ---------------------------------------------------------------- gradient colours

ccColor4F ZentLevelLoader::gradientColor(int z, const ZLStraightCurveInterpolator* hue, const ZLStraightCurveInterpolator* sat,
                                         const ZLStraightCurveInterpolator* bright) const {
    // The sign of z is dropped, so z = 5500 and z = -5500 both give t = 0.5. Depths beyond 11000
    // either way give 1.
    float t = clamp01(static_cast<float>(std::abs(static_cast<double>(z))) / 11000.0f);
    // The hue curve gives a fraction from 0 to 1, which is scaled to degrees 0 to 359.
    uint32_t packed = rgbFromHue(curveValue(hue, t) * 359, curveValue(sat, t), curveValue(bright, t));
    return colorFromPacked(packed);
}

ccColor4F ZentLevelLoader::upperColorForZ(int z) const {
    return gradientColor(z, uHueCurve_.get(), uSaturationCurve_.get(), uBrightnessCurve_.get());
}

ccColor4F ZentLevelLoader::lowerColorForZ(int z) const {
    return gradientColor(z, lHueCurve_.get(), lSaturationCurve_.get(), lBrightnessCurve_.get());
}

void ZentLevelLoader::initColorSettings() {
    SpriteData* record = reloadColorSettings();
    // With no record, the name and settings are cleared, but the curves keep their previous values
    // because reloadColorSettings returns before reloading them.
    if (record) {
        currentColorSettingsName_ = record->ID();
        currentColorSettings_ = record->customData();
    } else {
        currentColorSettingsName_.reset();
        currentColorSettings_ = PlistValue();
    }
}

SpriteData* ZentLevelLoader::reloadColorSettings() {
    if (!dataReader_) return nullptr;
    std::vector<SpriteData*> records = dataReader_->spritesForTag(kColorSettingsTag);
    if (records.empty()) return nullptr;
    // Sorting by ID makes the picked index independent of the reader's order; the stable sort
    // keeps records with equal IDs in the reader's order.
    std::stable_sort(records.begin(), records.end(), [](SpriteData* a, SpriteData* b) { return a->ID() < b->ID(); });
    // The reader's colour index picks one (and is held inside the list by the pick).
    PlistValue indices = PlistValue::array();
    for (size_t i = 0; i < records.size(); ++i) indices.push(PlistValue(static_cast<long long>(i)));
    const PlistValue* picked = LevelDataReader::selectWithCurrentColorNdx(&indices);
    // A null pick falls back to the first record by ID.
    SpriteData* record = records[picked ? static_cast<size_t>(picked->integerValue()) : 0];
    // The curves are rebuilt here, so calling reloadColorSettings on its own is enough to refresh
    // them.
    reloadCurves(record->customData());
    return record;
}

void ZentLevelLoader::reloadCurves(const PlistValue& customData) {
    // A missing key passes null, which gives a curve with no points; curveValue then reads 0 from
    // it, so that channel of the gradient is 0.
    lHueCurve_ = loadCurveFromPoints(customData.find("lHueCurvePoints"));
    uHueCurve_ = loadCurveFromPoints(customData.find("uHueCurvePoints"));
    lSaturationCurve_ = loadCurveFromPoints(customData.find("lSatCurvePoints"));
    uSaturationCurve_ = loadCurveFromPoints(customData.find("uSatCurvePoints"));
    lBrightnessCurve_ = loadCurveFromPoints(customData.find("lBrightCurvePoints"));
    uBrightnessCurve_ = loadCurveFromPoints(customData.find("uBrightCurvePoints"));
}

RefPtr<ZLStraightCurveInterpolator> ZentLevelLoader::loadCurveFromPoints(const PlistValue* points) {
    std::vector<cpVect> data;
    if (points)
        for (const PlistValue& text : points->items()) data.push_back(LevelDataReader::vectForString(&text));
    return ZLStraightCurveInterpolator::initWithDataPoints(std::move(data));
}

void ZentLevelLoader::addBackgroundHue(float degrees) {
    float hue = gBackgroundHue + degrees;
    // This clamps rather than wraps by the remainder: 350 + 20 = 370 becomes 0, not 10, and 10 -
    // 15 = -5 becomes 359.
    if (hue < 0) hue = 359;
    if (hue > 359) hue = 0;
    gBackgroundHue = hue;
    for (const RefPtr<ColoredSpriteData>& c : coloredSprites_) {
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(c->sprite());
        // Sprites that cannot take a colour are skipped.
        if (!rgba) continue;
        // The offsets are truncated to whole percent, and the new hue applies at full colour
        // strength.
        uint32_t packed = colorForZ(static_cast<int>(c->zIndex()), static_cast<int>(c->additionalSat()),
                                    static_cast<int>(c->additionalBrightness()));
        rgba->setColor(ccColor3B{static_cast<uint8_t>(packed & 0xff), static_cast<uint8_t>((packed >> 8) & 0xff),
                                 static_cast<uint8_t>((packed >> 16) & 0xff)});
    }
}
