// Quad particle systems on the headless GL context: textures from a file and from embedded
// data, buffer growth on a larger budget, and a golden picture of a few particles.
#include <cstring>

#include "GLTestSupport.h"
#include "framework/CCParticleSystemQuad.h"
#include "framework/CCTextureAtlas.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

bool isBackground(const uint8_t* p) { return p[0] == 64 && p[1] == 64 && p[2] == 64; }

int countDrawn(const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += isBackground(&px[i]) ? 0 : 1;
    return n;
}

}  // namespace

class ParticleDraw : public GLDrawTest {};

TEST_F(ParticleDraw, TexturesComeFromTheFileOrTheEmbeddedImage) {
    auto fileTex = CCParticleSystemQuad::particleWithFile(fixture("particles_fountain.plist"));
    ASSERT_TRUE(fileTex->texture());
    EXPECT_EQ(fileTex->texture()->pixelsWide(), 8);
    auto embedded = CCParticleSystemQuad::particleWithFile(fixture("particles_orbit.plist"));
    ASSERT_TRUE(embedded->texture());
    EXPECT_EQ(embedded->texture()->pixelsHigh(), 8);
    // A second system of the same file reuses the texture made from the embedded image.
    auto again = CCParticleSystemQuad::particleWithFile(fixture("particles_orbit.plist"));
    EXPECT_EQ(again->texture(), embedded->texture());
    auto tiff = CCParticleSystemQuad::particleWithFile(fixture("particles_orbit_tiff.plist"));
    ASSERT_TRUE(tiff->texture());
    EXPECT_EQ(tiff->texture()->pixelsWide(), 8);
    EXPECT_EQ(tiff->texture()->pixelsHigh(), 6);
    EXPECT_NE(tiff->texture(), embedded->texture());
    // Premultiplied texels with the normal blend: particle colours are premultiplied too.
    EXPECT_TRUE(fileTex->opacityModifyRGB());
    EXPECT_NE(fileTex->vaoName(), 0u);
    EXPECT_NE(fileTex->vertexBuffer(), 0u);
}

TEST_F(ParticleDraw, GrowingTheBudgetKeepsLiveParticlesAndRebuildsBuffers) {
    auto s = CCParticleSystemQuad::particleWithFile(fixture("particles_fountain.plist"));
    ASSERT_EQ(s->allocatedParticles(), 30u);
    ccParticleRandomSeed(11);
    for (int i = 0; i < 120; ++i) s->update(kDt);
    const unsigned live = s->particleCount();
    ASSERT_GT(live, 10u);
    std::vector<tCCParticle> before(s->particles(), s->particles() + live);

    s->setTotalParticles(300);
    EXPECT_EQ(s->allocatedParticles(), 300u);
    EXPECT_EQ(s->totalParticles(), 300u);
    ASSERT_EQ(s->particleCount(), live);
    for (unsigned i = 0; i < live; ++i) {
        const tCCParticle& p = s->particles()[i];
        EXPECT_EQ(p.pos, before[i].pos) << i;
        EXPECT_EQ(p.modeA.dir, before[i].modeA.dir) << i;
        EXPECT_EQ(p.color, before[i].color) << i;
        EXPECT_EQ(p.timeToLive, 0.0) << i;  // the reset lets them die at the next update
    }
    EXPECT_TRUE(s->isActive());
    // Indices cover the new slots; the new quads sample the whole texture.
    const GLushort* idx = s->indices() + 299 * 6;
    EXPECT_EQ(idx[0], 1196);
    EXPECT_EQ(idx[3], 1199);
    EXPECT_EQ(idx[5], 1197);
    EXPECT_EQ(s->quads()[299].tr.texCoords.u, 1.0f);
    EXPECT_EQ(s->quads()[299].bl.texCoords.v, 1.0f);

    // A faster emitter now fills more than the old room and draws it all in one call.
    s->setEmissionRate(600);
    s->setPosition(ccp(48, 10));
    for (int i = 0; i < 30; ++i) s->update(kDt);
    EXPECT_GT(s->particleCount(), 200u);
    EXPECT_EQ(s->particleIndex(), s->particleCount());
    ccResetDrawCallCount();
    s->visit();
    EXPECT_EQ(ccDrawCallCount(), 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(countDrawn(grab()), 100);

    // A smaller budget only lowers the limit.
    s->setTotalParticles(5);
    EXPECT_EQ(s->allocatedParticles(), 300u);
    for (int i = 0; i < 10; ++i) s->update(kDt);
    EXPECT_LE(s->particleCount(), 5u);
}

TEST_F(ParticleDraw, AFewParticles) {
    auto root = CCNode::node();
    auto fountain = CCParticleSystemQuad::particleWithFile(fixture("particles_fountain.plist"));
    fountain->setPosition(ccp(30, 8));
    auto orbit = CCParticleSystemQuad::particleWithFile(fixture("particles_orbit.plist"));
    orbit->setPosition(ccp(72, 36));
    orbit->setBlendAdditive(true);
    root->addChild(fountain);
    root->addChild(orbit, 1);
    ccParticleRandomSeed(2024);
    for (int i = 0; i < 75; ++i) {
        fountain->update(kDt);
        orbit->update(kDt);
    }
    ASSERT_GT(fountain->particleCount(), 5u);
    ASSERT_GT(orbit->particleCount(), 5u);
    ccResetDrawCallCount();
    root->visit();
    EXPECT_EQ(ccDrawCallCount(), 2u);
    auto px = grab();
    EXPECT_GT(countDrawn(px), 200);
    expectGolden("particles_few", px);
}

TEST_F(ParticleDraw, EmptySystemsDrawNothing) {
    auto missing = CCParticleSystemQuad::particleWithFile(fixture("no_such_particles.plist"));
    ASSERT_TRUE(missing);
    missing->update(kDt);
    ccResetDrawCallCount();
    missing->visit();
    EXPECT_EQ(ccDrawCallCount(), 0u);
    // Growing an empty system later makes a working one.
    missing->setTotalParticles(4);
    EXPECT_EQ(missing->allocatedParticles(), 4u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(countDrawn(grab()), 0);
}
