#pragma once
// Synthesised sound effects (WAV) and music loops (MP3), written through libsndfile.
#include <filesystem>
#include <string>
#include <vector>

namespace content {

enum class SoundKind { Click, Blip, Chirp, Thud, Burst, Squelch, Chime, Hum, Whoosh };

struct SoundSpec {
    std::string file;  // file name with extension
    SoundKind kind;
    double freq;       // main frequency in Hz
    double freq2;      // second frequency (chirp end, chime step)
    double seconds;
};

// Groove: bass, arpeggio and a soft beat. Pad: slow swelling chords without a beat (the ambient songs).
enum class MusicStyle { Groove, Pad };

struct MusicSpec {
    std::string file;  // ".mp3"
    double bpm;
    int rootNote;      // MIDI note of the key
    double seconds;
    MusicStyle style = MusicStyle::Groove;
};

std::vector<SoundSpec> allSounds();
std::vector<MusicSpec> allMusic();

// Mono float samples at 44100 Hz of one effect (deterministic).
std::vector<float> synthesise(const SoundSpec& spec);

bool writeSounds(const std::filesystem::path& dir);

}  // namespace content
