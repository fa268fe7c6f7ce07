/*
 * Builds the goal star from a pair of images picked by size and look, then drives them. Opacity
 * and colour pass on to the images, and the award and reset animations run as action sequences on
 * the outline and fill. The award's sound group comes from awardSoundGroup and plays through the
 * shared menu sound source. The particle burst is an optional callback step inside the fill's
 * sequence.
 */
#include "ui/StarSprite.h"

#include <vector>

#include "audio/MenuSoundSource.h"
#include "effects/BetterParticleSystem.h"
#include "framework/CCActionInstant.h"
#include "framework/CCActionInterval.h"

namespace {

struct StarImages {
    const char* outline;
    const char* fill;
};

// Images by size (0, 1) and look (star, skull).
const StarImages* imagesFor(int size, bool scull) {
    // Rows are sizes, columns the look ([size][0] star, [size][1] skull); each entry holds the
    // outline, then the fill.
    static const StarImages kImages[2][2] = {
        {{"FIX_map_tahti_tyhja.png", "FIX_map_tahti_valkea.png"}, {"dw_kallo_tyhja_5.png", "dw_kallo_taysi_5.png"}},
        {{"kentanjalkeen_tahti_tyhja_iso.png", "kentanjalkeen_tahti_valkea_iso.png"},
         {"dw_kallo_tyhja_1b.png", "dw_kallo_taysi_1.png"}},
    };
    // Any other size yields null, and initFilled then builds a star with neither image.
    if (size < 0 || size > 1) return nullptr;
    return &kImages[size][scull ? 1 : 0];
}

// Silent when there is no menu sound source or it has no sound source.
void playMenuSound(const char* group) {
    MenuSoundSource* menu = MenuSoundSource::instance();
    if (menu && menu->soundSource()) menu->soundSource()->playOnceFromGroup(group);
}

}  // namespace

// Both images start at maxOpacity x 255, e.g. 0.5 gives int(127.5) = 127; the fill gets z 2 so it
// is drawn over the outline at z 1.
RefPtr<StarSprite> StarSprite::initFilled(bool filled, float maxOpacity, int size, bool scullMode) {
    auto star = makeRef<StarSprite>();
    star->filled_ = filled;
    star->maxOpacity_ = maxOpacity;
    if (const StarImages* images = imagesFor(size, scullMode)) {
        star->outline_ = CCSprite::spriteWithFile(images->outline);
        star->fill_ = CCSprite::spriteWithFile(images->fill);
    }
    if (star->outline_) star->outline_->setOpacity(star->shownOpacity());
    if (star->fill_) {
        star->fill_->setOpacity(filled ? star->shownOpacity() : 0);
        star->addChild(star->fill_.get(), 2);
    }
    if (star->outline_) star->addChild(star->outline_.get(), 1);
    return star;
}

void StarSprite::setOpacity(int opacity) {
    // Only the low 8 bits are kept, so 300 becomes 44.
    const auto value = static_cast<uint8_t>(opacity & 0xFF);
    opacity_ = value;
    if (outline_) outline_->setOpacity(value);
    // An unfilled star's fill stays at 0, so fading the whole node does not reveal it.
    if (filled_ && fill_) fill_->setOpacity(value);
}

// Colour, unlike opacity, reaches the fill whether or not it is shown.
void StarSprite::setColor(const ccColor3B& color) {
    color_ = color;
    if (outline_) outline_->setColor(color);
    if (fill_) fill_->setColor(color);
}

void StarSprite::hideOutline(bool hide) {
    if (outline_) outline_->setOpacity(hide ? 0 : shownOpacity());
}

void StarSprite::shootParticles() {
    RefPtr<BetterParticleSystem> burst = BetterParticleSystem::particleWithBufferedFile("star_explosion.plist");
    // When no system is returned, nothing is added.
    if (!burst) return;
    burst->setStencilMode(2);
    // Relative positioning with source and position at the origin centres the burst on the star,
    // and z 0 puts it beneath both images.
    burst->setPositionType(kCCPositionTypeRelative);
    burst->setSourcePosition(ccp(0, 0));
    burst->setPosition(ccp(0, 0));
    burst->setAutoRemoveOnFinish(true);
    addChild(burst.get(), 0);
}

void StarSprite::playStarSoundBronzeLW() { playMenuSound("MENU_STAR_GOT_BRONZE"); }
void StarSprite::playStarSoundSilverLW() { playMenuSound("MENU_STAR_GOT_SILVER"); }
void StarSprite::playStarSoundGoldLW() { playMenuSound("MENU_STAR_GOT_GOLD"); }
void StarSprite::playStarSoundSecretLW() { playMenuSound("MENU_STAR_GOT_SECRET"); }
void StarSprite::playStarSoundBronzeDW() { playMenuSound("MENU_STAR_GOT_BRONZE_DW"); }
void StarSprite::playStarSoundSilverDW() { playMenuSound("MENU_STAR_GOT_SILVER_DW"); }
void StarSprite::playStarSoundGoldDW() { playMenuSound("MENU_STAR_GOT_GOLD_DW"); }

const char* StarSprite::awardSoundGroup(bool scullMode, int color, bool wasSecret) {
    static const char* const kLight[] = {"MENU_STAR_GOT_BRONZE", "MENU_STAR_GOT_SILVER", "MENU_STAR_GOT_GOLD"};
    static const char* const kDark[] = {"MENU_STAR_GOT_BRONZE_DW", "MENU_STAR_GOT_SILVER_DW", "MENU_STAR_GOT_GOLD_DW"};
    // The secret group applies only outside skull mode, so a secret skull of colour 1 still gets
    // "MENU_STAR_GOT_SILVER_DW".
    if (!scullMode && wasSecret) return "MENU_STAR_GOT_SECRET";
    if (color < 0 || color > 2) return nullptr;
    return scullMode ? kDark[color] : kLight[color];
}

void StarSprite::fadeIn(float delay, float duration, std::function<void()> particles, CCNode* outline, CCNode* fill,
                        bool scullMode, bool playSound, float scale, int color, bool wasSecret) {
    if (fill) {
        fill->setScale(0);
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(fill)) rgba->setOpacity(255);

        // Looked up once here; a null group turns the sound step into a no-op.
        const char* sound = awardSoundGroup(scullMode, color, wasSecret);
        RefPtr<CCDelayTime> wait = CCDelayTime::actionWithDuration(delay);
        RefPtr<CCCallFunc> soundAction =
            CCCallFunc::actionWithBlock([sound] {
                if (sound) playMenuSound(sound);
            });
        RefPtr<CCCallFunc> particleAction;
        if (particles) particleAction = CCCallFunc::actionWithBlock(std::move(particles));
        RefPtr<CCScaleTo> grow = CCScaleTo::actionWithDuration(duration, scale);

        // The order is wait, then sound and particles (each only when wanted), then growth, so the
        // sound and burst start as the fill begins to grow.
        std::vector<CCFiniteTimeAction*> steps{wait.get()};
        if (playSound) steps.push_back(soundAction.get());
        if (particleAction) steps.push_back(particleAction.get());
        steps.push_back(grow.get());
        // Stopping first cancels an earlier award or fadeOut still running on the fill.
        fill->stopAllActions();
        fill->runAction(CCSequence::actionsWithArray(steps).get());
    }
    if (outline) {
        outline->stopAllActions();
        outline->runAction(CCSequence::actions({CCDelayTime::actionWithDuration(delay).get(),
                                                CCScaleTo::actionWithDuration(duration, 0).get()})
                               .get());
    }
}

void StarSprite::fadeIn(float delay, float duration, bool shootParticles, bool scullMode, int color, bool wasSecret,
                        bool playSounds) {
    // Marked filled so later setOpacity calls reach the fill too.
    filled_ = true;
    std::function<void()> particles;
    if (shootParticles) {
        // The fill may outlive the star (a caller can hold it); the burst then has no star to go to.
        WeakRef<StarSprite> self(this);
        particles = [self] {
            if (StarSprite* star = self.get()) star->shootParticles();
        };
    }
    fadeIn(delay, duration, std::move(particles), outline_.get(), fill_.get(), scullMode, playSounds, 1.0f, color,
           wasSecret);
}

void StarSprite::fadeOut(float delay, float duration) {
    // The outline returns at once, while the fill fades only after the delay; filled_ keeps its
    // value.
    hideOutline(false);
    if (!fill_) return;
    fill_->stopAllActions();
    fill_->runAction(CCSequence::actions({CCDelayTime::actionWithDuration(delay).get(),
                                          CCFadeOut::actionWithDuration(duration).get()})
                         .get());
}
