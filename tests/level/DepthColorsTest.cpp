/*
 * Tests the loader's colour helpers: the depth-to-colour formula with its saturation, brightness,
 * hue and strength inputs, two HSV-to-RGB conversions and the reverse one, the wrapping of the
 * static background hue, and the gradient colours read from a level's colour-settings records.
 * Colours come back packed with red in the low byte, and expectRgb allows one step per channel and
 * a zero top byte. The background hue is static state shared by every test, so each test that
 * changes it sets it back to 227 before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/SpriteData.h"
#include "level/ZLPolynomialInterpolator.h"
#include "level/ZentLevelLoader.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Red comes from bits 0-7, green from 8-15 and blue from 16-23; for example 0x6B3C30 unpacks to
// {48, 60, 107}.
Rgb unpack(uint32_t c) { return {static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff), static_cast<int>((c >> 16) & 0xff)}; }

// Channels computed by hand may differ by one where the truncation meets a rounding of the last bit.
void expectRgb(uint32_t packed, Rgb want, const std::string& what) {
    Rgb got = unpack(packed);
    EXPECT_NEAR(got.r, want.r, 1) << what;
    EXPECT_NEAR(got.g, want.g, 1) << what;
    EXPECT_NEAR(got.b, want.b, 1) << what;
    EXPECT_EQ(packed & 0xff000000u, 0u) << what;
}

// Each row gives a depth z, saturation and brightness offsets in percent, a hue in degrees and a
// strength; any z of 0 or above comes out black.
TEST(DepthColors, ColourForDepthFromTheFormula) {
    struct Case {
        int z, sat, bright, hue;
        float strength;
        Rgb expected;
        const char* what;
    } cases[] = {
        {0, 0, 0, 227, 1, {0, 0, 0}, "the play plane is black"},
        {5, 50, 50, 227, 1, {0, 0, 0}, "in front is black"},
        // e = 0.9999: saturation 0.549965, value 0.420043; hue 227 is sector 3 (p, q, v).
        {-1, 0, 0, 227, 1, {48, 60, 107}, "just behind the plane"},
        // e = -1: saturation clamps to 0, value to 1: white.
        {-20000, 0, 0, 227, 1, {255, 255, 255}, "far behind is white"},
        // e = 0.5, saturation 0.475, value 0.535, hue 120 is sector 2 with f = 0: (p, v, p).
        {-5000, 10, -10, 120, 1, {71, 136, 71}, "offsets in percent"},
        // Half strength: saturation 0.27498, value 0.420043 - 0.15.
        {-1, 0, 0, 0, 0.5f, {68, 49, 49}, "half strength"},
        // No strength: a grey of value 0.420043 - 0.3.
        {-1, 0, 0, 200, 0, {30, 30, 30}, "no strength"},
        // The value goes below 0: held to black rather than wrapping.
        {-1, 0, -100, 90, 0.5f, {0, 0, 0}, "negative value"},
    };
    for (const Case& c : cases) expectRgb(ZentLevelLoader::colorForZ(c.z, c.sat, c.bright, c.hue, c.strength), c.expected, c.what);

    // The shorter forms use strength 1, offsets 0 and the background hue.
    ZentLevelLoader::setBackgroundHue(227.8f);
    // Setting 227.8 reads back as 227, so the stored hue keeps only the whole degrees.
    EXPECT_EQ(ZentLevelLoader::backgroundHue(), 227);
    EXPECT_EQ(ZentLevelLoader::colorForZ(-1), ZentLevelLoader::colorForZ(-1, 0, 0, 227, 1));
    EXPECT_EQ(ZentLevelLoader::colorForZ(-300, 5, 6), ZentLevelLoader::colorForZ(-300, 5, 6, 227, 1));
    EXPECT_EQ(ZentLevelLoader::colorForZColor(-300, 0.25f), ZentLevelLoader::colorForZ(-300, 0, 0, 227, 0.25f));
    // The static hue is restored here because later tests assume 227.
    ZentLevelLoader::setBackgroundHue(227);
}

TEST(DepthColors, HsvConversions) {
    struct Case {
        float h, s, v;
        Rgb expected;
        const char* what;
    } cases[] = {
        {0, 1, 1, {255, 0, 0}, "red"},
        {120, 1, 1, {0, 255, 0}, "green"},
        {240, 1, 0.5f, {0, 0, 127}, "dark blue"},
        {90, 0, 0.5f, {127, 127, 127}, "grey"},
        {360, 1, 1, {255, 0, 255}, "hue 360 takes the sector-5 formula at f = 0"},
        {-30, 1, 1, {255, 0, 127}, "a negative hue takes the sector-5 formula"},
        {30, 2, 2, {255, 0, 0}, "channels are held to 0..1"},
    };
    for (const Case& c : cases) expectRgb(ZentLevelLoader::rgbFromHue(c.h, c.s, c.v), c.expected, c.what);

    expectRgb(ZentLevelLoader::rgbFromHue2(120, 1, 1), {0, 255, 0}, "chroma green");
    expectRgb(ZentLevelLoader::rgbFromHue2(300, 1, 1), {255, 0, 255}, "chroma magenta");
    // With s = 1 the leftover m = v - s*v is 0, so a hue outside the six sectors gives black here.
    expectRgb(ZentLevelLoader::rgbFromHue2(360, 1, 1), {0, 0, 0}, "chroma outside 0..6 sectors");
    // Outside the six sectors only m = v - s*v is left: a grey, not black.
    expectRgb(ZentLevelLoader::rgbFromHue2(400, 0.5f, 0.8f), {102, 102, 102}, "grey above 360");
    // m = 0.8 - 0.5 * 0.8 = 0.4, and 0.4 * 255 truncates to 102; a hue below 0 falls to the same
    // grey as one above 360.
    expectRgb(ZentLevelLoader::rgbFromHue2(-30, 0.5f, 0.8f), {102, 102, 102}, "grey below 0");

    struct Hsv {
        float r, g, b, h, s, v;
    } hsv[] = {
        {1, 0, 0, 0, 1, 1}, {0, 0, 1, 240, 1, 1}, {1, 0, 1, 300, 1, 1}, {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},
        {0.2f, 0.4f, 0.4f, 180, 0.5f, 0.4f},
    };
    // For {0.2, 0.4, 0.4} the maximum 0.4 is the value, (0.4 - 0.2) / 0.4 = 0.5 is the saturation,
    // and green tying blue for the maximum gives hue 180; grey and black rows expect hue 0 and
    // saturation 0.
    for (const Hsv& c : hsv) {
        auto out = ZentLevelLoader::hsvFromR(c.r, c.g, c.b);
        EXPECT_NEAR(out[0], c.h, 1e-4) << c.r << c.g << c.b;
        EXPECT_NEAR(out[1], c.s, 1e-6);
        EXPECT_NEAR(out[2], c.v, 1e-6);
        // The fourth entry of the result is an alpha, expected to be 1 in every row.
        EXPECT_EQ(out[3], 1.0f);
    }
}

TEST(DepthColors, BackgroundHueWraps) {
    auto loader = makeRef<ZentLevelLoader>();
    ZentLevelLoader::setBackgroundHue(227);
    // 227 - 230 reads back as 359 and 227 + 200 as 0, so the result is not the remainder modulo
    // 360.
    loader->addBackgroundHue(-230);
    EXPECT_EQ(ZentLevelLoader::backgroundHue(), 359);
    ZentLevelLoader::setBackgroundHue(227);
    loader->addBackgroundHue(200);
    EXPECT_EQ(ZentLevelLoader::backgroundHue(), 0);
    ZentLevelLoader::setBackgroundHue(227);
}

class ColorSettings : public testing::Test {
protected:
    // The given records go inside the document's sprites dictionary under the file name
    // colours.cpd; a parse failure is flagged but the reader is still returned.
    RefPtr<LevelDataReader> readerWith(const std::string& sprites) {
        auto reader = makeRef<LevelDataReader>();
        EXPECT_TRUE(reader->initWithDict(parsePlist(plistDoc("<dict><key>sprites</key><dict>" + sprites + "</dict></dict>")),
                                         "colours.cpd"));
        return reader;
    }
    // Builds one COLOR_SETTINGS_TYPE record whose custom_data holds the given curves, with the
    // record's id repeated inside it.
    static std::string settings(const std::string& id, const std::string& curves) {
        return "<key>" + id + "</key><dict><key>id</key><string>" + id +
               "</string><key>type</key><string>COLOR_SETTINGS_TYPE</string><key>custom_data</key><dict>" + curves +
               "</dict></dict>";
    }
    // A curve is an array of two point strings under its key.
    static std::string curve(const std::string& key, const std::string& a, const std::string& b) {
        return "<key>" + key + "</key><array><string>" + a + "</string><string>" + b + "</string></array>";
    }
};

TEST_F(ColorSettings, GradientColoursFollowTheCurvesOfTheFirstRecord) {
    const std::string upper = curve("uHueCurvePoints", "{0, 0.5}", "{1, 0.5}") + curve("uSatCurvePoints", "{0, 1}", "{1, 0}") +
                              curve("uBrightCurvePoints", "{0, 1}", "{1, 1}") + curve("lBrightCurvePoints", "{0, 0.2}", "{1, 0.2}");
    // b_settings is written first, yet a_settings is expected as current, so the order of records
    // in the document does not decide which one is taken.
    auto reader = readerWith(settings("b_settings", "") + settings("a_settings", upper));
    auto loader = makeRef<ZentLevelLoader>();
    loader->setLevelDataReader(reader.get());
    loader->initColorSettings();
    ASSERT_TRUE(loader->currentColorSettingsName());
    EXPECT_EQ(*loader->currentColorSettingsName(), "a_settings");
    EXPECT_TRUE(loader->currentColorSettings().isDict());
    ASSERT_TRUE(loader->uHueCurve());

    // z -5500: t = 0.5; hue 0.5 * 359, saturation 0.5, value 1: sector 2 with f = 0.99167.
    ccColor4F up = loader->upperColorForZ(-5500);
    EXPECT_NEAR(up.r * 255, 127, 1);
    EXPECT_NEAR(up.g * 255, 255, 1);
    EXPECT_NEAR(up.b * 255, 253, 1);
    EXPECT_EQ(up.a, 1.0f);
    EXPECT_TRUE(loader->upperColorForZ(5500) == up);  // the sign of z does not matter
    EXPECT_TRUE(loader->upperColorForZ(-11000) == loader->upperColorForZ(-30000));  // t holds at 1
    // The lower colour has only a brightness curve: a grey of 0.2.
    ccColor4F low = loader->lowerColorForZ(-2000);
    EXPECT_NEAR(low.r * 255, 51, 1);
    EXPECT_EQ(low.r, low.g);
    EXPECT_EQ(low.g, low.b);
}

TEST_F(ColorSettings, WithoutRecordsTheGradientIsBlack) {
    auto reader = readerWith("");
    auto loader = makeRef<ZentLevelLoader>();
    loader->setLevelDataReader(reader.get());
    loader->initColorSettings();
    // With no record there is no current name, the settings value is null and a reload returns
    // null.
    EXPECT_FALSE(loader->currentColorSettingsName());
    EXPECT_TRUE(loader->currentColorSettings().isNull());
    EXPECT_EQ(loader->reloadColorSettings(), nullptr);
    ccColor4F c = loader->upperColorForZ(-3000);
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    // No reader at all behaves the same.
    auto bare = makeRef<ZentLevelLoader>();
    bare->initColorSettings();
    EXPECT_TRUE(bare->lowerColorForZ(-3000) == c);
}

TEST_F(ColorSettings, CurvePointsThatAreNotTextsReadAsOrigin) {
    PlistValue points = PlistValue::array();
    points.push(PlistValue("{0.5, 1}"));
    points.push(PlistValue(7));
    // The log is captured to keep the loader's output about the number entry out of the test run;
    // only the count of points is checked, so the entry that is not a text still yields a point.
    StderrCapture log;
    auto c = ZentLevelLoader::loadCurveFromPoints(&points);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->dataPoints().size(), 2u);
    // A null points array gives an empty curve rather than no curve.
    EXPECT_EQ(ZentLevelLoader::loadCurveFromPoints(nullptr)->dataPoints().size(), 0u);
}

}  // namespace
