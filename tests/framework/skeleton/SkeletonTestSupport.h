#pragma once
// The small skeleton made for these tests (fixtures/test_skeleton.*): bones root -> body -> arm,
// slots body, arm and badge, animations "wave" (1 s, events "STOMP" at 0.5 and 1.0) and "jump"
// (0.5 s, draw order changes), on a 32x32 page with one region stored rotated.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "framework/skeleton/SkeletonAtlas.h"
#include "framework/skeleton/SkeletonJson.h"
#include "platform/Files.h"

namespace skeltest {

inline std::string fixture(const std::string& name) {
    return std::string(ZENT_SOURCE_DIR) + "/tests/framework/skeleton/fixtures/" + name;
}

inline std::string fixtureText(const std::string& name) {
    auto text = Files::readText(fixture(name));
    EXPECT_TRUE(text) << name;
    return text ? *text : std::string();
}

// The fixture atlas without its image (no GL needed).
inline RefPtr<skel::Atlas> fixtureAtlas() {
    std::string error;
    auto atlas = skel::Atlas::parse(fixtureText("test_skeleton.atlas"), &error);
    EXPECT_TRUE(atlas) << error;
    return atlas;
}

inline RefPtr<skel::SkeletonData> fixtureData(float scale = 1) {
    auto atlas = fixtureAtlas();
    std::string error;
    auto data = skel::SkeletonJson::readSkeletonData(fixtureText("test_skeleton.json"), atlas.get(), scale, &error);
    EXPECT_TRUE(data) << error;
    return data;
}

}  // namespace skeltest
