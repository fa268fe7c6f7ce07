/*
 * Builds and runs a frame-sequence animation on a sprite-sheet batch node. Initialization finds
 * the sheet image, counts frames from the names in the shared sprite-frame cache, and makes one
 * child sprite from the first frame. Each tick advances either a frame counter or a clock that can
 * run backwards and maps it to an index. show() then swaps the child to the cached frame that
 * nameOfFrame() names. CascadingSprite only stores a target texture and asks the game runner
 * whether it is on screen.
 */
#include "render/AnimatedSprite.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/CrossPlatformPaths.h"
#include "core/GameRunner.h"
#include "framework/CCSpriteFrameCache.h"
#include "platform/Log.h"

namespace {

// Digits of a frame number: more than this is no frame name.
constexpr int kMaxLeadingZeros = 12;

// Strips the extension only when the last dot follows the last slash: "sheets/walk.plist" gives
// "sheets/walk", while "dir.v2/walk" is returned as it is.
std::string withoutExtension(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file;
    return file.substr(0, dot);
}

void removeAll(std::string& s, const std::string& what) {
    // An empty pattern is found at every position, so without this check the loop would never end.
    if (what.empty()) return;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

}  // namespace

RefPtr<AnimatedSprite> AnimatedSprite::animatedSprite(const std::string& batchFile, const std::string& filePrefix,
                                                      float animLength, int frameOffset, int nLeadingZeros) {
    auto a = makeRef<AnimatedSprite>();
    return a->initWithBatchNodeFile(batchFile, filePrefix, animLength, frameOffset, nLeadingZeros) ? a : nullptr;
}

RefPtr<AnimatedSprite> AnimatedSprite::animatedSpriteWithTimePerFrame(const std::string& batchFile,
                                                                      const std::string& filePrefix,
                                                                      float timePerFrameMs, int frameOffset) {
    auto a = makeRef<AnimatedSprite>();
    return a->initWithBatchNodeFileTimePerFrame(batchFile, filePrefix, timePerFrameMs, frameOffset) ? a : nullptr;
}

bool AnimatedSprite::initWithBatchNodeFile(const std::string& batchFile, const std::string& filePrefix,
                                           float animLength, int frameOffset, int nLeadingZeros) {
    const auto image = CrossPlatformPaths::spritesheetPngFileForSheet(withoutExtension(batchFile));
    if (!image) {
        zlog::error("AnimatedSprite: no sheet image for \"{}\"", batchFile);
        return false;
    }
    if (!initWithFile(*image, 50)) return false;
    direction_ = 1;
    batchFile_ = *image;
    filePrefix_ = filePrefix;
    length_ = animLength;
    currentTime_ = 0;
    isCurrentlyRunning_ = false;
    frameOffset_ = 0;
    // Frames walk0003 to walk0010 with offset 3 give 10 - 3 + 1 = 8. With no matching names the
    // count is 1 - frameOffset.
    nFrames_ = findLastFrameNumber() - frameOffset + 1;
    isRepeating_ = true;
    blendFunc_ = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (nLeadingZeros < 0 || nLeadingZeros > kMaxLeadingZeros) {
        zlog::error("AnimatedSprite: {} leading zeros for \"{}\"; using 4", nLeadingZeros, filePrefix);
        nLeadingZeros = 4;
    }
    nLeadingZeros_ = nLeadingZeros;
    frameNameFormat_ = fmt::format("%@%0{}d.png", nLeadingZeros);
    z_ = 0;
    // The first frame is the one numbered frameOffset (the offset is still 0 here).
    const std::string first = nameOfFrame(frameOffset);
    sprite_ = CCSprite::spriteWithSpriteFrameName(first);
    if (!sprite_) {
        zlog::error("AnimatedSprite: first frame \"{}\" of sheet \"{}\" is not loaded", first, batchFile);
        return false;
    }
    addChild(sprite_.get());
    // From here on, index 0 names the first frame, because show() and nameOfFrame() add this
    // offset.
    frameOffset_ = frameOffset;
    return true;
}

bool AnimatedSprite::initWithBatchNodeFileTimePerFrame(const std::string& batchFile, const std::string& filePrefix,
                                                       float timePerFrameMs, int frameOffset) {
    if (!initWithBatchNodeFile(batchFile, filePrefix, 0, frameOffset, 4)) return false;
    // Computed after the base init because it needs the frame count: 8 frames at 50 ms give 0.4 s.
    length_ = float(nFrames_) * timePerFrameMs * 0.001f;
    return true;
}

int AnimatedSprite::findLastFrameNumber() const {
    int last = 0;
    for (const auto& [name, frame] : CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrames()) {
        // Any name containing the prefix anywhere counts. With an empty prefix no name matches and
        // the result stays 0.
        if (filePrefix_.empty() || name.find(filePrefix_) == std::string::npos) continue;
        std::string rest = name;
        removeAll(rest, filePrefix_);
        removeAll(rest, ".png");
        // Leading decimal digits (an optional sign first); none reads as 0.
        size_t i = 0;
        bool negative = false;
        if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) negative = rest[i++] == '-';
        long long n = 0;
        for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
            n = std::min<long long>(n * 10 + (rest[i] - '0'), std::numeric_limits<int>::max());
        last = std::max(last, int(negative ? -n : n));
    }
    return last;
}

std::string AnimatedSprite::nameOfFrame(int index) const {
    const long long number = (long long)index + frameOffset_;
    // A negative number spends one digit on the sign. With prefix walk and four digits, number -3
    // gives walk-003.png and number 7 gives walk0007.png.
    if (number < 0) return fmt::format("{}-{:0{}d}.png", filePrefix_, -number, std::max(nLeadingZeros_ - 1, 0));
    return fmt::format("{}{:0{}d}.png", filePrefix_, number, nLeadingZeros_);
}

int AnimatedSprite::frameNumber(float t) const {
    const double v = double(t) / (double(length_) / double(nFrames_));
    // No frames or no length: there is no frame to pick.
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return 0;
    // With a length of 0.4 s over 8 frames, t = 0.13 gives 2.6, so frame 2. The 1e9 bound keeps
    // the conversion to int in range.
    return int(v);
}

void AnimatedSprite::tick(float dt) {
    if (!isCurrentlyRunning_) return;
    int index;
    // Frame mode steps one frame per tick whatever dt is. Without repeating, the counter runs past
    // the last frame; show() ignores those indices and isFinished() reports them.
    if (useRealFrameRate_) {
        index = currentFrame_;
        ++currentFrame_;
        if (currentFrame_ >= nFrames_ && isRepeating_) currentFrame_ = 0;
    } else {
        currentTime_ += direction_ * dt;
        // Running backwards past the start: a non-repeating sprite stops here without showing a
        // frame, leaving time below 0 for isFinished(). A repeating one turns forward from 0.
        if (currentTime_ < 0 && direction_ < 0) {
            if (!isRepeating_) return;
            currentTime_ = 0;
            direction_ = 1;
        }
        if (currentTime_ > length_) {
            // Past the end, coming back takes precedence over repeating. The direction flips and
            // this tick still shows the index for the overshooting time; that index can reach
            // nFrames, and show() then skips it.
            if (comeBackFromEnd_)
                direction_ = -1;
            else if (!isRepeating_)
                return;
            else
                currentTime_ = 0;
        }
        index = frameNumber(currentTime_);
        currentFrame_ = index;
    }
    show(index);
}

void AnimatedSprite::show(int index) {
    if (index < 0 || index >= nFrames_ || !sprite_) return;
    const auto& frames = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrames();
    const auto it = frames.find(nameOfFrame(index));
    if (it != frames.end()) sprite_->setDisplayFrame(it->second.get());
}

bool AnimatedSprite::isFinished() const {
    if (isRepeating_) return false;
    if (direction_ > 0) return currentFrame_ >= nFrames_ || currentTime_ > length_;
    // Playing back after its end: finished once it is back before its start.
    return currentTime_ < 0;
}

void AnimatedSprite::start() {
    // Keeps the current frame and direction; restart() resets those as well.
    currentTime_ = 0;
    isCurrentlyRunning_ = true;
}

void AnimatedSprite::stop() { isCurrentlyRunning_ = false; }

void AnimatedSprite::restart() {
    direction_ = 1;
    currentTime_ = 0;
    currentFrame_ = 0;
    // Shows the reset frame at once, but only while the sprite is running. In frame mode this also
    // advances the counter to 1.
    tick(0);
}

void AnimatedSprite::setOpacity(uint8_t opacity) {
    if (sprite_) sprite_->setOpacity(opacity);
}

void AnimatedSprite::setAnchorPoint(const CCPoint& p) {
    CCSpriteBatchNode::setAnchorPoint(p);
    if (sprite_) sprite_->setAnchorPoint(p);
}

// ---- CascadingSprite ----

RefPtr<CascadingSprite> CascadingSprite::spriteWithFile(const std::string& file, unsigned targetTexture) {
    auto s = makeRef<CascadingSprite>();
    return s->initWithFile(file, targetTexture) ? s : nullptr;
}

bool CascadingSprite::initWithFile(const std::string& file, unsigned targetTexture) {
    if (!CCSprite::initWithFile(file)) return false;
    cascadeBuffer_ = targetTexture;
    return true;
}

bool CascadingSprite::inScreen() {
    GameRunner* runner = GameRunner::instance();
    return runner && runner->spriteInScreen(this);
}
