// The intro's machine, its electricity and its explosion as the content tool makes them, read with
// the game's skeleton reader and posed with its animation code: each loads with its own page and
// the animation the intro plays, long enough for the span the intro shows them; the machine comes in
// from off screen, hovers over the frozen creature and is gone again before the creature moves on;
// the electricity hangs under the machine and strikes the ground where the explosion bursts, only
// then.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "BundleFixture.h"
#include "framework/skeleton/AnimationState.h"
#include "framework/skeleton/Skeleton.h"
#include "framework/skeleton/SkeletonAtlas.h"
#include "framework/skeleton/SkeletonJson.h"

using namespace bundletest;

namespace {

// The intro shows the three from 14.03 s to 33.9 s of its run; the creature is frozen until 28.63 s.
constexpr double kShown = 33.9 - 14.03, kCreatureMoves = 28.63 - 14.03;
// Their origin stands at the screen's lower left; the screen is 1024 x 768, the ground about 100 up.
constexpr double kScreenLeft = -170, kScreenRight = 1024 - 170, kScreenTop = 768;

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Rig {
    RefPtr<skel::SkeletonData> data;
    RefPtr<skel::Skeleton> skeleton;
    const skel::Animation* animation = nullptr;

    // The pose at `time`; the bone's place in skeleton space.
    std::pair<float, float> boneAt(double time, const char* bone) {
        skeleton->setToSetupPose();
        skel::applyAnimation(*animation, *skeleton, time, 1);
        skeleton->updateWorldTransform();
        const skel::Bone* b = skeleton->findBone(bone);
        return b ? std::pair<float, float>{b->worldX, b->worldY} : std::pair<float, float>{1e9f, 1e9f};
    }
    float alphaAt(double time, const char* slot) {
        skeleton->setToSetupPose();
        skel::applyAnimation(*animation, *skeleton, time, 1);
        const skel::Slot* s = skeleton->findSlot(slot);
        return s ? s->color.a : -1;
    }
};

testing::AssertionResult load(const std::string& name, const std::string& animation, Rig* rig) {
    const auto json = bundleFile(name + ".json"), atlasFile = bundleFile(name + ".atlas");
    if (!json || !atlasFile) return testing::AssertionFailure() << name << ": not in the bundle";
    std::string error;
    RefPtr<skel::Atlas> atlas = skel::Atlas::parse(readText(*atlasFile), &error);
    if (!atlas) return testing::AssertionFailure() << name << ".atlas: " << error;
    for (const auto& page : atlas->pages())
        if (!bundleFile(page.name)) return testing::AssertionFailure() << name << ": no page " << page.name;
    rig->data = skel::SkeletonJson::readSkeletonData(readText(*json), atlas.get(), 1, &error);
    if (!rig->data) return testing::AssertionFailure() << name << ".json: " << error;
    rig->animation = rig->data->findAnimation(animation);
    if (!rig->animation) return testing::AssertionFailure() << name << ": no animation " << animation;
    rig->skeleton = makeRef<skel::Skeleton>(rig->data.get());
    return testing::AssertionSuccess();
}

bool onScreen(std::pair<float, float> p) {
    return p.first > kScreenLeft && p.first < kScreenRight && p.second > 0 && p.second < kScreenTop;
}

}  // namespace

TEST(IntroMachineArt, ThreeSkeletonsOfTheirOwnWithTheIntrosAnimations) {
    struct Case {
        const char* name;
        const char* animation;
        const char* page;
    };
    for (const Case& c : {Case{"zavovidiz_robo_alkuvideo", "robolento", "zavovidiz_robo_alkuvideo.png"},
                          Case{"sahkoa_O", "animation", "sahkoa_O.png"},
                          Case{"alkuvideo_rajahdys", "rajahdys", "alkuvideo_rajahdys.png"}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(load(c.name, c.animation, &rig));
        EXPECT_EQ(rig.data->atlas ? rig.data->atlas->pages().at(0).name : std::string(), c.page);
        EXPECT_GE(rig.animation->duration, kShown - 0.01) << "it lasts while the intro shows it";
        EXPECT_EQ(rig.data->animations.size(), 1u);
    }
}

TEST(IntroMachineArt, MachineFliesInHoversOverTheCreatureFiresAndIsGoneBeforeItMovesOn) {
    Rig machine, electricity, explosion;
    ASSERT_TRUE(load("zavovidiz_robo_alkuvideo", "robolento", &machine));
    ASSERT_TRUE(load("sahkoa_O", "animation", &electricity));
    ASSERT_TRUE(load("alkuvideo_rajahdys", "rajahdys", &explosion));

    EXPECT_FALSE(onScreen(machine.boneAt(0, "hull"))) << "it comes from off screen";
    for (double t : {4.0, 6.0, 8.0}) {
        const auto hull = machine.boneAt(t, "hull");
        EXPECT_TRUE(onScreen(hull)) << t;
        EXPECT_GT(hull.second, 300) << "above the creature, " << t;
    }
    for (double t : {kCreatureMoves, kShown}) EXPECT_FALSE(onScreen(machine.boneAt(t, "hull"))) << "gone at " << t;
    // The electricity hangs from the machine wherever it flies.
    for (double t : {0.0, 3.0, 9.6, 12.0}) {
        const auto m = machine.boneAt(t, "machine"), e = electricity.boneAt(t, "machine");
        EXPECT_NEAR(m.first, e.first, 0.01) << t;
        EXPECT_NEAR(m.second, e.second, 0.01) << t;
    }

    // The bolt shows only around the strike and reaches down to where the explosion bursts, which
    // shows only after it.
    double strikeAt = -1;
    for (int i = 0; i * 0.05 < kShown; ++i)
        if (electricity.alphaAt(i * 0.05, "strike") > 0) {
            strikeAt = i * 0.05;
            break;
        }
    ASSERT_GT(strikeAt, 3.0) << "no strike, or one before the machine hovers";
    EXPECT_EQ(explosion.alphaAt(strikeAt - 0.1, "flash"), 0.0f);
    EXPECT_GT(explosion.alphaAt(strikeAt + 0.3, "flash"), 0.0f);
    EXPECT_EQ(electricity.alphaAt(strikeAt + 1.0, "strike"), 0.0f);
    EXPECT_EQ(explosion.alphaAt(strikeAt + 5.0, "flash"), 0.0f) << "over again";
    const auto blast = explosion.boneAt(strikeAt + 0.1, "blast");
    const auto top = electricity.boneAt(strikeAt + 0.1, "strike");
    const float reach = electricity.skeleton->findBone("strike")->worldScaleY() * 128;
    EXPECT_NEAR(top.first, blast.first, 20) << "straight down onto the blast";
    EXPECT_NEAR(top.second - reach, blast.second, 20);
    EXPECT_GT(blast.second, 50) << "on the ground";
    EXPECT_LT(blast.second, 150);
}
