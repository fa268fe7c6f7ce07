// What the two brush tutorial films teach, read from the bundle: each pause's prompt asks for the
// input the game answers with the action its phase is named for, every tip and failure picture holds
// its whole text, and the second film's rope leaves the creature only after the pause that asks for
// its throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "input/ControlVisualization.h"
#include "platform/PropertyList.h"
#include "platform/Screenshot.h"
#include "tutorial/BTTiming.h"
#include "tutorial/BrushTutorial.h"
#include "tutorial/IntroOutlineLayer.h"

namespace {

const std::filesystem::path kContent = std::filesystem::path(ZENT_SOURCE_DIR) / "content";

struct PromptRecord {
    bool tap = false;
    std::string text, fail;
};

// The prompt settings of a brush tutorial level by pause group.
std::map<int, PromptRecord> promptsOf(const char* level) {
    std::map<int, PromptRecord> out;
    std::optional<PlistValue> root = Plist::readFile(kContent / level);
    const PlistValue* sprites = root ? root->find("sprites") : nullptr;
    if (!sprites) return out;
    for (const auto& [id, r] : sprites->entries()) {
        const PlistValue* type = r.find("type");
        const PlistValue* custom = r.find("custom_data");
        if (!type || type->stringValue() != "BT_WIDGET_TAG" || !custom) continue;
        auto text = [&](const char* key) {
            const PlistValue* v = custom->find(key);
            return v ? v->stringValue() : std::string();
        };
        out[std::stoi(text("pauseGroup"))] = PromptRecord{text("tapType") == "true", text("textSprite"), text("failSprite")};
    }
    return out;
}

bool generated() { return std::filesystem::exists(kContent / "brush_tutorial2.cpd"); }

// The input a film's phase names ask for: tap or hold.
const std::map<std::string, bool>& tapByAction() {
    static const std::map<std::string, bool> m = {{"JUMP", true},   {"GRAB", true},   {"RELEASE", true},
                                                  {"WALK", false},  {"BRAKE", false}, {"PULL", false}};
    return m;
}

// The table agrees with the game's own names of what a tap and a hold did (the control labels).
TEST(TutorialPrompts, ActionsAreNamedAsTheGameNamesWhatATapAndAHoldDo) {
    for (int state = 0; state <= 8; ++state) {
        for (bool tap : {true, false}) {
            const std::string action =
                tap ? ControlVisualization::tapCommandForState(state) : ControlVisualization::pressCommandForState(state);
            auto it = tapByAction().find(action);
            if (it == tapByAction().end()) continue;  // DROP: the films call it RELEASE
            EXPECT_EQ(it->second, tap) << action << " in state " << state;
        }
    }
}

TEST(TutorialPrompts, EachPauseAsksForTheInputThatDoesItsPhasesAction) {
    if (!generated()) GTEST_SKIP() << "content bundle not generated";
    for (bool first : {true, false}) {
        const char* level = first ? "brush_tutorial.cpd" : "brush_tutorial2.cpd";
        SCOPED_TRACE(level);
        const std::map<int, PromptRecord> prompts = promptsOf(level);
        const std::vector<std::string>& names = BrushTutorial::phaseNames(first);
        ASSERT_EQ(prompts.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(prompts.count(int(i))) << "pause " << i;
            ASSERT_TRUE(tapByAction().count(names[i])) << names[i];
            const PromptRecord& p = prompts.at(int(i));
            EXPECT_EQ(p.tap, tapByAction().at(names[i])) << "pause " << i << " (" << names[i] << ", " << p.text << ")";
            EXPECT_EQ(p.fail, p.tap ? "bt_fail_tap.png" : "bt_fail_hold.png") << "pause " << i;
        }
    }
}

// A text picture is clipped when its ink reaches the picture's left or right edge.
TEST(TutorialPrompts, TipAndFailurePicturesHoldTheirWholeText) {
    if (!generated()) GTEST_SKIP() << "content bundle not generated";
    std::set<std::string> files;
    for (const char* level : {"brush_tutorial.cpd", "brush_tutorial2.cpd"})
        for (const auto& [group, p] : promptsOf(level)) files.insert({p.text, p.fail});
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Screenshot::readPng(kContent / file, w, h, rgba));
        int left = w, right = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rgba[(size_t(y) * w + x) * 4 + 3] > 0) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, 0) << "no text";
        EXPECT_GE(left, 4) << "the text runs into the left edge";
        EXPECT_LE(right, w - 5) << "the text runs into the right edge";
    }
}

TEST(TutorialPrompts, TheRopeLeavesTheCreatureAfterThePauseThatAsksForItsThrow) {
    if (!generated()) GTEST_SKIP() << "content bundle not generated";
    std::ifstream in(kContent / "dbg_intro_run2.data", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::optional<std::vector<OutlineFrame>> film = IntroOutlineLayer::parseRecording(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(film) << error;
    // The pause of the second film's GRAB phase.
    const std::vector<std::string>& names = BrushTutorial::phaseNames(false);
    const int grab = int(std::find(names.begin(), names.end(), "GRAB") - names.begin());
    RefPtr<BTTiming> timing = BTTiming::initWithTipGroups({0, 1, 2, 3, 4}, nullptr, false, int(film->size()));
    const int pause = timing->pausePositions().at(size_t(grab));
    ASSERT_LT(pause + 1, int(film->size()));
    // The creature's own outlines (body and tentacles) at the pause; the rope is one more.
    const size_t own = (*film)[0].outlines.size();
    for (int f = 0; f <= pause; ++f) ASSERT_EQ((*film)[size_t(f)].outlines.size(), own) << "frame " << f;
    for (int f = pause + 1; f < int(film->size()); ++f) ASSERT_EQ((*film)[size_t(f)].outlines.size(), own + 1) << "frame " << f;
    // Thrown on the frame after the pause, it is still short: it flies out from the creature.
    auto reach = [&](int f) {
        double far = 0;
        for (cpVect p : (*film)[size_t(f)].outlines.back()) far = std::max(far, cpvdist(p, (*film)[size_t(f)].centre));
        return far;
    };
    EXPECT_LT(reach(pause + 1), reach(pause + 20) / 3);
}

}  // namespace
