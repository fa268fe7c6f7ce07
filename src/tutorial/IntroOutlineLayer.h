#pragma once
// The recorded creature of the brush tutorial's film: a run stored frame by frame as the creature's
// centre and its closed outlines. Each outline of the current frame becomes a band of triangles whose
// half-width wanders smoothly and irregularly along it (SoftRandom noise sampled by each point's angle
// and distance from the centre), so the creature looks drawn with a living brush line that stays
// attached to it as it moves.
//
// The recording ("dbg_intro_run" / "dbg_intro_run2", a property-list array of frames, each an array
// of strings: the centre "{x, y}" and then one outline per string, its points "{x, y}" joined by "|")
// comes from outside: it is checked whole when read (counts, finite numbers), and a damaged file is
// refused with one logged line, leaving a layer without frames that the tutorial skips.
#include <GLES2/gl2.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/CCNode.h"
#include "render/SimpleRenderData.h"

// Smooth one-dimensional value noise: floor(range / cell) + 1 values in [0, 1) drawn from the
// replay-safe generator, linearly blended between cells; below 0 the first value, past the end the
// last one. The two ends are independent (no wrap-around).
class SoftRandom : public Ref {
public:
    static RefPtr<SoftRandom> initWithCellSize(float cellWidth, float maxOffset);
    // A fixed table (tests).
    static RefPtr<SoftRandom> initWithValues(std::vector<float> values, float cellWidth);
    float randAtOffset(float x) const;
    const std::vector<float>& cellValues() const { return cellValues_; }
    float cellWidth() const { return cellWidth_; }

private:
    std::vector<float> cellValues_;
    float cellWidth_ = 1;
};

// One frame of the recording.
struct OutlineFrame {
    cpVect centre = cpvzero;
    std::vector<std::vector<cpVect>> outlines;
};

class IntroOutlineLayer : public CCNode {
public:
    // Bounds of what one recording may hold: ten minutes of film, outlines of a creature.
    static constexpr size_t kMaxFrames = 10 * 60 * 60;
    static constexpr size_t kMaxOutlinesPerFrame = 64;
    static constexpr size_t kMaxPointsPerOutline = 4096;
    static constexpr double kMaxCoordinate = 1.0e6;

    // Reads the recording of the first or the second tutorial from the bundle.
    static RefPtr<IntroOutlineLayer> init(bool firstTutorial);
    // A layer over frames already read (tests, benchmarks).
    static RefPtr<IntroOutlineLayer> initWithFrames(std::vector<OutlineFrame> frames);
    ~IntroOutlineLayer() override;
    static IntroOutlineLayer* instance();

    // The frames of a recording file's text (XML or binary property list); none, with the reason,
    // when anything in it is malformed or out of bounds.
    static std::optional<std::vector<OutlineFrame>> parseRecording(const uint8_t* data, size_t size, std::string* error);
    // "{x, y}" with finite numbers inside the coordinate bound; none otherwise.
    static std::optional<cpVect> parseVector(std::string_view text);

    int frameCount() const { return int(frames_.size()); }
    const std::vector<OutlineFrame>& frameDatas() const { return frames_; }
    int currentFrame() const { return currentFrame_; }
    // Moves the film by n frames, kept within the recording.
    void adjustFrame(int n);
    bool autoplay() const { return autoplay_; }
    void toggleAutoplay() { autoplay_ = !autoplay_; }

    // The bands of every outline of the current frame (outlines of fewer than 3 points are left
    // out); advances the film when autoplay is on.
    std::vector<RefPtr<SimpleRenderDataWith2TexCoords>> createOutlineRenderDatasOfCurrentFrame();
    // The band of one closed outline, or null for fewer than 3 points. lineMode writes each
    // triangle's edges instead (18 vertices per point).
    RefPtr<SimpleRenderDataWith2TexCoords> trianglifyLineLoop(const std::vector<cpVect>& points, bool lineMode);
    // The width noise at a point, from its angle and distance to the current centre: [0, 1).
    float randomValueAt(cpVect p) const;
    static float calcLength(const std::vector<cpVect>& points);
    static float opacityForLength(float length) { return length >= 50 ? 1.0f : length / 50.0f; }

    cpVect currentZentPos() const { return currentZentPos_; }
    void setCurrentZentPos(cpVect p) { currentZentPos_ = p; }
    GLuint texture() const { return texture_; }
    SoftRandom* distanceRandValues() const { return distanceRandValues_.get(); }
    SoftRandom* angleRandValues() const { return angleRandValues_.get(); }
    void setNoise(SoftRandom* distance, SoftRandom* angle) {
        distanceRandValues_ = distance;
        angleRandValues_ = angle;
    }

private:
    void makeNoise();

    std::vector<OutlineFrame> frames_;
    int currentFrame_ = 0;
    GLuint texture_ = 0;
    bool autoplay_ = false;
    RefPtr<SoftRandom> distanceRandValues_, angleRandValues_;
    cpVect currentZentPos_ = cpvzero;
};
