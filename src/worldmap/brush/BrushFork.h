#pragma once
// A forked brush paints a wide band instead of a line: a front of parallel brush lines (spikes)
// travels along the stroke's polyline, bent by a moving sine wave so that the band's edge ripples,
// and its stamps can be confined to the shapes of a fork area of the map level. The map uses it for
// strokes whose data say "brushIsFork", the fade layers for their brushed titles, the tutorial for
// its tip brush.
//
// Every spike reads the same record and draws its own random sequence from its own counter, so a
// band paints the same picture every time. A band needs two spikes or more: with one it stamps
// nothing, with none it walks its path and ends.
#include <chipmunk/chipmunk.h>

#include <vector>

#include "worldmap/brush/BrushFill.h"
#include "worldmap/brush/SimplePathWithCurrentPos.h"

class BrushFork;
class ConstructData;
class LevelDataReader;

// The moving sine wave that bends the front of a band.
class WaveFunc : public Ref {
public:
    static RefPtr<WaveFunc> initWithWaveSpeed(float waveSpeed, float waveHeight, float waveLength);
    void tick(float dt) { phase += waveSpeed * dt; }
    // waveHeight x sin((phase + x) / waveLength); 0 for a wave length of 0 (no wave).
    float valueAt(float x) const;
    RefPtr<WaveFunc> createCopy() const;

    float phase = 0, waveSpeed = 0, waveHeight = 0, waveLength = 0;
};

// One line of a band's front.
class BrushForkSpike : public BrushFill {
public:
    static RefPtr<BrushForkSpike> initWithSettings(const PlistValue& settings, const std::string& uniqueName, int type);
    // Stamps along the segment A -> B, its spacing carried over from the previous segment.
    void tickWithLineFrom(cpVect a, cpVect b, BrushLayer* brushLayer, BrushFork* parentFork);
    // The point lies in one of the shapes (sensors do not count).
    static bool validPos(cpVect p, const std::vector<cpShape*>& shapes);

protected:
    BrushForkSpike() = default;
};

class BrushFork : public BrushFill {
public:
    // The most spikes a band may have; a record asking for more gets this many (logged).
    static constexpr int kMaxSpikes = 256;

    // `forkAreaData` (tag 149) confines the stamps to its shapes; none means no confinement. The
    // reader is not used.
    static RefPtr<BrushFork> initWithSettings(const PlistValue& settings, const std::string& uniqueName, bool listenToEvents,
                                              const ConstructData* forkAreaData, LevelDataReader* levelDataReader, int type);
    ~BrushFork() override;

    bool tick(float dt, BrushLayer* parentDrawing) override;
    void updateBB(const BrushBox& box) { addToBoundingBox(box); }
    void setColor(const ccColor4F& c) override;

    const std::vector<RefPtr<BrushForkSpike>>& brushes() const { return brushes_; }
    SimplePathWithCurrentPos* path() const { return path_.get(); }
    WaveFunc* waveFunc() const { return waveFunc_.get(); }
    const std::vector<cpShape*>& shapes() const { return shapes_; }
    bool hasArea() const { return body_ != nullptr; }
    float forkWidth() const { return forkWidth_; }

private:
    BrushFork() = default;

    cpBody* body_ = nullptr;
    std::vector<cpShape*> shapes_;
    float forkWidth_ = 0;
    std::vector<RefPtr<BrushForkSpike>> brushes_;
    RefPtr<SimplePathWithCurrentPos> path_;
    RefPtr<WaveFunc> waveFunc_;
};
