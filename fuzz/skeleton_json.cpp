// Skeleton JSON files from outside: read against a small fixed atlas (and without one), then
// play every animation of whatever loads through the animation state, so that bad indices in
// timelines, skins or draw orders would show up as crashes here.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/skeleton/AnimationState.h"
#include "framework/skeleton/Skeleton.h"
#include "framework/skeleton/SkeletonJson.h"
#include "platform/Log.h"

namespace {

const char* kAtlas =
    "page.png\nsize: 32,32\n"
    "body\n  xy: 0, 0\n  size: 8, 20\n"
    "arm\n  rotate: true\n  xy: 10, 0\n  size: 16, 4\n"
    "badge\n  xy: 16, 0\n  size: 6, 6\n  orig: 8, 8\n  offset: 1, 1\n";

void play(skel::SkeletonData* data) {
    auto skeleton = makeRef<skel::Skeleton>(data);
    auto mixes = makeRef<skel::AnimationStateData>(data);
    mixes->setDefaultMix(0.1f);
    auto state = makeRef<skel::AnimationState>(mixes.get());
    int heard = 0;
    state->setEventListener([&](int, const skel::Event& e) { heard += e.data ? 1 : 0; });
    state->setCompleteListener([&](int track, int) {
        // Change the track from inside a notice, as the game does.
        if (++heard % 3 == 0) state->clearTrack(track);
    });
    for (const auto& anim : data->animations) {
        state->setAnimation(0, &anim, heard % 2 == 0);
        state->addAnimation(1, anim.name, true, 0);
        for (int i = 0; i < 4; ++i) {
            state->update(0.26f);
            skeleton->setToSetupPose();
            state->apply(*skeleton);
            skeleton->updateWorldTransform();
        }
    }
    for (const auto& skin : data->skins) skeleton->setSkin(skin.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        zlog::setLevel(zlog::Level::Silent);
        return true;
    }();
    (void)quiet;
    static RefPtr<skel::Atlas> atlas = skel::Atlas::parse(kAtlas);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (skel::Atlas* a : {atlas.get(), static_cast<skel::Atlas*>(nullptr)}) {
        if (auto skeleton = skel::SkeletonJson::readSkeletonData(text, a, 1.5f)) play(skeleton.get());
    }
    return 0;
}
