// Images decoded ahead on worker threads: the texture addImage then makes of a prefetched picture is
// the one it makes without prefetching (texels, size, pixel format in force at addImage), and a
// picture the workers cannot decode is loaded the usual way.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GLTestSupport.h"
#include "framework/CCTexture2D.h"

namespace {

// The texels of a texture, read back through a framebuffer it is attached to (RGBA, bottom row first).
std::vector<uint8_t> texels(CCTexture2D* t) {
    std::vector<uint8_t> out;
    if (!t) return out;
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        out.resize(size_t(t->pixelsWide()) * size_t(t->pixelsHigh()) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, t->pixelsWide(), t->pixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old));
    glDeleteFramebuffers(1, &fbo);
    return out;
}

class TexturePrefetch : public GLDrawTest {
protected:
    void TearDown() override {
        CCTexture2D::setDefaultAlphaPixelFormat(previousFormat_);
        GLDrawTest::TearDown();
    }
    int previousFormat_ = CCTexture2D::defaultAlphaPixelFormat();
};

TEST_F(TexturePrefetch, PrefetchedPictureMakesTheSameTextureAsAPlainLoad) {
    struct Case {
        const char* image;
        int format;
    };
    const Case cases[] = {
        {"test_sheet.png", kCCTexture2DPixelFormat_RGBA8888},
        {"test_sheet.png", kCCTexture2DPixelFormat_RGBA4444},
        {"red_white127.png", kCCTexture2DPixelFormat_RGBA8888},
        {"particle_dot.png", kCCTexture2DPixelFormat_RGBA4444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " in format " + std::to_string(c.format));
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        cache->removeAllTextures();
        // The format is chosen after the prefetch, as a sheet loader sets it per sheet.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB565);
        cache->prefetchImages({fixture(c.image)});
        EXPECT_EQ(cache->prefetchedCount(), 1u);
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        RefPtr<CCTexture2D> prefetched = cache->addImage(fixture(c.image));
        ASSERT_TRUE(prefetched);
        EXPECT_EQ(cache->prefetchedCount(), 0u);  // taken, not kept

        cache->removeAllTextures();
        RefPtr<CCTexture2D> plain = cache->addImage(fixture(c.image));
        ASSERT_TRUE(plain);
        EXPECT_EQ(prefetched->pixelFormat(), c.format);
        EXPECT_EQ(prefetched->pixelFormat(), plain->pixelFormat());
        EXPECT_EQ(prefetched->pixelsWide(), plain->pixelsWide());
        EXPECT_EQ(prefetched->pixelsHigh(), plain->pixelsHigh());
        EXPECT_EQ(prefetched->hasPremultipliedAlpha(), plain->hasPremultipliedAlpha());
        const std::vector<uint8_t> a = texels(prefetched.get()), b = texels(plain.get());
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "texels differ";
    }
}

TEST_F(TexturePrefetch, WhatCannotBeDecodedAheadIsLoadedOrRefusedAsWithoutPrefetch) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeAllTextures();
    CCTexture2D* cached = cache->addImage(fixture("test_sheet.png"));
    ASSERT_TRUE(cached);
    // Already cached, missing and empty names start no work; a file that is not a picture does.
    cache->prefetchImages({fixture("test_sheet.png"), fixture("no_such_image.png"), "", fixture("test_sheet.plist")});
    EXPECT_EQ(cache->prefetchedCount(), 1u);
    EXPECT_EQ(cache->addImage(fixture("test_sheet.png")), cached);
    EXPECT_EQ(cache->addImage(fixture("test_sheet.plist")), nullptr);  // refused with its reason, as before
    EXPECT_EQ(cache->prefetchedCount(), 0u);
    EXPECT_EQ(cache->count(), 1u);

    // Pictures nobody asked for are thrown away; asking later decodes afresh.
    cache->prefetchImages({fixture("red_white127.png"), fixture("particle_dot.png")});
    EXPECT_EQ(cache->prefetchedCount(), 2u);
    cache->dropPrefetched();
    EXPECT_EQ(cache->prefetchedCount(), 0u);
    EXPECT_TRUE(cache->addImage(fixture("red_white127.png")));
    EXPECT_EQ(cache->count(), 2u);
}

}  // namespace
