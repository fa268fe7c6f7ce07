// The frame of a generated level (walls and ceiling) and its surface outline: joined with the still
// ground that meets both walls into the outline of the room, or, without such a ground, an outline
// of its own round walls and ceiling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelWriter.h"
#include "platform/PropertyList.h"

namespace {

using content::LevelWriter;
using content::Poly;

std::vector<std::string> texts(const PlistValue& array) {
    std::vector<std::string> out;
    for (const PlistValue& v : array.items()) out.push_back(v.stringValue());
    return out;
}

PlistValue levelOf(const LevelWriter& l) {
    std::optional<PlistValue> root = Plist::parse(l.text());
    EXPECT_TRUE(root);
    return root ? *root : PlistValue::dict();
}

TEST(LevelWriterFrame, AGroundMeetingBothWallsSharesTheOutlineOfTheRoom) {
    LevelWriter l(1000, 800);
    l.frame();
    // A plain with a pit, from the left wall's face (x 60) to the right one's (x 940).
    l.metal("ground", {{60, 100}, {400, 100}, {400, 40}, {500, 40}, {500, 100}, {940, 100}, {940, 0}, {60, 0}});
    const PlistValue level = levelOf(l);
    const PlistValue& outline = level.get("surface_outlines").get("ground_outline");
    // Along the ground's top, up the right wall, along the ceiling, down the left wall: the hidden
    // sides and bottom of the ground are left out.
    EXPECT_EQ(texts(outline.get("edges")),
              (std::vector<std::string>{"{60, 100}", "{400, 100}", "{400, 40}", "{500, 40}", "{500, 100}", "{940, 100}",
                                        "{940, 740}", "{60, 740}"}));
    EXPECT_EQ(texts(outline.get("shapes")), (std::vector<std::string>{"ground", "wall_left", "wall_right", "ceiling"}));
    EXPECT_EQ(level.get("surface_outlines").size(), 1u);
    for (const char* id : {"wall_left", "wall_right", "ceiling"}) {
        const PlistValue& c = level.get("constructs").get(id);
        EXPECT_EQ(c.get("type").stringValue(), "METAL_AREA_TAG") << id;
        EXPECT_FALSE(c.contains("surface_outline_ids")) << id << " names an outline of its own";
    }
}

TEST(LevelWriterFrame, WithoutSuchAGroundWallsAndCeilingShareAnOutlineOfTheirOwn) {
    struct Case {
        const char* what;
        Poly ground;
        bool moving;
    };
    const Case cases[] = {
        {"no ground", {}, false},
        {"a ground short of the right wall", {{60, 100}, {700, 100}, {700, 0}, {60, 0}}, false},
        {"a ground whose side shows in the room", {{60, 100}, {940, 100}, {940, 60}, {800, 60}, {800, 0}, {60, 0}}, false},
        {"a moving ground", {{60, 100}, {940, 100}, {940, 0}, {60, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelWriter l(1000, 800);
        l.frame();
        if (!c.ground.empty()) {
            PlistValue custom;
            if (c.moving) custom.set("speed", "90");
            l.metal("ground", c.ground, custom);
        }
        const PlistValue level = levelOf(l);
        const PlistValue& outlines = level.get("surface_outlines");
        ASSERT_TRUE(outlines.contains("frame_outline"));
        EXPECT_EQ(texts(outlines.get("frame_outline").get("edges")),
                  (std::vector<std::string>{"{0, 0}", "{0, 800}", "{1000, 800}", "{1000, 0}", "{940, 0}", "{940, 740}",
                                            "{60, 740}", "{60, 0}"}));
        EXPECT_EQ(texts(outlines.get("frame_outline").get("shapes")),
                  (std::vector<std::string>{"wall_left", "ceiling", "wall_right"}));
        EXPECT_EQ(texts(level.get("constructs").get("wall_left").get("surface_outline_ids")),
                  (std::vector<std::string>{"frame_outline"}));
        if (!c.ground.empty()) {
            EXPECT_EQ(outlines.get("ground_outline").get("edges").size(), c.ground.size()) << "the ground keeps its outline";
        }
    }
}

}  // namespace
