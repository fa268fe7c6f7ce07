#pragma once
// The limb strip of an exploding bunny: drawn over a chain of its body parts until the constraint
// named by `cutWith` is cut; then the strip goes, its parts show their own sprites again and the
// hidden sprites (the wound under the limb) appear.
#include <string>
#include <vector>

#include "bunnies/DeformedLimbRenderer.h"
#include "framework/CCSprite.h"

class ExplodingBunnyDeformedLimbRenderer : public DeformedLimbRenderer {
public:
    static RefPtr<ExplodingBunnyDeformedLimbRenderer> rendererWithWidth(float width, CCSprite* texture);
    bool initWithWidth(float width, CCSprite* texture) override;

    const std::string& cutWith() const { return cutWith_; }
    void setCutWith(std::string id) { cutWith_ = std::move(id); }
    const std::vector<RefPtr<CCSprite>>& hiddenSprites() const { return hiddenSprites_; }
    void addHiddenSprite(CCSprite* s) {
        if (s) hiddenSprites_.emplace_back(s);
    }

private:
    std::string cutWith_;
    std::vector<RefPtr<CCSprite>> hiddenSprites_;
};
