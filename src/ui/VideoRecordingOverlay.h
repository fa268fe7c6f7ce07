#pragma once
// The overlay shown while a run is recorded to video. The least the level scene needs until the menus are built: an empty layer.
#include "framework/CCLayer.h"

class VideoRecordingOverlay : public CCLayer {
public:
    static RefPtr<VideoRecordingOverlay> node() {
        RefPtr<VideoRecordingOverlay> l = makeRef<VideoRecordingOverlay>();
        l->init();
        return l;
    }
};
