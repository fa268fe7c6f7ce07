#pragma once
// Shared helpers of the level-format tests: fixture paths, reading a fixture level and capturing
// the warnings a reading logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/EventMemory.h"
#include "framework/CCSpriteFrameCache.h"
#include "framework/CCTexture2D.h"
#include "framework/CCTextureCache.h"
#include "platform/Files.h"
#include "level/LevelDataReader.h"
#include "platform/PropertyList.h"

inline std::filesystem::path levelFixture(const std::string& name) {
    return std::filesystem::path(ZENT_SOURCE_DIR) / "tests/level/fixtures" / name;
}

inline PlistValue readFixture(const std::string& name) {
    auto v = Plist::readFile(levelFixture(name));
    EXPECT_TRUE(v.has_value()) << name;
    return v.value_or(PlistValue());
}

inline PlistValue parsePlist(const std::string& xml) {
    auto v = Plist::parse(std::string_view(xml));
    EXPECT_TRUE(v.has_value()) << xml;
    return v.value_or(PlistValue());
}

// Wraps dictionary entries in a property-list document.
inline std::string plistDoc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
}

// Captures what the code under test logs to standard error.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    std::string text() {
        if (!done_) {
            text_ = testing::internal::GetCapturedStderr();
            done_ = true;
        }
        return text_;
    }
    ~StderrCapture() { text(); }

private:
    bool done_ = false;
    std::string text_;
};

inline void clearEvents() { EventMemory::instance()->allEventsOfCurrentLevelSoFar().clear(); }
inline void fireRemembered(const std::string& name) { EventMemory::instance()->allEventsOfCurrentLevelSoFar().insert(name); }

// The bundle in content/ with the files scripts/content generates (sheets and images); tests that need
// them skip when they have not been generated.
inline std::filesystem::path generatedBundle() { return std::filesystem::path(ZENT_SOURCE_DIR) / "content"; }
inline bool hasGeneratedBundle() { return std::filesystem::exists(generatedBundle() / "included_spritesheets.xml"); }

// Points the game at the generated bundle with empty sprite-frame and texture caches; answers the
// bundle folder it had, for restoreBundle.
inline std::filesystem::path switchToGeneratedBundle() {
    std::filesystem::path previous = Files::bundleDir();
    Files::setBundleDir(generatedBundle());
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    return previous;
}
inline void restoreBundle(const std::filesystem::path& previous) {
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    CCTexture2D::setDefaultAlphaPixelFormat(0);
    Files::setBundleDir(previous);
}
