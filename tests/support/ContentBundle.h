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

// Empty when the bundled content holds every named file (by default the list of generated files,
// which the content tool writes last); else the one line to skip a test with, naming the first
// missing file. The tests that need the generated part of the bundle skip with it in a checkout
// where it was never made, instead of failing or crashing on a sprite frame that is not there.
inline std::string missingContent(std::initializer_list<const char*> files = {"generated_files.txt"}) {
    for (const char* file : files) {
        if (!std::filesystem::exists(contentDir() / file))
            return "the generated bundle is missing " + std::string(file) + ": run scripts/content";
    }
    return {};
}

inline bool hasContent(std::initializer_list<const char*> files = {"generated_files.txt"}) {
    return missingContent(files).empty();
}

// Skips the test (from SetUp or the test body) when missingContent(...) names a missing file. A
// fixture whose SetUp skips this way starts its TearDown with `if (!testsupport::hasContent()) return;`.
#define ZENT_SKIP_WITHOUT_CONTENT(...)                                                        \
    if (const std::string zentMissingContent = ::testsupport::missingContent(__VA_ARGS__); \
        !zentMissingContent.empty())                                                          \
    GTEST_SKIP() << zentMissingContent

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
