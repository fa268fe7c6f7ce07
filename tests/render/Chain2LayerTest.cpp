// The chain renderer: links drawn from buffer objects with their pictures, tinted or with the
// screen-space gradient, hidden chains, the layers' names, and chains longer than 16-bit indices
// address drawn whole in several calls.
#include <gtest/gtest.h>

#include <cfloat>

#include "core/GameRunner.h"
#include "core/RandomHelper.h"
#include "framework/CCSpriteFrame.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "physics/Chain2.h"
#include "physics/PhysicsBody.h"
#include "render/Chain2Layer.h"
#include "render/CustomShaders.h"
#include "RenderTestSupport.h"

using namespace rendertest;

namespace {

constexpr float kDt = 0.85f / 60.0f;

// An 8 x 4 link picture: a red left half and a white right half, with a transparent bottom row, on a
// 16 x 8 sheet beside a blue second picture.
RefPtr<CCTexture2D> linkSheet() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x >= 8)
                px.insert(px.end(), {0, 0, 255, 255});
            else if (y == 3 || y >= 4)
                px.insert(px.end(), {0, 0, 0, 0});
            else if (x < 4)
                px.insert(px.end(), {255, 0, 0, 255});
            else
                px.insert(px.end(), {255, 255, 255, 255});
        }
    auto t = makeRef<CCTexture2D>();
    EXPECT_TRUE(t->initWithData(px.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 8, CCSize(16, 8)));
    t->setAliasTexParameters();
    return t;
}

class Chain2LayerTest : public GLRenderTest {
protected:
    void SetUp() override {
        GLRenderTest::SetUp();
        CustomShaders::loadCustomShaders();
        sheet_ = linkSheet();
        auto* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(sheet_.get(), CCRect(0, 0, 8, 4)).get(), "chains_link.png");
        cache->addSpriteFrame(CCSpriteFrame::frameWithTexture(sheet_.get(), CCRect(8, 0, 8, 4)).get(),
                              "uusilinkki_01.png");
        RandomHelper::resetUnsafe();
        Chain2Layer::initializeLevel();
    }
    void TearDown() override {
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        GLRenderTest::TearDown();
    }

    // A ring round two gears inside the window: a run along y = 20 to the right, half a turn round
    // (70, 32), a run back along y = 44, half a turn round (20, 32).
    static RefPtr<Chain2> ring(int32_t worldZ, float speed = 0) {
        auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, speed, 9.0f,
                                     9.0f, worldZ, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
        chain->addStraightPart(cpv(20, 20), cpv(70, 20));
        chain->addCurvePartAround(cpv(70, 32), -1.5707963f, 1.5707963f, false, true, 12, "", "", 8);
        chain->addStraightPart(cpv(70, 44), cpv(20, 44));
        chain->addCurvePartAround(cpv(20, 32), 1.5707963f, -1.5707963f, false, true, 12, "", "", 8);
        chain->closeChain();
        chain->setChainMaxSpeed(600);
        return chain;
    }

    std::vector<uint8_t> drawn(Chain2Layer* layer) {
        resetState();
        layer->draw();
        return flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight);
    }

    RefPtr<CCTexture2D> sheet_;
};

TEST_F(Chain2LayerTest, LinksAreDrawnWithTheirPicturesAndTint) {
    auto chain = ring(0, 100);
    chain->setColor(ccColor4F{0.5f, 1, 1, 1});
    chain->tick(kDt, nullptr, true);
    Chain2Layer* layer = chain->renderer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name(), "Chain2Layer_0");
    EXPECT_FALSE(layer->drawGradients());
    EXPECT_EQ(layer->linkFrameSize(), CCSize(8, 4));
    expectGolden("chain_links", drawn(layer), kWidth, kHeight);
    EXPECT_EQ(layer->lastDrawCalls(), 1);
    EXPECT_TRUE(layer->texCoords().empty()) << "the CPU copy goes once uploaded";

    // The links move on with the chain; the picture changes accordingly.
    const std::vector<uint8_t> before = drawn(layer);
    for (int i = 0; i < 3; ++i) chain->tick(kDt, nullptr, true);
    EXPECT_GT(worstDifference(before, drawn(layer)), 0);
}

TEST_F(Chain2LayerTest, ChainsBehindThePlayPlaneGetTheGradient) {
    auto chain = ring(-1);
    chain->setColor(ccColor4F{1, 0, 0, 1});  // ignored in gradient mode
    chain->setGradientTopColor(ccColor4F{0, 1, 0, 1});
    chain->setGradientBottomColor(ccColor4F{0, 0, 1, 1});
    chain->setGradientStartOffset(16);
    chain->setGradientHeight(32);
    chain->tick(kDt, nullptr, true);
    EXPECT_TRUE(chain->renderer()->drawGradients());
    expectGolden("chain_links_gradient", drawn(chain->renderer()), kWidth, kHeight);
}

TEST_F(Chain2LayerTest, HiddenChainDrawsNothingButKeepsItsBuffersCurrent) {
    auto chain = ring(0, 50);
    chain->tick(kDt, nullptr, true);
    Chain2Layer* layer = chain->renderer();
    const std::vector<uint8_t> shown = drawn(layer);
    chain->setIsVisible(false);
    resetState();
    const std::vector<uint8_t> empty = flipRows(readRect(0, 0, kWidth, kHeight), kWidth, kHeight);
    for (int i = 0; i < 5; ++i) chain->tick(kDt, nullptr, true);
    EXPECT_EQ(worstDifference(drawn(layer), empty), 0);
    EXPECT_EQ(layer->lastDrawCalls(), 0);
    chain->setIsVisible(true);
    EXPECT_GT(worstDifference(drawn(layer), shown), 0) << "moved while hidden";
}

TEST_F(Chain2LayerTest, LayerNamesCountPerLevel) {
    auto a = ring(0), b = ring(0);
    EXPECT_EQ(a->renderer()->name(), "Chain2Layer_0");
    EXPECT_EQ(b->renderer()->uniqueName(), "Chain2Layer_1");
    EXPECT_EQ(b->renderer()->worldZ(), 0);
    EXPECT_FALSE(b->renderer()->tickInPausedMode());
    Chain2Layer::initializeLevel();
    EXPECT_EQ(ring(0)->renderer()->name(), "Chain2Layer_0");
}

TEST_F(Chain2LayerTest, FrameCoordinatesAreTheRectangleOnItsTexture) {
    auto* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("uusilinkki_01.png");
    RefPtr<FrameCoordinates> c = Chain2Layer::frameCoordinatesOf(frame);
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->left(), 0.5f);
    EXPECT_FLOAT_EQ(c->right(), 1.0f);
    EXPECT_FLOAT_EQ(c->top(), 0.0f);
    EXPECT_FLOAT_EQ(c->bottom(), 0.5f);
    EXPECT_EQ(Chain2Layer::loadSpriteFrames().size(), 2u) << "the pictures that exist, in order";
    EXPECT_EQ(Chain2Layer::frameCoordinatesOf(nullptr), nullptr);
}

// 19,999 links: a run out along y = 30 and one back along y = 12. The run back lies beyond the first
// 16,384 links, so it shows only when the second draw call is made.
TEST_F(Chain2LayerTest, ChainsBeyondSixteenBitIndicesAreDrawnInSeveralCalls) {
    auto chain = makeRef<Chain2>(PhysicsBody::newRogueBody(), std::vector<cpShape*>{}, true, false, true, 0.0f, 10.0f,
                                 10.0f, 0, "", "", -FLT_MAX, FLT_MAX, 0.0f, PlistValue::dict());
    chain->addStraightPart(cpv(0, 30), cpv(100000, 30));
    chain->addStraightPart(cpv(100000, 12), cpv(0, 12));
    chain->closeChain();
    ASSERT_EQ(chain->nLinks(), 19999);
    chain->tick(kDt, nullptr, true);
    const std::vector<uint8_t> px = drawn(chain->renderer());
    EXPECT_EQ(chain->renderer()->lastDrawCalls(), 2);
    auto opaqueLinkAt = [&](int x, int yFromTop) {
        const uint8_t* p = &px[(size_t(yFromTop) * kWidth + x) * 4];
        return p[0] > 200 || p[2] > 200;
    };
    int first = 0, second = 0;
    for (int x = 0; x < kWidth; ++x) {
        first += opaqueLinkAt(x, kHeight - 1 - 31);
        second += opaqueLinkAt(x, kHeight - 1 - 13);
    }
    EXPECT_GT(first, 20) << "links of the first block";
    EXPECT_GT(second, 20) << "links of the second block";
}

}  // namespace
