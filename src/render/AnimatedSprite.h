#pragma once
// A numbered frame sequence from a sprite sheet: a batch node on the sheet's image holding one
// sprite whose frame changes as the owner ticks it, forwards, repeating, or forwards and back.
// The sheet's frames must be in the shared sprite-frame cache before the node is made: the first
// frame and the frame count come from there. Frame i shows the frame named by the prefix and the
// number i + frameOffset with nLeadingZeros digits, then ".png" (walk0007.png).
#include <string>

#include "framework/CCSprite.h"
#include "framework/CCSpriteBatchNode.h"

class AnimatedSprite : public CCSpriteBatchNode {
public:
    AnimatedSprite() = default;

    // Null (logged) when the sheet image or the first frame cannot be had.
    static RefPtr<AnimatedSprite> animatedSprite(const std::string& batchFile, const std::string& filePrefix,
                                                 float animLength, int frameOffset = 0, int nLeadingZeros = 4);
    static RefPtr<AnimatedSprite> animatedSpriteWithTimePerFrame(const std::string& batchFile,
                                                                 const std::string& filePrefix, float timePerFrameMs,
                                                                 int frameOffset);
    bool initWithBatchNodeFile(const std::string& batchFile, const std::string& filePrefix, float animLength,
                               int frameOffset, int nLeadingZeros);
    bool initWithBatchNodeFile(const std::string& batchFile, const std::string& filePrefix, float animLength,
                               int frameOffset) {
        return initWithBatchNodeFile(batchFile, filePrefix, animLength, frameOffset, 4);
    }
    bool initWithBatchNodeFile(const std::string& batchFile, const std::string& filePrefix, float animLength) {
        return initWithBatchNodeFile(batchFile, filePrefix, animLength, 0, 4);
    }
    // Four digits; the length is the frame count times the time per frame (milliseconds).
    bool initWithBatchNodeFileTimePerFrame(const std::string& batchFile, const std::string& filePrefix,
                                           float timePerFrameMs, int frameOffset);

    // The largest number among the loaded frame names containing the prefix (0 when none).
    int findLastFrameNumber() const;
    std::string nameOfFrame(int index) const;
    // The frame index at time t: t / (length / nFrames), truncated.
    int frameNumber(float t) const;
    void tick(float dt);
    bool isFinished() const;
    void start();
    void stop();
    void restart();
    // The child sprite's opacity (the node's own is untouched).
    void setOpacity(uint8_t opacity);
    void setAnchorPoint(const CCPoint& p) override;

    const std::string& batchFile() const { return batchFile_; }
    const std::string& filePrefix() const { return filePrefix_; }
    const std::string& frameNameFormat() const { return frameNameFormat_; }
    int frameOffset() const { return frameOffset_; }
    void setFrameOffset(int v) { frameOffset_ = v; }
    int nFrames() const { return nFrames_; }
    void setNFrames(int v) { nFrames_ = v; }
    float length() const { return length_; }
    void setLength(float v) { length_ = v; }
    float currentTime() const { return currentTime_; }
    void setCurrentTime(float v) { currentTime_ = v; }
    int currentFrame() const { return currentFrame_; }
    void setCurrentFrame(int v) { currentFrame_ = v; }
    float direction() const { return direction_; }
    void setDirection(float v) { direction_ = v; }
    bool isCurrentlyRunning() const { return isCurrentlyRunning_; }
    void setIsCurrentlyRunning(bool v) { isCurrentlyRunning_ = v; }
    bool isRepeating() const { return isRepeating_; }
    void setIsRepeating(bool v) { isRepeating_ = v; }
    bool comeBackFromEnd() const { return comeBackFromEnd_; }
    void setComeBackFromEnd(bool v) { comeBackFromEnd_ = v; }
    bool useRealFrameRate() const { return useRealFrameRate_; }
    void setUseRealFrameRate(bool v) { useRealFrameRate_ = v; }
    int z() const { return z_; }
    void setZ(int v) { z_ = v; }
    CCSprite* sprite() const { return sprite_.get(); }

private:
    void show(int index);

    std::string batchFile_;
    std::string filePrefix_;
    std::string frameNameFormat_;
    int nLeadingZeros_ = 4;
    int frameOffset_ = 0;
    int nFrames_ = 0;
    float length_ = 0;
    float currentTime_ = 0;
    int currentFrame_ = 0;
    float direction_ = 1;
    bool isCurrentlyRunning_ = false;
    bool isRepeating_ = true;
    bool comeBackFromEnd_ = false;
    bool useRealFrameRate_ = false;
    int z_ = 0;
    RefPtr<CCSprite> sprite_;
};

// A plain sprite that remembers the texture it was made to draw into; made for the lit sprites
// of parallax layers.
class CascadingSprite : public CCSprite {
public:
    static RefPtr<CascadingSprite> spriteWithFile(const std::string& file, unsigned targetTexture);
    bool initWithFile(const std::string& file, unsigned targetTexture);
    using CCSprite::initWithFile;

    unsigned cascadeBuffer() const { return cascadeBuffer_; }
    // Whether the running game's camera sees the sprite (false without a game).
    bool inScreen();

private:
    unsigned cascadeBuffer_ = 0;
};
