#pragma once
// The source of every menu sound of a scene. Its groups are set up once when it is made; menus play
// them through MenuSoundSource::instance()->soundSource(). It keeps ticking while the level is paused
// and plays on while menus are shown, so menus opened over a paused level still sound.
#include <string>
#include <vector>

#include "audio/ZetSoundSource.h"
#include "core/Tickable.h"
#include "platform/Ref.h"

class MenuSoundSource : public Ref, public Tickable {
public:
    // Becomes the class's instance.
    MenuSoundSource();
    ~MenuSoundSource() override;
    static RefPtr<MenuSoundSource> init() { return makeRef<MenuSoundSource>(); }
    // The one made last; null once it is gone.
    static MenuSoundSource* instance();

    // The menu groups, in the order they are set up.
    static const std::vector<std::string>& menuGroups();

    void tick(float dt) override { sound_->tick(dt); }
    bool tickInPausedMode() override { return true; }
    const char* uniqueName() const { return "MENU_SOUND_SOURCE_INSTANCE"; }
    ZetSoundSource* soundSource() const { return sound_.get(); }

private:
    RefPtr<ZetSoundSource> sound_;
};
