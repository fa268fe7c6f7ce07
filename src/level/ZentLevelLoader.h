#pragma once
// The staged level loader, as far as the world uses it: the constructs and tickables of the level, the
// post-load phase and the level's world rectangle; and the depth colours of a level.
//
// Depth colours: layers at z 0 or more are black; layers behind (negative z) take a colour from one
// program-wide background hue and their depth, paler and brighter the deeper they are. Colours are
// packed as red in bits 0-7, green 8-15, blue 16-23. The upper and lower colours of the background
// gradient come from six curves of the level's colour-settings record.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Tickable.h"
#include "framework/CCGeometry.h"
#include "physics/PhysConstruct.h"
#include "platform/PropertyList.h"
#include "platform/Ref.h"

class GameRunner;
class ColoredSpriteData;
class LevelDataReader;
class SpriteData;
class ZLStraightCurveInterpolator;

class ZentLevelLoader : public Ref {
public:
    // Every construct of the level, in creation order, not yet in the world.
    virtual std::vector<RefPtr<PhysConstruct>> initConstructsForGameWorld(GameRunner* world) {
        (void)world;
        return {};
    }
    virtual std::vector<TickableHandle> initTickablesForGameWorld(GameRunner* world) {
        (void)world;
        return {};
    }
    virtual void doPostLoadPhase() {}
    // x, y, width, height in world points.
    virtual CCRect worldBoundary() { return CCRect(); }

    ZentLevelLoader();
    ~ZentLevelLoader() override;

    // ---- depth colours (packed) ----
    // Black for z >= 0; otherwise saturation and value from the depth (plus the offsets, in percent),
    // the saturation scaled by the strength c and the value lowered by (1 - c) * 0.3.
    static uint32_t colorForZ(int z, int addSat, int addBright, int hue, float color);
    static uint32_t colorForZ(int z, int addSat, int addBright, int hue) { return colorForZ(z, addSat, addBright, hue, 1.0f); }
    static uint32_t colorForZ(int z, int addSat, int addBright) { return colorForZ(z, addSat, addBright, backgroundHue()); }
    static uint32_t colorForZ(int z) { return colorForZ(z, 0, 0); }
    static uint32_t colorForZColor(int z, float color) { return colorForZ(z, 0, 0, backgroundHue(), color); }
    // Hue in degrees, saturation and value from 0 to 1 (channels outside 0..1 are held to it).
    static uint32_t rgbFromHue(float hue, float saturation, float value);
    // The same by the chroma formula.
    static uint32_t rgbFromHue2(float hue, float saturation, float value);
    // Hue (degrees), saturation, value and 1; a grey has hue 0.
    static std::array<float, 4> hsvFromR(float r, float g, float b);
    // The program-wide hue in whole degrees (227 at start).
    static int backgroundHue();
    static void setBackgroundHue(float hue);
    // Unpacks a packed colour to four numbers with the alpha given.
    static ccColor4F colorFromPacked(uint32_t packed, float alpha = 1.0f);

    // ---- gradient colours of the colour settings ----
    ccColor4F upperColorForZ(int z) const;
    ccColor4F lowerColorForZ(int z) const;
    // Chooses the level's colour-settings record and reads its curves.
    void initColorSettings();
    // The chosen colour-settings record (first by ID, or the one the colour index picks), or null
    // when the level has none (the curves are then left as they are).
    SpriteData* reloadColorSettings();
    void reloadCurves(const PlistValue& customData);
    // A straight-line curve through the vector texts of the array (no points for anything else).
    static RefPtr<ZLStraightCurveInterpolator> loadCurveFromPoints(const PlistValue* points);
    // Turns the background hue by the degrees (below 0 wraps to 359, above 359 to 0) and recolours
    // the coloured sprites.
    void addBackgroundHue(float degrees);
    // Sprites that take their colour from their depth.
    std::vector<RefPtr<ColoredSpriteData>>& coloredSprites() { return coloredSprites_; }

    // The reader the colour settings come from (not kept).
    LevelDataReader* levelDataReader() const { return levelDataReader_; }
    void setLevelDataReader(LevelDataReader* reader) { levelDataReader_ = reader; }
    const PlistValue& currentColorSettings() const { return currentColorSettings_; }
    const std::optional<std::string>& currentColorSettingsName() const { return currentColorSettingsName_; }
    ZLStraightCurveInterpolator* lHueCurve() const { return lHueCurve_.get(); }
    ZLStraightCurveInterpolator* uHueCurve() const { return uHueCurve_.get(); }
    ZLStraightCurveInterpolator* lSaturationCurve() const { return lSaturationCurve_.get(); }
    ZLStraightCurveInterpolator* uSaturationCurve() const { return uSaturationCurve_.get(); }
    ZLStraightCurveInterpolator* lBrightnessCurve() const { return lBrightnessCurve_.get(); }
    ZLStraightCurveInterpolator* uBrightnessCurve() const { return uBrightnessCurve_.get(); }

private:
    ccColor4F gradientColor(int z, const ZLStraightCurveInterpolator* hue, const ZLStraightCurveInterpolator* sat,
                            const ZLStraightCurveInterpolator* bright) const;

    LevelDataReader* levelDataReader_ = nullptr;
    std::vector<RefPtr<ColoredSpriteData>> coloredSprites_;
    PlistValue currentColorSettings_;
    std::optional<std::string> currentColorSettingsName_;
    RefPtr<ZLStraightCurveInterpolator> lHueCurve_, uHueCurve_, lSaturationCurve_, uSaturationCurve_, lBrightnessCurve_,
        uBrightnessCurve_;
};
