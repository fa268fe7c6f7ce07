// The sky's colours as a level's colour settings give them to the gradient background: the built-in
// sky without colour settings, and with settings each colour they leave out is black.
#include <gtest/gtest.h>

#include <string>

#include "level/LevelDataReader.h"
#include "level/LevelTestSupport.h"
#include "level/ZentLevelLoader.h"
#include "render/GradientBackground.h"
#include "support/HeadlessGL.h"

namespace {

// Wraps the given keys in a sprite record of type COLOR_SETTINGS_TYPE. The keys go inside that
// record's custom_data dict, and the record's key and id are both "colours".
std::string colourSettings(const std::string& custom) {
    return "<key>colours</key><dict><key>id</key><string>colours</string><key>type</key><string>COLOR_SETTINGS_TYPE</string>"
           "<key>custom_data</key><dict>" +
           custom + "</dict></dict>";
}

// Builds one plist key and string pair. For example, text("bgTopColor", "{0, 0, 1, 0}") adds a top
// colour that the settings read as four numbers.
std::string text(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// Compares r, g and b within 1e-6 and requires alpha to be exactly 1. The cases that give an alpha
// of 0.25 or 0 still expect an opaque sky.
void expectColour(const ccColor4F& c, float r, float g, float b, const char* which) {
    EXPECT_NEAR(c.r, r, 1e-6) << which;
    EXPECT_NEAR(c.g, g, 1e-6) << which;
    EXPECT_NEAR(c.b, b, 1e-6) << which;
    EXPECT_EQ(c.a, 1.0f) << which;
}

// Skips rather than fails when no headless GL context can be made, because building a
// GradientBackground needs a current context.
TEST(SkyColours, DefaultsOnlyForALevelWithoutColourSettings) {
    GLView* view = testsupport::headlessView(64, 64);
    if (!view) GTEST_SKIP() << "no headless GL context";
    view->makeCurrent();

    const std::string curves = "<key>lBrightCurvePoints</key><array><string>{0, 0.35}</string><string>{1, 0.8}</string></array>";
    struct Case {
        const char* what;
        std::string sprites;
        ccColor4F bottom, top;
    };
    // The built-in sky is given as 0-255 bytes scaled to 0-1, so 219 / 255 is about 0.859.
    const ccColor4F pinkBottom{219 / 255.0f, 209 / 255.0f, 208 / 255.0f, 1}, pinkTop{219 / 255.0f, 154 / 255.0f, 144 / 255.0f, 1};
    const ccColor4F black{0, 0, 0, 1};
    // The curves entry makes the settings non-empty without naming a sky colour. The second case
    // therefore shows that any colour settings replace the built-in pink with black.
    const Case cases[] = {
        {"no colour settings", "", pinkBottom, pinkTop},
        {"settings without sky colours", colourSettings(curves), black, black},
        {"settings with a bottom colour only", colourSettings(curves + text("bgBottomColor", "{1, 0.5, 0, 0.25}")),
         {1, 0.5f, 0, 1}, black},
        {"settings with a top colour only", colourSettings(text("bgTopColor", "{0, 0, 1, 0}")), black, {0, 0, 1, 1}},
        {"settings with both", colourSettings(text("bgBottomColor", "{0.2, 0.4, 0.6, 1}") + text("bgTopColor", "{0.8, 0.6, 0.4, 1}")),
         {0.2f, 0.4f, 0.6f, 1}, {0.8f, 0.6f, 0.4f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh reader and loader, so no colour settings carry over from one case
        // to the next.
        auto reader = makeRef<LevelDataReader>();
        ASSERT_TRUE(reader->initWithDict(parsePlist(plistDoc("<dict><key>sprites</key><dict>" + c.sprites + "</dict></dict>")),
                                         "sky.cpd"));
        auto loader = makeRef<ZentLevelLoader>();
        loader->setLevelDataReader(reader.get());
        // Runs after setLevelDataReader so that it reads this case's sprites dict.
        loader->initColorSettings();
        RefPtr<GradientBackground> sky = GradientBackground::initWithColorSettings(&loader->currentColorSettings());
        ASSERT_TRUE(sky && sky->rd());
        const ccColor4F* colours = sky->rd()->colors();
        // Vertices 0 and 1 are the bottom edge, 2 and 3 the top.
        for (int i : {0, 1}) expectColour(colours[i], c.bottom.r, c.bottom.g, c.bottom.b, "bottom");
        for (int i : {2, 3}) expectColour(colours[i], c.top.r, c.top.g, c.top.b, "top");
    }
}

}  // namespace
