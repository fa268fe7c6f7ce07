#pragma once
// The framework node that shows an animated skeleton: it owns a Skeleton and its
// AnimationState, steps them in update(dt) (scheduled while the node is in a running scene) and
// draws every visible region attachment in draw order with its shader program (the stock
// position-texture-colour program unless another is set), in as few draw calls as textures and
// blend modes allow. The node's colour and opacity tint the whole skeleton.
//
// A node whose files cannot be loaded still exists: it logs the reason, draws nothing and
// ignores animation calls (isLoaded() is false).
#include <functional>
#include <string>
#include <vector>

#include "framework/CCNode.h"
#include "framework/CCProtocols.h"
#include "framework/CCTextureAtlas.h"
#include "framework/skeleton/AnimationState.h"
#include "framework/skeleton/Skeleton.h"

class SkeletonAnimation : public CCNode, public CCRGBAProtocol, public CCBlendProtocol {
public:
    using EventListener = std::function<void(int trackIndex, const skel::Event& event)>;
    using CompleteListener = std::function<void(int trackIndex, int loopCount)>;

    // Loads the skeleton JSON file and its atlas (paths, or file names looked up in the bundle)
    // with every length multiplied by `scale`. Always gives a node; see isLoaded().
    static RefPtr<SkeletonAnimation> skeletonWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                      float scale = 1);
    // A node over already loaded data (several nodes may share it).
    static RefPtr<SkeletonAnimation> skeletonWithData(skel::SkeletonData* data);

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    bool init() override;
    // Steps again when it (re-)enters a running scene, even after a clean-up unscheduled it.
    void onEnter() override;
    bool initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale);
    bool initWithData(skel::SkeletonData* data);
    bool isLoaded() const { return skeleton_ != nullptr; }

    skel::Skeleton* skeleton() const { return skeleton_.get(); }
    skel::AnimationState* state() const { return state_.get(); }

    // ---- animation ----
    // Replaces the track's animation (see AnimationState). Null for an unknown name.
    skel::TrackEntry* setAnimationForTrack(int trackIndex, const std::string& name, bool loop);
    // Queues an animation after the track's last one.
    skel::TrackEntry* addAnimationForTrack(int trackIndex, const std::string& name, bool loop, float delay = 0);
    skel::TrackEntry* currentForTrack(int trackIndex) const;
    void clearTracks();
    void clearTrack(int trackIndex);
    // Cross-fade durations.
    void setMix(const std::string& from, const std::string& to, float seconds);
    void setDefaultMix(float seconds);
    // Speed of every track: 1 is normal, 0 stops.
    float timeScale() const;
    void setTimeScale(float scale);
    // Listeners for animation events and for completions (one of each; setting replaces).
    void setEventListener(EventListener listener);
    void setCompleteListener(CompleteListener listener);

    // Steps the animations by dt x time scale, calls the listeners, then poses the skeleton.
    void update(ccTime dt) override;
    // Poses the skeleton from the tracks as they stand (setup pose, tracks, world transforms).
    void updatePose();

    void draw() override;

    // ---- tint ----
    void setColor(const ccColor3B& color) override { color_ = color; }
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override { opacity_ = opacity; }
    uint8_t opacity() const override { return opacity_; }
    // With premultiplied page images the vertex colour is multiplied by its alpha (default on).
    void setOpacityModifyRGB(bool modify) override { opacityModifyRGB_ = modify; }
    bool doesOpacityModifyRGB() const override { return opacityModifyRGB_; }
    // Blend function of slots in normal blend mode.
    void setBlendFunc(const ccBlendFunc& f) override { blendFunc_ = f; }
    ccBlendFunc blendFunc() const override { return blendFunc_; }

    // Appends the vertices (node space, tinted) and triangle indices drawn for one slot: four
    // corners counter-clockwise from the bottom-left for a region, the mesh's own for a mesh.
    // Indices count from the first appended vertex's position. Gives the number of vertices added
    // (0 when the slot shows nothing).
    size_t slotVertices(int slotIndex, std::vector<ccV3F_C4B_T2F>& vertices, std::vector<uint16_t>& indices) const;

private:
    void flush(CCTexture2D* texture, const ccBlendFunc& blend);

    RefPtr<skel::SkeletonData> data_;
    RefPtr<skel::Skeleton> skeleton_;
    RefPtr<skel::AnimationStateData> stateData_;
    RefPtr<skel::AnimationState> state_;
    ccColor3B color_ = ccWHITE;
    uint8_t opacity_ = 255;
    bool opacityModifyRGB_ = true;
    ccBlendFunc blendFunc_;
    std::vector<ccV3F_C4B_T2F> vertices_;
    std::vector<uint16_t> indices_;
};
