#pragma once
// The layer that draws the creature. The least the level scene needs until the creature is built:
// an empty layer made with the level's name.
#include <string>

#include "framework/CCLayer.h"

class Zent2Layer : public CCLayer {
public:
    static RefPtr<Zent2Layer> init(const std::string& levelName) {
        RefPtr<Zent2Layer> l = makeRef<Zent2Layer>();
        l->CCLayer::init();
        l->levelName_ = levelName;
        current() = l.get();
        return l;
    }
    // The layer of the running level, or null.
    static Zent2Layer* instance() { return current().get(); }
    // The pull visualiser shows while the rope is pulled in; the reach circle flashes on a missed throw.
    void onPull() { ++pullCount_; }
    void onPullEnded() {}
    void flashRopeReachCircle() { ++reachFlashCount_; }
    int pullCount() const { return pullCount_; }
    int reachFlashCount() const { return reachFlashCount_; }
    using CCLayer::init;
    const std::string& levelName() const { return levelName_; }

private:
    static WeakRef<Zent2Layer>& current() {
        static WeakRef<Zent2Layer> layer;
        return layer;
    }
    std::string levelName_;
    int pullCount_ = 0;
    int reachFlashCount_ = 0;
};
