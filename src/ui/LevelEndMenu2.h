#pragma once
// The level's end menu. The least the level end needs until the menus are built: a layer made with
// the level and the run's gestures; one exists at a time.
#include <string>
#include <vector>

#include "framework/CCLayer.h"
#include "input/GestureCommand.h"

class LevelEndMenu2 : public CCLayer {
public:
    static RefPtr<LevelEndMenu2> initWithLevel(const std::string& level, std::vector<RefPtr<GestureCommand>> gestures) {
        RefPtr<LevelEndMenu2> m = makeRef<LevelEndMenu2>();
        m->CCLayer::init();
        m->level_ = level;
        m->gestures_ = std::move(gestures);
        return m;
    }
    using CCLayer::init;
    LevelEndMenu2() { ++count(); }
    ~LevelEndMenu2() override { --count(); }
    static bool isShowing() { return count() > 0; }
    const std::string& level() const { return level_; }

private:
    static int& count() {
        static int n = 0;
        return n;
    }
    std::string level_;
    std::vector<RefPtr<GestureCommand>> gestures_;
};
