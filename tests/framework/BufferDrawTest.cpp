// Nodes that draw on their own (sprites, colour layers, skeletons) take their geometry from
// buffer objects, upload it again when it changes, and leave no buffer bound behind them.
#include "GLTestSupport.h"
#include "framework/CCLayer.h"
#include "framework/CCSprite.h"
#include "framework/CCVertexBuffer.h"
#include "framework/skeleton/SkeletonAnimation.h"
#include "support/BufferDraws.h"

namespace {

std::string skeletonFixture(const std::string& name) {
    return std::string(ZENT_SOURCE_DIR) + "/tests/framework/skeleton/fixtures/" + name;
}

GLint boundArrayBuffer() {
    GLint b = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &b);
    return b;
}

}  // namespace

class BufferDraw : public GLDrawTest {};

TEST_F(BufferDraw, NodesDrawFromBufferObjects) {
    auto sprite = CCSprite::spriteWithFile(fixture("red_white127.png"));
    ASSERT_TRUE(sprite);
    sprite->setPosition(ccp(20, 20));
    sprite->setScale(8);
    auto layer = CCLayerColor::layerWithColor({0, 0, 255, 255}, 10, 10);
    ASSERT_TRUE(layer);
    auto skeleton = SkeletonAnimation::skeletonWithFile(skeletonFixture("test_skeleton.json"),
                                                        skeletonFixture("test_skeleton.atlas"), 1);
    ASSERT_TRUE(skeleton && skeleton->isLoaded());
    skeleton->setPosition(ccp(60, 20));
    const std::pair<const char*, CCNode*> nodes[] = {
        {"sprite", sprite.get()}, {"colour layer", layer.get()}, {"skeleton", skeleton.get()}};
    for (const auto& [what, node] : nodes) {
        testsupport::pointAttributesAtClientMemory();
        node->visit();
        EXPECT_EQ(testsupport::attributesOutsideBuffers(), "") << what;
        EXPECT_EQ(boundArrayBuffer(), 0) << what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
    }
}

// A sprite's buffer follows its quad: a change between two draws shows in the second.
TEST_F(BufferDraw, ChangedGeometryIsUploadedAgain) {
    auto sprite = CCSprite::spriteWithFile(fixture("red_white127.png"));
    ASSERT_TRUE(sprite);
    sprite->texture()->setAliasTexParameters();
    sprite->setPosition(ccp(20, 20));
    sprite->setScale(8);  // x 12..28: the red texel left of 20, the white one right of it
    sprite->visit();
    EXPECT_EQ(at(grab(), 16, 20)[0], 255);
    glClear(GL_COLOR_BUFFER_BIT);
    sprite->setColor({0, 255, 0});
    sprite->visit();
    auto px = grab();
    EXPECT_EQ(at(px, 16, 20)[0], 0);  // red tinted green: black
    EXPECT_EQ(at(px, 16, 20)[1], 0);
    EXPECT_EQ(at(px, 24, 20)[0], 32);  // white at alpha 127 tinted green, over grey 64
    EXPECT_EQ(at(px, 24, 20)[1], 159);

    auto layer = CCLayerColor::layerWithColor({0, 0, 255, 255}, 10, 10);
    layer->setPosition(ccp(80, 40));
    layer->visit();
    EXPECT_EQ(at(grab(), 85, 45)[2], 255);
    layer->setColor({255, 0, 0});
    layer->changeWidthAndHeight(14, 14);
    layer->visit();
    px = grab();
    EXPECT_EQ(at(px, 85, 45)[0], 255);
    EXPECT_EQ(at(px, 92, 52)[0], 255);
}

// Streamed data go through a ring of buffers; every upload is what the next draw reads.
TEST_F(BufferDraw, StreamedDataReachTheDraw) {
    GLint before = 0;
    for (int i = 0; i < 200; ++i) {
        const float value = float(i);
        ccStreamVertexData(&value, sizeof value);
        GLint size = 0, bound = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        ASSERT_NE(bound, 0);
        ASSERT_EQ(size, GLint(sizeof value));
        if (i == 0) before = bound;
        if (i == 64) { EXPECT_EQ(bound, before); }  // the ring came round
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
