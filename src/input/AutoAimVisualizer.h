#pragma once
// The aiming feedback that the creature layer draws before the legs. Stand-in until the input
// feedback is built: it keeps the level's name and draws nothing.
#include <string>

#include "platform/Ref.h"

class AutoAimVisualizer : public Ref {
public:
    static RefPtr<AutoAimVisualizer> init(const std::string& levelName) {
        RefPtr<AutoAimVisualizer> v = makeRef<AutoAimVisualizer>();
        v->levelName_ = levelName;
        return v;
    }
    void draw() {}
    const std::string& levelName() const { return levelName_; }

private:
    std::string levelName_;
};
