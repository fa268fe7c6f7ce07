#pragma once
// A fresh world for each test, with the event system started before it and torn down after it.
#include <gtest/gtest.h>

#include "core/EventSystem.h"
#include "core/GameRunner.h"

namespace testsupport {

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EventSystem::initializeEventSystem();
        world = makeRef<GameRunner>();
    }
    void TearDown() override {
        world.reset();
        EventSystem::teardown();
    }

    RefPtr<GameRunner> world;
};

}  // namespace testsupport
