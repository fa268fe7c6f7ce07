#pragma once
// The goal star icon: an outline with a fill above it, in two sizes, drawn as a skull in the dark
// world. It shows a goal as met or not and plays the award animation (the outline shrinks away as
// the fill grows in, with the goal colour's award sound and a burst of particles).
#include <functional>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCSprite.h"

class StarSprite : public CCNode, public CCRGBAProtocol {
public:
    // Size 0 is the small HUD and map star, size 1 the large one of the level-end menu; any other
    // size has no images. Opacities are maxOpacity x 255; the fill is hidden unless filled.
    static RefPtr<StarSprite> initFilled(bool filled, float maxOpacity, int size, bool scullMode = false);

    // The outline takes the opacity (its low 8 bits), the fill too when it is shown.
    void setOpacity(int opacity);
    // As a node with colour and opacity, so that fading a screen's nodes (a menu overlay's hidden
    // sprites, actions) reaches the star's images: colour goes to both images.
    void setOpacity(uint8_t opacity) override { setOpacity(static_cast<int>(opacity)); }
    uint8_t opacity() const override { return opacity_; }
    void setColor(const ccColor3B& color) override;
    ccColor3B color() const override { return color_; }
    // YES hides the outline, NO shows it at maxOpacity again.
    void hideOutline(bool hide);
    // A burst of "star_explosion.plist" around the star, removed when it has finished.
    void shootParticles();

    // The award sounds, played once on the menu sound source.
    static void playStarSoundBronzeLW();
    static void playStarSoundSilverLW();
    static void playStarSoundGoldLW();
    static void playStarSoundSecretLW();
    static void playStarSoundBronzeDW();
    static void playStarSoundSilverDW();
    static void playStarSoundGoldDW();

    // The sound group of an award: the dark-world group of the colour in skull mode (secret or
    // not), the secret group for a secret light-world star, else the colour's group; none for a
    // colour other than 0 bronze, 1 silver, 2 gold.
    static const char* awardSoundGroup(bool scullMode, int color, bool wasSecret);

    // The award animation on any outline and fill: after `delay` the fill (set to scale 0, opacity
    // 255) plays its sound, calls `particles` and grows to `scale` over `duration`, while the
    // outline shrinks to 0. Skull mode plays the dark-world sound of the colour (0 bronze, 1
    // silver, 2 gold), a secret light-world star the secret sound; other colours are silent.
    static void fadeIn(float delay, float duration, std::function<void()> particles, CCNode* outline, CCNode* fill,
                       bool scullMode, bool playSound, float scale, int color, bool wasSecret);
    // Shows the fill and plays the award on this star's own images at scale 1.
    void fadeIn(float delay, float duration, bool shootParticles, bool scullMode, int color, bool wasSecret,
                bool playSounds = true);
    // Shows the outline again and, after `delay`, fades the fill out over `duration`.
    void fadeOut(float delay, float duration);

    bool filled() const { return filled_; }
    CCSprite* outline() const { return outline_.get(); }
    CCSprite* fill() const { return fill_.get(); }
    float maxOpacity() const { return maxOpacity_; }

private:
    uint8_t shownOpacity() const { return static_cast<uint8_t>(static_cast<int>(maxOpacity_ * 255)); }

    bool filled_ = false;
    RefPtr<CCSprite> outline_;
    RefPtr<CCSprite> fill_;
    float maxOpacity_ = 1;
    uint8_t opacity_ = 255;
    ccColor3B color_{255, 255, 255};
};
