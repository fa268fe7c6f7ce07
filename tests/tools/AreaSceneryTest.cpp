// The scenery of the map areas (forest, cave, ruins, swamp, factory): never anything the creature
// can touch, never a picture or colour that passes for a hazard, a look of its own for each area,
// and in the areas whose levels have ghost runs, the near hills the ghosts walk on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "platform/PropertyList.h"

namespace {

using content::Area;
using content::LevelWriter;

PlistValue levelOf(const LevelWriter& l) {
    std::optional<PlistValue> root = Plist::parse(l.text());
    EXPECT_TRUE(root);
    return root ? *root : PlistValue::dict();
}

// A level of this area with its scenery and ground tufts on a flat ground.
PlistValue sceneryLevel(Area area, LevelWriter* writer = nullptr) {
    LevelWriter l(3200, 1300);
    content::scenery(l, 1.3, 6, area);
    const double feet[][2] = {{200, 200}, {900, 200}, {2500, 200}};
    content::grassTufts(l, feet);
    if (writer) *writer = l;
    return levelOf(l);
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::string cur;
    for (char ch : text + ",") {
        if (ch == '-' || ch == '.' || std::isdigit(static_cast<unsigned char>(ch))) cur += ch;
        else if (!cur.empty()) out.push_back(std::stod(cur)), cur.clear();
    }
    return out;
}

struct AreaCase {
    Area area;
    const char* name;
    size_t hillLayers;
};

const AreaCase kAreas[] = {{Area::Forest, "Forest", 3}, {Area::Cave, "Cave", 3}, {Area::Ruins, "Ruins", 3},
                           {Area::Swamp, "Swamp", 3},   {Area::Factory, "Factory", 0}};

class AreaScenery : public ::testing::TestWithParam<AreaCase> {};

// Scenery shapes are fills without collisions in the three depth layers behind the play plane (the
// frame is the only metal); its pictures are plain sprites on the level's own layers, none of them
// the spikes' picture, and any colour of their own is a murky one, never as vivid as slime.
TEST_P(AreaScenery, IsNonCollidingAndNeverLooksLikeAHazard) {
    const AreaCase& c = GetParam();
    const PlistValue level = sceneryLevel(c.area);
    const std::set<std::string> frame = {"camera_box", "wall_left", "wall_right", "ceiling"};
    const std::set<int> depths = {-7000, -4000, -1500};
    size_t hills = 0, shapes = 0;
    for (const std::string& id : level.get("constructs").keys()) {
        if (frame.count(id)) continue;
        const PlistValue& r = level.get("constructs").get(id);
        EXPECT_EQ(r.get("type").stringValue(), "FILL_TAG") << id;
        EXPECT_EQ(r.get("collisions_enabled").stringValue(), "false") << id;
        EXPECT_TRUE(depths.count(std::stoi(r.get("z_order").stringValue()))) << id << " at " << r.get("z_order").stringValue();
        hills += id.rfind("hills_", 0) == 0;
        ++shapes;
    }
    EXPECT_EQ(hills, c.hillLayers);
    EXPECT_GT(shapes, 20u) << "the layers hold shapes besides the hills";

    for (const std::string& id : level.get("sprites").keys()) {
        const PlistValue& s = level.get("sprites").get(id);
        if (s.get("type").stringValue() == "COLOR_SETTINGS_TYPE") continue;
        EXPECT_EQ(s.get("type").stringValue(), "SPRITE_TAG") << id;
        EXPECT_NE(s.get("lh_sprite_name").stringValue(), "spike_strip.png") << id;
        EXPECT_TRUE(level.get("batch_nodes").find(s.get("parent_sheet").stringValue())) << id;
        if (const PlistValue* colour = s.find("color")) {
            const std::vector<double> rgba = numbers(colour->stringValue());
            ASSERT_EQ(rgba.size(), 4u) << id;
            const double chroma = std::max({rgba[0], rgba[1], rgba[2]}) - std::min({rgba[0], rgba[1], rgba[2]});
            EXPECT_LT(chroma, 0.35) << id << " is as vivid as a hazard";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Areas, AreaScenery, ::testing::ValuesIn(kAreas),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

// The levels with ghost runs (in the forest and the cave) keep the near hill line the runs are made on.
TEST(AreaSceneryGhosts, NearHillsFollowTheGhostRunsLine) {
    for (Area area : {Area::Forest, Area::Cave}) {
        SCOPED_TRACE(static_cast<int>(area));
        LevelWriter l(1, 1);
        const PlistValue level = sceneryLevel(area, &l);
        const content::SceneryLayer& near = content::kSceneryLayers[2];
        const std::vector<content::Pt> line = content::hills(-600, l.width() + 600, 40, near.base, near.amp, 1.3 + near.phaseOffset);
        const PlistValue& outline = level.get("constructs").get("hills_near").get("shapes").items().front();
        ASSERT_GE(outline.items().size(), line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            const std::vector<double> p = numbers(outline.items()[i].stringValue());
            ASSERT_EQ(p.size(), 2u);
            EXPECT_EQ(p[0], line[i].x);
            EXPECT_EQ(p[1], line[i].y) << "at x " << line[i].x;
        }
    }
}

// Each area has a sky and depth colours of its own, and its own ground tufts.
TEST(AreaLooks, DifferFromEachOther) {
    std::set<std::string> skies, layerColours, tufts;
    for (const AreaCase& c : kAreas) {
        const PlistValue level = sceneryLevel(c.area);
        const PlistValue& settings = level.get("sprites").get("color_settings").get("custom_data");
        skies.insert(settings.get("bgBottomColor").stringValue() + settings.get("bgTopColor").stringValue());
        std::string colours;
        for (const std::string& id : level.get("constructs").keys()) {
            const PlistValue& r = level.get("constructs").get(id);
            if (r.get("type").stringValue() != "FILL_TAG") continue;
            const PlistValue* custom = r.find("custom_data");
            ASSERT_TRUE(custom) << c.name << ": " << id << " has the plain depth colour";
            colours += r.get("z_order").stringValue() + ":" + custom->get("additionalSaturation").stringValue() + "/" +
                       custom->get("additionalBrightness").stringValue() + " ";
        }
        layerColours.insert(colours);
        tufts.insert(level.get("sprites").get("grass_0").get("lh_sprite_name").stringValue());
    }
    EXPECT_EQ(skies.size(), std::size(kAreas));
    EXPECT_EQ(layerColours.size(), std::size(kAreas));
    EXPECT_EQ(tufts.size(), std::size(kAreas));
}

}  // namespace
