// Water and wind: the water surface and its buoyancy, the two controllers' forces, what entering
// water does to each kind of part (damage, slowing, splash), bodies that fall into water and cross
// wind in a small world, and parts that leave overlapping areas in any order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/EventSystem.h"
#include "effects/BetterParticleSystem.h"
#include "framework/CCNode.h"
#include "physics/AreaTestSupport.h"
#include "physics/ChipmunkHelper.h"
#include "physics/MetalArea.h"
#include "physics/WaterArea.h"
#include "physics/WindArea.h"
#include "platform/Files.h"

namespace {

using namespace areatest;

// An area of the given class over the box, with the box as its surface outline.
template <class Area>
RefPtr<Area> areaOver(cpVect lowerLeft, cpVect upperRight) {
    cpBody* body = bodyAt(cpvzero, 0);
    auto a = makeRef<Area>(body, std::vector<cpShape*>{boxShape(body, lowerLeft, upperRight)});
    addOutline(a.get(), "outline",
               {lowerLeft, cpv(lowerLeft.x, upperRight.y), upperRight, cpv(upperRight.x, lowerLeft.y)}, 67);
    return a;
}

RefPtr<WaterArea> waterWithOutlines(const std::vector<std::pair<std::string, std::vector<cpVect>>>& outlines) {
    cpBody* body = bodyAt(cpvzero, 0);
    auto water = makeRef<WaterArea>(body, std::vector<cpShape*>{});
    for (auto& [name, points] : outlines) addOutline(water.get(), name, points, 67);
    water->computeSurface();
    return water;
}

void expectVect(cpVect got, cpVect want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

TEST(WaterSurface, IsTheLineThroughTheTwoHighestPoints) {
    struct Case {
        std::vector<std::pair<std::string, std::vector<cpVect>>> outlines;
        cpVect start, end;
    };
    const Case cases[] = {
        // A box: the top corners, left to right.
        {{{"o", {cpv(0, 0), cpv(0, 50), cpv(100, 50), cpv(100, 0)}}}, cpv(0, 50), cpv(100, 50)},
        // Three points at the top: the first two seen stay.
        {{{"o", {cpv(0, 0), cpv(0, 50), cpv(50, 50), cpv(100, 50), cpv(100, 0)}}}, cpv(0, 50), cpv(50, 50)},
        // A slanted top, highest point on the right.
        {{{"o", {cpv(0, 0), cpv(0, 40), cpv(100, 60), cpv(100, 0)}}}, cpv(0, 40), cpv(100, 60)},
        // Both highest points at one x: the second highest starts the line.
        {{{"o", {cpv(0, 0), cpv(10, 40), cpv(10, 60), cpv(30, 0)}}}, cpv(10, 40), cpv(10, 60)},
        // Over two outlines, visited in ID order whatever order they were added in.
        {{{"b", {cpv(0, 0), cpv(0, 30), cpv(40, 30)}}, {"a", {cpv(60, 0), cpv(60, 30), cpv(90, 30)}}},
         cpv(60, 30), cpv(90, 30)},
        {{{"a", {cpv(60, 0), cpv(60, 30), cpv(90, 30)}}, {"b", {cpv(0, 0), cpv(0, 30), cpv(40, 30)}}},
         cpv(60, 30), cpv(90, 30)},
        // No outline.
        {{}, cpv(0, 0), cpv(0, 0)},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        auto water = waterWithOutlines(c.outlines);
        expectVect(water->surfaceStart(), c.start);
        expectVect(water->surfaceEnd(), c.end);
        const double len = cpvlength(water->surfaceNormal());
        EXPECT_TRUE(std::isfinite(len));
        if (cpvdist(c.start, c.end) > 0) {
            EXPECT_NEAR(len, 1, 1e-12);
            // Points out of the water, or to the left of an upright surface.
            EXPECT_NEAR(cpvdot(water->surfaceNormal(), cpvsub(c.end, c.start)), 0, 1e-9);
        }
    }
}

TEST(WaterSurface, DepthAndBuoyancyFollowTheImmersion) {
    auto water = waterWithOutlines({{"o", {cpv(0, 0), cpv(0, 50), cpv(100, 50), cpv(100, 0)}}});
    EXPECT_FLOAT_EQ(water->depthAt(cpv(30, 20)), 30);
    EXPECT_FLOAT_EQ(water->depthAt(cpv(30, 60)), -10);
    // r = 4: a cube of side 8; full immersion gives 4 x 512.
    struct Row {
        float depth, buoyancy;
    };
    for (const Row& r : {Row{-10, 0}, Row{-4.5f, 0}, Row{-4, 0}, Row{0, 1024}, Row{2, 1536}, Row{4, 2048}, Row{50, 2048}}) {
        const cpVect b = water->buoyanceAt(cpv(30, 50 - r.depth), 4);
        EXPECT_EQ(b.x, 0);
        EXPECT_FLOAT_EQ(static_cast<float>(b.y), r.buoyancy) << "depth " << r.depth;
    }
    EXPECT_FLOAT_EQ(static_cast<float>(WaterArea::buoyanceAtFullImmersion(cpv(0, 1000), 4).y), 2048);
}

TEST(GravityControllers, WaterAndWindForces) {
    auto water = waterWithOutlines({{"o", {cpv(0, 0), cpv(0, 50), cpv(100, 50), cpv(100, 0)}}});
    auto part = makeRef<Part>(810, cpv(30, 50), 5, 2, 4);
    cpBody* body = part->body();

    // At the surface: half immersed, and the velocity keeps 35 %.
    cpBodySetVelocity(body, cpv(10, -20));
    WaterGravityController::waterGravityWithParent(water.get(), 4)->applyForces(body);
    expectVect(cpBodyGetForce(body), cpv(0, 1024 - 600));
    expectVect(cpBodyGetVelocity(body), cpv(3.5, -7), 1e-6);
    // Without water: full immersion.
    cpBodySetForce(body, cpvzero);
    WaterArea::waterGravityForShapeRadius(4)->applyForces(body);
    expectVect(cpBodyGetForce(body), cpv(0, 2048 - 600));

    // Wind (1, 0) on a part of mass 2 and size 4: 2 x 4 x 60 sideways.
    auto wind = areaOver<WindArea>(cpv(0, 0), cpv(10, 10));
    wind->setWindDir(cpv(1, 0));
    expectVect(wind->calcCurrentWind(), cpv(60, 0));
    cpBodySetForce(body, cpvzero);
    cpBodySetVelocity(body, cpv(10, -20));
    WindGravityController::gravityControllerWithParent(wind.get(), -1)->applyForces(body);
    expectVect(cpBodyGetForce(body), cpv(480, -600));
    expectVect(cpBodyGetVelocity(body), cpv(10, -20));
    WindGravityController::gravityControllerWithParent(wind.get(), 0.5f)->applyForces(body);
    expectVect(cpBodyGetVelocity(body), cpv(5, -10));
    // The push turns with the area's body.
    cpBodySetAngle(wind->body(), M_PI / 2);
    expectVect(wind->calcCurrentWind(), cpv(0, 60), 1e-9);
    // The area's own controller damps by 1.
    EXPECT_EQ(wind->gravityController(), wind->windGravityController());
    EXPECT_EQ(wind->windGravityController()->damping(), 1.0f);
}

TEST(WindArea, APathWithoutLengthBlowsNoWind) {
    expectVect(WindArea::windDirectionFrom(cpv(0, 0), cpv(30, 40)), cpv(0.6, 0.8));
    expectVect(WindArea::windDirectionFrom(cpv(5, 5), cpv(5, 5)), cpvzero);
    auto wind = areaOver<WindArea>(cpv(0, 0), cpv(10, 10));
    wind->setWindDir(WindArea::windDirectionFrom(cpv(5, 5), cpv(5, 5)));
    auto part = makeRef<Part>(810, cpv(5, 5), 5, 1, 4);
    WindGravityController::gravityControllerWithParent(wind.get(), -1)->applyForces(part->body());
    expectVect(cpBodyGetForce(part->body()), cpv(0, -300));
    wind->setWindDir(cpv(NAN, 1));
    expectVect(wind->calcCurrentWind(), cpvzero);
}

// A world with a water pool (surface at y 0) and a bundle folder with the splash particle files.
class AreaWorldTest : public testsupport::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        layer = makeRef<CCNode>();
        world->setBeforeZentLayer(layer.get());
        previousBundle_ = Files::bundleDir();
        bundle_ = std::filesystem::temp_directory_path() / ("zent-area-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(bundle_);
        for (const char* name : {"water_splash.plist", "water_splash2.plist"}) {
            std::ofstream f(bundle_ / name);
            f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>maxParticles</key><integer>20</integer><key>particleLifespan</key><real>2</real>"
                 "<key>speed</key><real>100</real><key>speedVariance</key><real>10</real></dict></plist>\n";
        }
        Files::setBundleDir(bundle_);
    }
    void TearDown() override {
        Files::setBundleDir(previousBundle_);
        std::filesystem::remove_all(bundle_);
        WorldFixture::TearDown();
    }
    std::vector<BetterParticleSystem*> splashes() {
        std::vector<BetterParticleSystem*> out;
        for (auto& child : layer->children())
            if (auto* p = dynamic_cast<BetterParticleSystem*>(child.get())) out.push_back(p);
        return out;
    }
    void spawn(std::initializer_list<PhysConstruct*> constructs) {
        for (PhysConstruct* c : constructs) world->spawnPhysConstruct(c);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world->tick(kDt, false);
    }

    RefPtr<CCNode> layer;

private:
    std::filesystem::path bundle_, previousBundle_;
};

TEST_F(AreaWorldTest, EnteringWaterHurtsSlowsAndSplashesByKindOfPart) {
    struct Case {
        uint64_t type;
        bool metal;
        bool damage;      // 100, death cause 4
        bool controller;  // a water controller, velocity halved
        int splashes;
    };
    const Case cases[] = {
        {703, false, true, true, 2}, {811, false, true, true, 2}, {813, false, true, true, 2},
        {810, false, false, true, 2}, {812, false, false, true, 2}, {800, false, false, false, 2},
        {703, true, false, false, 0}, {810, true, false, false, 0},
    };
    auto water = areaOver<WaterArea>(cpv(-100, -100), cpv(100, 0));
    auto metal = makeRef<MetalArea>(bodyAt(cpv(300, 0), 0), std::vector<cpShape*>{}, nullptr);
    metal->addShape(PhysicsShape::newCircle(metal->body(), 10, cpvzero));
    cpShapeSetCollisionType(metal->shapes()[0], 25);
    spawn({water.get(), metal.get()});
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        layer->removeAllChildrenWithCleanup();
        RefPtr<PhysConstructBase> owner;
        RagdollActor* actor;
        std::vector<Hurt>* hurts;
        cpShape* shape;
        if (c.type == 703) {
            auto z = makeRef<TestZent>(cpv(0, 5), 2);
            owner = z, actor = z.get(), hurts = &z->hurts, shape = z->shape();
        } else {
            auto p = makeRef<Part>(c.type, cpv(0, 5), 5, 2, 4);
            owner = p, actor = p.get(), hurts = &p->hurts, shape = p->shape();
        }
        GravityController* before = actor->gravityController();
        cpBodySetVelocity(cpShapeGetBody(shape), cpv(0, -200));
        const cpVect at = c.metal ? cpv(300, 0) : cpv(0, 0);
        EXPECT_FALSE(water->handleCollisionWith(shape, water->shapes()[0], at, cpv(0, 1), 1));
        if (c.damage) {
            ASSERT_EQ(hurts->size(), 1u);
            EXPECT_EQ((*hurts)[0].what, "damage");
            EXPECT_EQ((*hurts)[0].amount, 100);
            EXPECT_EQ((*hurts)[0].cause, 4);
        } else {
            EXPECT_TRUE(hurts->empty());
        }
        auto* wc = dynamic_cast<WaterGravityController*>(actor->gravityController());
        EXPECT_EQ(wc != nullptr, c.controller);
        if (wc) {
            EXPECT_EQ(wc->parent(), water.get());
            EXPECT_EQ(wc->collidedShapeRadius(), actor->approximateCubeRadius());
        }
        EXPECT_EQ(cpBodyGetVelocity(cpShapeGetBody(shape)).y, c.controller ? -100 : -200);
        // Momentum 2 x 100 (or 2 x 200): full particle speed.
        auto s = splashes();
        ASSERT_EQ(static_cast<int>(s.size()), c.splashes);
        if (c.splashes) {
            EXPECT_EQ(s[0]->bufferedFile(), "water_splash.plist");
            EXPECT_EQ(s[1]->bufferedFile(), "water_splash2.plist");
            EXPECT_FLOAT_EQ(s[1]->angle(), 90);  // straight down
            for (auto* p : s) {
                EXPECT_FLOAT_EQ(p->speed(), 100 * (c.controller ? 200.0f / 300 : 1.0f));
                EXPECT_EQ(p->stencilMode(), 2);
                EXPECT_EQ(p->sourcePosition().x, 0);
                EXPECT_TRUE(p->isAutoRemoveOnFinish());
            }
        }
        // Leaving gives the controller back.
        water->handleCollisionEndWith(shape);
        EXPECT_EQ(actor->gravityController(), before);
    }
}

TEST_F(AreaWorldTest, SplashesScaleWithTheMomentum) {
    auto water = areaOver<WaterArea>(cpv(-100, -100), cpv(100, 0));
    struct Row {
        cpVect momentum;
        int systems;
        float speed;
    };
    for (const Row& r : {Row{cpv(0, -100), 0, 0}, Row{cpv(60, -80), 0, 0}, Row{cpv(0, -150), 2, 50},
                         Row{cpv(0, -300), 2, 100}, Row{cpv(0, -3000), 2, 100}, Row{cpv(NAN, 0), 0, 0}}) {
        layer->removeAllChildrenWithCleanup();
        water->splashAt(cpv(1, 2), r.momentum);
        auto s = splashes();
        ASSERT_EQ(static_cast<int>(s.size()), r.systems);
        for (auto* p : s) {
            EXPECT_FLOAT_EQ(p->speed(), r.speed);
            EXPECT_FLOAT_EQ(p->speedVar(), r.speed / 10);
            EXPECT_FLOAT_EQ(p->emissionRate(), 10 * r.speed / 100);
        }
    }
    // A splash thrown sideways turns the second system by 0.6 of the momentum's angle from straight down.
    layer->removeAllChildrenWithCleanup();
    water->splashAt(cpv(0, 0), cpv(300, -300));
    const float a = ChipmunkHelper::angleFrom(cpv(0, 1), cpv(-300, 300));
    EXPECT_FLOAT_EQ(splashes()[1]->angle(), a * -0.6f * 180.0f / static_cast<float>(M_PI) + 90.0f);
    EXPECT_NEAR(splashes()[1]->angle(), 90 - 0.6 * 45, 1e-3);
}

TEST_F(AreaWorldTest, ABodyFallingIntoWaterSplashesSlowsAndFloats) {
    auto water = areaOver<WaterArea>(cpv(-200, -200), cpv(200, 0));
    auto part = makeRef<Part>(810, cpv(0, 60), 5, 2, 4);
    spawn({water.get(), part.get()});
    RefPtr<GravityController> original = part->gravityController();
    cpVect vBefore = cpvzero;
    int enteredAt = -1;
    for (int i = 0; i < 600 && enteredAt < 0; ++i) {
        vBefore = cpBodyGetVelocity(part->body());
        world->tick(kDt, false);
        if (dynamic_cast<WaterGravityController*>(part->gravityController())) enteredAt = i;
    }
    ASSERT_GE(enteredAt, 0);
    EXPECT_EQ(splashes().size(), 2u);
    // Halved on entry (then damped by the water's own controller in the same tick).
    EXPECT_LT(std::fabs(cpBodyGetVelocity(part->body()).y), std::fabs(vBefore.y) * 0.5 + 1e-9);
    ticks(600);
    // Floats where buoyancy meets gravity: 4 x 8 x 8 x h = 300 x 2, h = depth + 4.
    EXPECT_NEAR(cpBodyGetPosition(part->body()).y, 4 - 600.0 / 256, 0.05);
    EXPECT_NEAR(cpBodyGetVelocity(part->body()).y, 0, 0.05);
    // The water goes; the part has its own controller back.
    water->setState(2);
    ticks(2);
    EXPECT_EQ(part->gravityController(), original.get());
}

TEST_F(AreaWorldTest, ABodyCrossingWindIsPushedAlongItAndLetGo) {
    // A wind column blowing to the right across the fall line between y -50 and 50.
    auto wind = areaOver<WindArea>(cpv(-40, -50), cpv(40, 50));
    wind->setWindDir(cpv(1, 0));
    auto part = makeRef<Part>(811, cpv(0, 100), 5, 1, 4);
    auto still = makeRef<Part>(811, cpv(-300, 100), 5, 1, 4);
    spawn({wind.get(), part.get(), still.get()});
    RefPtr<GravityController> original = part->gravityController();
    bool wasInside = false;
    for (int i = 0; i < 300; ++i) {
        world->tick(kDt, false);
        wasInside = wasInside || dynamic_cast<WindGravityController*>(part->gravityController());
    }
    EXPECT_TRUE(wasInside);
    EXPECT_GT(cpBodyGetPosition(part->body()).x, 20);
    EXPECT_EQ(cpBodyGetPosition(still->body()).x, -300);
    EXPECT_EQ(part->gravityController(), original.get());
}

// Something that swaps its own controller in on top, and restores the previous one when it ends
// (as slime does).
class OnTop : public DefaultGracvityController {};

TEST_F(AreaWorldTest, OverlappingWaterAndWindLeftInAnyOrder) {
    auto water = areaOver<WaterArea>(cpv(-100, -100), cpv(100, 0));
    auto wind = areaOver<WindArea>(cpv(-100, -100), cpv(100, 100));
    wind->setWindDir(cpv(1, 0));
    // Steps: W/w enter water/wind, X/x leave water/wind, S/s slime starts/ends (restoring the previous
    // controller). After each step, the
    // controller that must be current: 0 original, W water, w wind, S slime.
    struct Sequence {
        const char* steps;
        const char* expect;
    };
    const Sequence sequences[] = {
        {"WwXx", "Www0"},     {"WwxX", "WwW0"},     {"wWxX", "wWW0"},   {"wWXx", "wWw0"},
        {"WwSXxs", "WwSSS0"}, {"wSWXsx", "wSWSw0"}, {"WSXs", "WSS0"},   {"WwXXxx", "Wwww00"},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.steps);
        auto part = makeRef<Part>(810, cpv(0, 0), 5, 1, 4);
        RefPtr<GravityController> original = part->gravityController();
        RefPtr<GravityController> slime = makeRef<OnTop>();
        const std::string expect = seq.expect;
        for (size_t i = 0; seq.steps[i]; ++i) {
            switch (seq.steps[i]) {
                case 'W': water->handleCollisionWith(part->shape(), cpvzero, cpv(0, 1), 1); break;
                case 'w': wind->handleCollisionWith(part->shape(), cpvzero, cpv(0, 1), 1); break;
                case 'X': water->handleCollisionEndWith(part->shape()); break;
                case 'x': wind->handleCollisionEndWith(part->shape()); break;
                case 'S': part->setGravityController(slime.get()); break;
                case 's': part->setGravityController(part->previousGravityController()); break;
            }
            GravityController* g = part->gravityController();
            ASSERT_NE(g, nullptr) << "after step " << i;
            switch (expect[i]) {
                case '0': EXPECT_EQ(g, original.get()) << "after step " << i; break;
                case 'W': EXPECT_NE(dynamic_cast<WaterGravityController*>(g), nullptr) << "after step " << i; break;
                case 'w': EXPECT_NE(dynamic_cast<WindGravityController*>(g), nullptr) << "after step " << i; break;
                case 'S': EXPECT_EQ(g, slime.get()) << "after step " << i; break;
            }
        }
    }
}

TEST_F(AreaWorldTest, WindEnteredInWaterKeepsTheWatersDamping) {
    auto water = areaOver<WaterArea>(cpv(-100, -100), cpv(100, 0));
    auto wind = areaOver<WindArea>(cpv(-100, -100), cpv(100, 100));
    auto part = makeRef<Part>(810, cpv(0, 0), 5, 1, 4);
    wind->handleCollisionWith(part->shape(), cpvzero, cpv(0, 1), 1);
    EXPECT_EQ(part->gravityController()->damping(), -1);
    wind->handleCollisionEndWith(part->shape());
    water->handleCollisionWith(part->shape(), cpvzero, cpv(0, 1), 1);
    wind->handleCollisionWith(part->shape(), cpvzero, cpv(0, 1), 1);
    EXPECT_EQ(part->gravityController()->damping(), 0);
}

}  // namespace

namespace {

// FNV-1a over the bits of the bodies' positions, angles and velocities.
uint64_t hashBodies(const std::vector<cpBody*>& bodies) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](double d) {
        unsigned char bytes[sizeof d];
        std::memcpy(bytes, &d, sizeof d);
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    };
    for (cpBody* b : bodies) {
        add(cpBodyGetPosition(b).x), add(cpBodyGetPosition(b).y), add(cpBodyGetAngle(b));
        add(cpBodyGetVelocity(b).x), add(cpBodyGetVelocity(b).y), add(cpBodyGetAngularVelocity(b));
    }
    return h;
}

// A pool under a turned wind column, and parts that fall through the wind into the water.
uint64_t runPoolScene() {
    EventSystem::initializeEventSystem();
    uint64_t hash = 0;
    {
        auto world = makeRef<GameRunner>();
        auto water = areaOver<WaterArea>(cpv(-150, -200), cpv(150, 0));
        auto wind = areaOver<WindArea>(cpv(-60, 0), cpv(60, 200));
        wind->setWindDir(WindArea::windDirectionFrom(cpv(0, 0), cpv(3, 1)));
        cpBodySetAngle(wind->body(), 0.3);
        world->spawnPhysConstruct(water.get());
        world->spawnPhysConstruct(wind.get());
        std::vector<RefPtr<Part>> parts;
        const uint64_t types[] = {810, 811, 812, 813};
        for (int i = 0; i < 12; ++i) {
            parts.push_back(makeRef<Part>(types[i % 4], cpv(-100 + 18 * i, 150 + 11 * (i % 3)), 4, 1 + i % 3, 3 + i % 2));
            world->spawnPhysConstruct(parts.back().get());
        }
        std::vector<cpBody*> bodies;
        for (auto& p : parts) bodies.push_back(p->body());
        for (int i = 0; i < 400; ++i) world->tick(kDt, false);
        hash = hashBodies(bodies);
    }
    EventSystem::teardown();
    return hash;
}

TEST(AreaScenario, APoolUnderWindRepeatsBitForBit) {
    const uint64_t first = runPoolScene();
    EXPECT_EQ(runPoolScene(), first);
}

}  // namespace
