/*
 * Tests the texture store against a headless GL context. The areas covered are name normalisation,
 * the always-active sheets created at start-up, and how setCurrentSpriteSheets keeps, reloads or
 * drops per-level sheets. They also cover the per-level single-image caches, the property-list
 * cache and the vertical flip applied when an image is uploaded in a pixel format. The fixture
 * switches to the generated bundle, creates the store and releases it afterwards, so each fixture
 * test builds its own store. The count of frames in the shared sprite frame cache is how tests see
 * what was loaded or forgotten.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "level/LevelTestSupport.h"
#include "level/TextureStore.h"
#include "platform/Files.h"
#include "platform/GLView.h"
#include "platform/Screenshot.h"
#include "support/HeadlessGL.h"

namespace {

// A name with no extension gets .plist and a .png extension is swapped for .plist. Any other
// extension, such as .bak, is left alone, and a dot inside a directory name does not count as an
// extension.
TEST(TextureStoreNames, Sanitize) {
    EXPECT_EQ(TextureStore::sanitizeName("smoke60"), "smoke60.plist");
    EXPECT_EQ(TextureStore::sanitizeName("smoke60.plist"), "smoke60.plist");
    EXPECT_EQ(TextureStore::sanitizeName("smoke60.png"), "smoke60.plist");
    EXPECT_EQ(TextureStore::sanitizeName("odd.plist.bak"), "odd.plist.bak");
    EXPECT_EQ(TextureStore::sanitizeName("dir.v2/sheet"), "dir.v2/sheet.plist");
}

// The store over the bundled sheets, with a headless GL context.
class TextureStoreTest : public testing::Test {
protected:
    // The GL context is made current before the store is created, because creation already uploads
    // the always-active sheets. previous_ keeps the bundle directory that TearDown restores.
    void SetUp() override {
        // The sheets and images are generated into the bundle by scripts/content.
        if (!hasGeneratedBundle()) GTEST_SKIP() << "the generated bundle is missing: run scripts/content";
        GLView* view = testsupport::headlessView(64, 64);
        ASSERT_TRUE(view) << "no headless GL context";
        view->makeCurrent();
        previous_ = switchToGeneratedBundle();
        TextureStore::initializeTextureStore();
        store_ = TextureStore::instance();
        ASSERT_NE(store_, nullptr);
    }
    // A null store_ means SetUp stopped before a store existed, so there is nothing to release.
    // The check after release makes sure the next SetUp's initializeTextureStore builds a new
    // store instead of finding the old one.
    void TearDown() override {
        if (!store_) return;
        if (TextureStore* s = TextureStore::instance()) s->release();
        EXPECT_EQ(TextureStore::instance(), nullptr) << "a released store leaves its slot";
        restoreBundle(previous_);
    }

    // Counts every frame in the shared cache. Tests compare it before and after a change to tell
    // whether a sheet's frames were added or removed.
    static size_t frameCount() { return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrames().size(); }

    TextureStore* store_ = nullptr;
    std::filesystem::path previous_;
};

// Five sheets and five textures exist straight after initialization, and none of them is listed as
// dynamic.
TEST_F(TextureStoreTest, AlwaysActiveSheetsLoadOnceAndStay) {
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), 6);
    EXPECT_EQ(store_->allwaysActiveSheets().size(), 5u);
    EXPECT_EQ(store_->allwaysActiveTextures().size(), 5u);
    EXPECT_TRUE(store_->spritesheetLoaded("zent_parts"));
    EXPECT_TRUE(store_->dynamicSheetNames().empty());
    // Both slime textures must be real GL names, and 0 is never a valid texture name.
    EXPECT_NE(store_->slimeTexture(), 0u);
    EXPECT_NE(store_->slimeTexture2(), 0u);
    size_t frames = frameCount();
    EXPECT_GT(frames, 0u);

    // A level naming an always-active sheet neither reloads nor forgets it.
    store_->setCurrentSpriteSheets({"game_objects.plist"}, {{"game_objects.plist", 0}});
    EXPECT_TRUE(store_->dynamicSheetNames().empty());
    store_->forgetDynamicSheet("game_objects.plist");
    EXPECT_TRUE(store_->spritesheetLoaded("game_objects.plist"));
    EXPECT_EQ(frameCount(), frames);
}

TEST_F(TextureStoreTest, LevelSheetsAreKeptReloadedOrForgotten) {
    size_t base = frameCount();
    // The second argument maps each sheet to the pixel format it is loaded in.
    store_->setCurrentSpriteSheets({"explotest.plist", "smoke60.plist"}, {{"explotest.plist", 6}, {"smoke60.plist", 0}});
    EXPECT_EQ(store_->dynamicSheetNames(), (std::set<std::string>{"explotest.plist", "smoke60.plist"}));
    EXPECT_EQ(store_->pixelFormats().at("smoke60.plist"), 0);
    // spritesheetLoaded with a format is true only for the format the sheet was loaded in, and the
    // name may omit .plist.
    EXPECT_TRUE(store_->spritesheetLoaded("smoke60", 0));
    EXPECT_FALSE(store_->spritesheetLoaded("smoke60", 6));
    size_t withBoth = frameCount();
    EXPECT_GT(withBoth, base);

    // Same format: kept. Another format: forgotten and loaded again. Not named: forgotten.
    store_->setCurrentSpriteSheets({"explotest.plist"}, {{"explotest.plist", 0}});
    EXPECT_EQ(store_->dynamicSheetNames(), std::set<std::string>{"explotest.plist"});
    EXPECT_EQ(store_->pixelFormats().at("explotest.plist"), 0);
    EXPECT_FALSE(store_->spritesheetLoaded("smoke60.plist"));
    EXPECT_LT(frameCount(), withBoth);
    EXPECT_GT(frameCount(), base);

    // A sheet that is not in the bundle is not recorded as loaded (logged); a later call tries again.
    StderrCapture capture;
    store_->loadDynamicSheet("no_such_sheet", 6);
    EXPECT_FALSE(store_->spritesheetLoaded("no_such_sheet.plist"));
    EXPECT_EQ(store_->dynamicSheetNames().count("no_such_sheet.plist"), 0u);
    EXPECT_NE(capture.text().find("no_such_sheet"), std::string::npos);

    // Forgetting every dynamic sheet brings the frame count back exactly to base, so only level
    // sheets contribute frames beyond the always-active ones.
    store_->forgetAllDynamicSheets();
    EXPECT_TRUE(store_->dynamicSheetNames().empty());
    EXPECT_EQ(frameCount(), base);
}

// Reads the texels of a texture back through a framebuffer, first uploaded row first.
std::vector<uint8_t> texelsOf(uint32_t texture, int w, int h) {
    // The caller's framebuffer binding is saved here and restored below, so reading does not
    // change the render target. An empty result means the texture could not be attached as a
    // complete colour attachment, and callers catch this with a size check.
    GLint oldFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFbo);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    else
        px.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFbo));
    glDeleteFramebuffers(1, &fbo);
    return px;
}

// Images loaded in a pixel format are flipped vertically: the first row uploaded is the image's
// bottom row, in every format the store is asked for.
TEST_F(TextureStoreTest, ImagesLoadedInAPixelFormatAreFlipped) {
    // 2x2: the top row red, the bottom row blue.
    const auto path = std::filesystem::temp_directory_path() / ("zent_flip_" + std::to_string(::getpid()) + ".png");
    // The bytes run top row first: two red texels, then two blue ones.
    ASSERT_TRUE(Screenshot::writePng(path, 2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
    for (int format : {0, 6, 2}) {
        SCOPED_TRACE(format);
        // Clearing the level's caches before each load forces a new upload in this format instead
        // of handing back the texture cached by the previous iteration.
        TextureStore::teardownLevel();
        const uint32_t name = store_->loadFileToTextureAlphaFile(path.string(), "", format);
        ASSERT_NE(name, 0u);
        auto px = texelsOf(name, 2, 2);
        ASSERT_EQ(px.size(), 16u);
        // With 2 texels per row at 4 bytes each, byte 0 is red and byte 2 is blue of the first
        // uploaded row. Byte 8 starts the second row, so bytes 8 and 10 are that row's red and
        // blue.
        EXPECT_EQ(px[0], 0);     // first row: blue
        EXPECT_EQ(px[2], 255);
        EXPECT_EQ(px[8], 255);   // second row: red
        EXPECT_EQ(px[10], 0);
    }
    // A format the image reader does not produce is refused, not loaded some other way.
    {
        StderrCapture capture;
        TextureStore::teardownLevel();
        // Format 8 yields 0 and a log line mentioning the pixel format.
        EXPECT_EQ(store_->loadFileToTextureAlphaFile(path.string(), "", 8), 0u);
        EXPECT_NE(capture.text().find("pixel format"), std::string::npos);
    }
    std::filesystem::remove(path);
}

TEST_F(TextureStoreTest, ASheetWhoseImageCannotBeReadIsNotRecordedAsLoaded) {
    // A bundle holding frame definitions over an image that is not an image.
    auto dir = std::filesystem::temp_directory_path() / ("zent_broken_sheet_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Real frame definitions paired with an image that cannot be decoded, so only the image step
    // fails.
    std::filesystem::copy_file(std::filesystem::path(ZENT_SOURCE_DIR) / "content/smoke60.plist", dir / "broken.plist",
                               std::filesystem::copy_options::overwrite_existing);
    { std::ofstream(dir / "broken.png") << "not a picture"; }
    std::filesystem::path bundle = Files::bundleDir();
    // The bundle directory is swapped directly and restored at the end, so the sheet is looked up
    // in the temporary directory.
    Files::setBundleDir(dir);
    {
        StderrCapture capture;
        store_->loadDynamicSheet("broken", 6);
        EXPECT_NE(capture.text().find("broken"), std::string::npos);
    }
    // The failed sheet must be absent from both the store and the frame cache, or a later load
    // would wrongly skip it.
    EXPECT_FALSE(store_->spritesheetLoaded("broken.plist"));
    EXPECT_FALSE(CCSpriteFrameCache::sharedSpriteFrameCache()->isFileLoaded("broken.plist"));
    Files::setBundleDir(bundle);
    std::filesystem::remove_all(dir);
}

// Each cache is keyed by file name: a second request returns the same GL name and the count stays
// at 1. A missing image gives 0. teardownLevel empties both caches.
TEST_F(TextureStoreTest, SingleImagesAreLoadedOncePerLevel) {
    uint32_t a = store_->loadFileToTexture("bird.png", true);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(store_->loadFileToTexture("bird.png", true), a);
    EXPECT_EQ(store_->loadedTextureCount(), 1u);
    uint32_t b = store_->loadFileToTextureAlphaFile("finger.png", "unused", 0);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(store_->loadFileToTextureAlphaFile("finger.png", "unused", 0), b);
    EXPECT_EQ(store_->alphaTextureCount(), 1u);
    {
        StderrCapture capture;
        EXPECT_EQ(store_->loadFileToTexture("no_such_image.png", false), 0u);
        EXPECT_EQ(store_->loadFileToTextureAlphaFile("no_such_image.png", "", 0), 0u);
    }
    TextureStore::teardownLevel();
    EXPECT_EQ(store_->loadedTextureCount(), 0u);
    EXPECT_EQ(store_->alphaTextureCount(), 0u);
}

// A second lookup returns the very same object, which shows the parsed file is cached. A missing
// file and the .zml file both give a null value.
TEST_F(TextureStoreTest, PropertyListFilesAreCached) {
    const PlistValue& first = TextureStore::fileAsDict("smoke60.plist");
    ASSERT_TRUE(first.isDict());
    EXPECT_EQ(&TextureStore::fileAsDict("smoke60.plist"), &first);
    StderrCapture capture;
    EXPECT_TRUE(TextureStore::fileAsDict("no_such_file.plist").isNull());
    EXPECT_TRUE(TextureStore::fileAsDict("level_settings.zml").isNull());
}

}  // namespace

#include "level/DrawingData.h"

namespace {

// Drawing records load their textures through the store when one exists.
TEST_F(TextureStoreTest, DrawingRecordsLoadTheirTextures) {
    // Two renderings: one names a bundled image, the other an image that does not exist.
    PlistValue record = parsePlist(plistDoc(R"(<dict><key>id</key><string>d</string><key>renderings</key><array>
        <dict><key>sprite_frame_name</key><string>bird.png</string>
              <key>verts</key><array><string>{0, 0};{0, 0};0</string></array></dict>
        <dict><key>sprite_frame_name</key><string>no_such_image.png</string><key>verts</key><array/></dict>
    </array></dict>)"));
    StderrCapture capture;
    RefPtr<DrawingData> drawing = DrawingData::initWithData(record, nullptr);
    ASSERT_EQ(drawing->renderDatas().size(), 2u);
    EXPECT_NE(drawing->renderDatas()[0].texture, 0u);
    // Equal GL names show the drawing went through the store's per-level cache rather than
    // uploading its own copy.
    EXPECT_EQ(drawing->renderDatas()[0].texture, store_->loadFileToTexture("bird.png", true));
    // The missing image leaves texture 0 and is reported in the log.
    EXPECT_EQ(drawing->renderDatas()[1].texture, 0u);
    EXPECT_NE(capture.text().find("no_such_image.png"), std::string::npos);
}

}  // namespace
