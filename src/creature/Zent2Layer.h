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
        return l;
    }
    using CCLayer::init;
    const std::string& levelName() const { return levelName_; }

private:
    std::string levelName_;
};
