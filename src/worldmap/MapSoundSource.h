#pragma once
// The world map's drawing sounds, as far as the brush strokes ask them: a stroke tells them when it
// starts and stops drawing (with its drawing phase) and plays single groups through the source.
// The least its callers need until the map's own sound source replaces it.
#include "audio/ZetSoundSource.h"
#include "platform/Ref.h"

class MapSoundSource : public Ref {
public:
    virtual void startDraw(int phase) { (void)phase; }
    virtual void stopDraw(int phase) { (void)phase; }
    virtual ZetSoundSource* soundSource() { return nullptr; }
};
