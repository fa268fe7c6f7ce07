// Metal areas and chains with several surface outlines, as the loader gives them: from the record
// one by one (a chain draws its outlines after each) and later by the shape names an outline lists.
// Every outline is searched, not only those the construct had when it first ordered its outlines.
#include <gtest/gtest.h>

#include <string>

#include "level/LoaderTestSupport.h"
#include "level/SurfaceOutline.h"
#include "physics/Chain2.h"
#include "physics/MetalArea.h"

namespace {

using namespace fixture;

// A box outline 40 wide and 10 high whose lower left corner is (x, y), clockwise, listing the shapes.
std::string outline(const std::string& id, double x, double y, const std::string& shapes) {
    auto p = [](double a, double b) { return "<string>{" + std::to_string(a) + ", " + std::to_string(b) + "}</string>"; };
    return "<key>" + id + "</key><dict>" + texts({{"id", id}}) + "<key>shapes</key><array><string>" + shapes +
           "</string></array><key>edgeType</key><string>METAL_AREA_TAG</string><key>edges</key><array>" + p(x, y + 10) +
           p(x + 40, y + 10) + p(x + 40, y) + p(x, y) + "</array></dict>";
}

std::string outlineIds(std::initializer_list<const char*> ids) {
    std::string s = "<key>surface_outline_ids</key><array>";
    for (const char* id : ids) s += std::string("<string>") + id + "</string>";
    return s + "</array>";
}

// A chain along y from x 0 to 100, its box 10 high.
std::string chain(const std::string& id, double y, const std::string& extra) {
    const std::string pos = "{0, " + std::to_string(y) + "}";
    return record(id, "CHAIN_TAG", pos, box(50, y, 100, 10) + extra,
                  texts({{"chain_speed", "50"}, {"chain_link_length", "10"}}) + "<key>chain_path</key><array><dict>" +
                      texts({{"type", "straight_part"}, {"start_pos", pos}, {"end_pos", "{100, " + std::to_string(y) + "}"}}) +
                      "</dict></array>");
}

TEST_F(LoaderTest, EveryOutlineOfAMetalAreaOrChainIsSearched) {
    const std::string outlines = "<key>surface_outlines</key><dict>" + outline("a1", 0, -5, "belt") + outline("a2", 60, -5, "belt") +
                                 outline("b1", 0, 95, "belt2") + outline("b2", 60, 95, "belt2") +
                                 outline("m1", 0, 195, "m") + outline("m2", 60, 195, "m") + "</dict>";
    const std::string chains = "<key>chains</key><dict>" + chain("belt", 0, outlineIds({"a1", "a2"})) +
                               chain("belt2", 100, outlineIds({"b1"})) + "</dict>";
    // "holder" gives b2 a home; b2 names the chain belt2, which gets it too. The holder lies over the
    // chain, so that b2's edges are where the chain is.
    loadFixture(level(record("holder", "METAL_AREA_TAG", "{0, 100}", box(80, 100, 40, 10) + outlineIds({"b2"})) +
                          record("m", "METAL_AREA_TAG", "{0, 200}", box(50, 200, 100, 10) + outlineIds({"m1", "m2"})),
                      "", chains + outlines));
    struct Case {
        const char* area;
        double y;  // the top of its outlines
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"belt", 5, "a1", "a2"},
        {"belt2", 105, "b1", "b2"},
        {"m", 205, "m1", "m2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        auto* area = dynamic_cast<MetalArea*>(named(c.area));
        ASSERT_NE(area, nullptr);
        for (auto [x, id] : {std::pair{20.0, c.first}, std::pair{80.0, c.second}}) {
            const cpVect above = cpv(x, c.y + 2);
            Edge* edge = area->findEdgesWithCircleAt(above, 4);
            ASSERT_NE(edge, nullptr) << id;
            EXPECT_EQ(edge->surfaceOutline()->ID(), id);
            EXPECT_EQ(area->findEdgesWithCircleAt2(above, 4).size(), 1u) << id;
        }
        // Both outlines, in the order of their IDs.
        ASSERT_EQ(area->sortedOutlines().size(), 2u);
        EXPECT_EQ(area->sortedOutlines()[0]->ID(), c.first);
        EXPECT_EQ(area->sortedOutlines()[1]->ID(), c.second);
    }
}

}  // namespace
