#pragma once
// The game's bundled content as the bundle folder for as long as a test needs it.
//
// Header only: only the test programs that link the platform and framework libraries include it.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "framework/CCSpriteFrameCache.h"
#include "platform/Files.h"

namespace testsupport {

// The folder of the bundled content in the source tree.
inline std::filesystem::path contentDir() { return std::filesystem::path(ZENT_SOURCE_DIR) / "content"; }

// Empty when the bundle folder holds every named file; else the one line to skip a test with,
// naming the first missing file. Content tests of a checkout whose bundle was never generated skip
// with it instead of failing (or crashing on a sprite frame that is not there):
//     if (auto missing = testsupport::missingContent({"zent_parts.plist"}); !missing.empty())
//         GTEST_SKIP() << missing;
inline std::string missingContent(std::initializer_list<const char*> files) {
    for (const char* file : files) {
        if (!std::filesystem::exists(contentDir() / file))
            return "the generated bundle is missing " + std::string(file) + ": run scripts/content";
    }
    return {};
}

// Points the bundle folder at the bundled content and loads the named sprite sheets from it; puts
// the bundle folder back as it was when it goes (so a test whose set-up stopped early leaves it as
// it found it).
class ContentBundle {
public:
    explicit ContentBundle(std::initializer_list<const char*> sheets = {}) : previous_(Files::bundleDir()) {
        Files::setBundleDir(contentDir());
        for (const char* sheet : sheets)
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((contentDir() / sheet).string());
    }
    ~ContentBundle() { Files::setBundleDir(previous_); }
    ContentBundle(const ContentBundle&) = delete;
    ContentBundle& operator=(const ContentBundle&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace testsupport
