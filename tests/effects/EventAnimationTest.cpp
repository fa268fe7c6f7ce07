// Event-started sheet animations: the level's events queue, loop, cut and hide them; the picture
// rides on the body and turns with it.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "core/EventSystem.h"
#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "effects/EventListeningAnimation.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTextureCache.h"
#include "physics/PhysicsBody.h"
#include "render/AnimatedSprite.h"
#include "support/ContentBundle.h"
#include "support/FreshGLView.h"

namespace {

constexpr float kDt = 0.85f / 60.0f;

PlistValue texts(std::initializer_list<const char*> items) {
    PlistValue a = PlistValue::array();
    for (const char* s : items) a.push(PlistValue(std::string(s)));
    return a;
}

// "idle" holds two animations (6 and 8 frames), "wave" one of 8 frames: the name it shares with an
// idle one makes a sprite of its own.
PlistValue settings() {
    PlistValue d = PlistValue::dict();
    d.set("spritesheet", PlistValue(std::string("eye_animations")));
    d.set("animationNames", texts({"eye_close_big", "eye_death", "eye_death"}));
    d.set("animationGroups", texts({"idle", "idle", "wave"}));
    d.set("anchorPoint", PlistValue(std::string("{0.5, 0.5}")));
    return d;
}

class EventAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        ZENT_SKIP_WITHOUT_CONTENT();
        view_ = testsupport::freshHeadlessView(64, 64);
        ASSERT_TRUE(view_) << "no headless GL context";
        bundle_.emplace(std::initializer_list<const char*>{"eye_animations.plist"});
        EventSystem::initializeEventSystem();
        RandomHelper::initializeLevel();
        world_ = makeRef<GameRunner>();
        body_ = PhysicsBody::newBody(INFINITY, INFINITY);
        PhysicsBody::setPosition(body_, cpv(100, 50));
        anim_ = EventListeningAnimation::initWithSettings(settings(), body_, "door", cpv(2, 3), cpv(0, 1), cpv(0, -10));
    }
    void TearDown() override {
        if (anim_ && world_) anim_->onRemoveInWorld(world_.get());
        anim_.reset();
        world_.reset();
        EventSystem::teardown();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        bundle_.reset();
    }

    void fire(const std::string& suffix, const char* group) { EventSystem::fire("door" + suffix, nullptr, group); }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            RandomHelper::step();
            anim_->tick(kDt, world_.get(), true);
        }
    }
    std::string groupOfCurrent() const {
        AnimatedSprite* a = anim_->currentAnimation();
        if (!a) return "";
        for (const auto& [group, members] : anim_->animationsByGroup())
            for (const auto& m : members)
                if (m.get() == a) return group;
        return "?";
    }
    // Ticks until the current animation changes (or none plays); the number of ticks it took.
    int tickUntilChange(int limit = 50) {
        AnimatedSprite* start = anim_->currentAnimation();
        for (int i = 1; i <= limit; ++i) {
            tick();
            if (anim_->currentAnimation() != start) return i;
        }
        return -1;
    }

    GLView* view_ = nullptr;
    std::optional<testsupport::ContentBundle> bundle_;
    RefPtr<GameRunner> world_;
    cpBody* body_ = nullptr;  // owned by the construct
    RefPtr<EventListeningAnimation> anim_;
};

TEST_F(EventAnimation, RecordMakesGroupsAndEventNames) {
    ASSERT_EQ(anim_->animationsByName().size(), 2u);
    ASSERT_EQ(anim_->animationsByGroup().at("idle").size(), 2u);
    ASSERT_EQ(anim_->animationsByGroup().at("wave").size(), 1u);
    AnimatedSprite* wave = anim_->animationsByGroup().at("wave")[0].get();
    EXPECT_EQ(wave->nFrames(), 8);
    EXPECT_FALSE(wave->isRepeating());
    EXPECT_TRUE(wave->useRealFrameRate());
    EXPECT_FLOAT_EQ(wave->scaleX(), 2);
    EXPECT_FLOAT_EQ(wave->scaleY(), 3);
    EXPECT_EQ(anim_->queueGroupInterruptingEvent(), "door_PLAY_ANIM_INTERRUPTING");
    EXPECT_EQ(anim_->playOnceAndFreezeEvent(), "door_PLAY_ANIM_ONCE_AND_FREEZE");
    // The offset is kept turned by the record's rotation.
    EXPECT_NEAR(anim_->offset().x, 10, 1e-9);
    EXPECT_NEAR(anim_->offset().y, 0, 1e-9);
    EXPECT_EQ(anim_->collisionType(), 87u);
}

TEST_F(EventAnimation, LoopingGroupPicksMembersAndOnceRequestWaitsItsTurn) {
    fire("_PLAY_ANIM", "idle");
    EXPECT_EQ(anim_->currentAnimation(), nullptr) << "requests wait for the next tick";
    tick();
    EXPECT_EQ(groupOfCurrent(), "idle");
    EXPECT_EQ(anim_->currentAnimGroup(), "idle");
    ASSERT_NE(anim_->currentAnimation()->parent(), nullptr);
    EXPECT_EQ(anim_->currentAnimation()->parent(), world_->behindZentLayer());

    // The loop goes on with random members of the group: both get their turn.
    std::set<AnimatedSprite*> seen;
    for (int i = 0; i < 30; ++i) {
        ASSERT_GT(tickUntilChange(), 0);
        ASSERT_EQ(groupOfCurrent(), "idle");
        seen.insert(anim_->currentAnimation());
    }
    EXPECT_EQ(seen.size(), 2u);

    // A once request plays after the current idle animation ends, then idle resumes.
    fire("_PLAY_ANIM_ONCE", "wave");
    EXPECT_GT(tickUntilChange(), 1) << "not cut";
    EXPECT_EQ(groupOfCurrent(), "wave");
    EXPECT_EQ(tickUntilChange(), 7) << "every frame of the wave is shown";
    EXPECT_EQ(groupOfCurrent(), "idle");
    EXPECT_EQ(anim_->currentAnimGroup(), "idle");
}

TEST_F(EventAnimation, InterruptingHidingAndIgnoredRequests) {
    fire("_PLAY_ANIM", "idle");
    tick(2);
    ASSERT_EQ(groupOfCurrent(), "idle");

    // Unknown groups and the two listened-only events change nothing.
    fire("_PLAY_ANIM", "no_such_group");
    fire("_HIDE_ANIM", "idle");
    fire("_PLAY_ANIM_ONCE_AND_FREEZE", "wave");
    EXPECT_TRUE(anim_->animationQueue().empty());

    // Interrupting: cut in the next tick, and the group loops from then on.
    fire("_PLAY_ANIM_INTERRUPTING", "wave");
    tick();
    EXPECT_EQ(groupOfCurrent(), "wave");
    EXPECT_EQ(anim_->currentAnimGroup(), "wave");

    // Two requests in one tick: the interrupting one that is second waits for the first to end.
    fire("_PLAY_ANIM_ONCE", "idle");
    fire("_PLAY_ANIM_ONCE_INTERRUPTING", "wave");
    AnimatedSprite* playing = anim_->currentAnimation();
    tick();
    EXPECT_EQ(anim_->currentAnimation(), playing) << "the first request does not cut";
    tickUntilChange();
    EXPECT_EQ(groupOfCurrent(), "idle");
    EXPECT_EQ(anim_->animationQueue().size(), 1u);
    tick();
    EXPECT_EQ(groupOfCurrent(), "wave") << "now first in the queue, it cuts the idle animation";

    // Once-and-hide ends with nothing on screen although a group looped before.
    fire("_PLAY_ANIM_ONCE_HIDE", "idle");
    tickUntilChange();
    ASSERT_EQ(groupOfCurrent(), "idle");
    EXPECT_EQ(anim_->currentAnimGroup(), "");
    AnimatedSprite* last = anim_->currentAnimation();
    tickUntilChange();
    EXPECT_EQ(anim_->currentAnimation(), nullptr);
    EXPECT_EQ(last->parent(), nullptr);
    tick(10);
    EXPECT_EQ(anim_->currentAnimation(), nullptr);
}

TEST_F(EventAnimation, FollowsAndTurnsWithTheBody) {
    fire("_PLAY_ANIM", "wave");
    tick();
    AnimatedSprite* a = anim_->currentAnimation();
    ASSERT_TRUE(a);
    // Unturned body: at the body plus the kept offset, drawn at the record's rotation (90 degrees,
    // clockwise in the framework's terms).
    EXPECT_NEAR(a->position().x, 110, 1e-6);
    EXPECT_NEAR(a->position().y, 50, 1e-6);
    EXPECT_NEAR(a->rotation(), -90, 1e-6);
    // The platform turns by 30 degrees and moves: the picture goes with it.
    PhysicsBody::setAngle(body_, M_PI / 6);
    PhysicsBody::setPosition(body_, cpv(200, 80));
    tick();
    EXPECT_NEAR(a->position().x, 200 + 10 * std::cos(M_PI / 6), 1e-6);
    EXPECT_NEAR(a->position().y, 80 + 10 * std::sin(M_PI / 6), 1e-6);
    EXPECT_NEAR(a->rotation(), -120, 1e-4);
    // Leaving the world takes the picture off the layer.
    anim_->onRemoveInWorld(world_.get());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(anim_->currentAnimation(), nullptr);
}

}  // namespace
