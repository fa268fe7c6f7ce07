/*
 * Synthesises every sound effect and music loop from the fixed tables in allSounds and allMusic,
 * and writes them to disk. synthesise turns a SoundSpec into mono float samples. synthMusic turns
 * a MusicSpec into interleaved stereo samples, and hands Pad-style songs to synthPad. writeSounds
 * runs each result through writeAudio: 16-bit WAV for effects and MP3 for music. Every generator
 * seeds its Noise from the file name, so the same spec always produces the same samples.
 */
#include "Sounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ContentFiles.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace content {
namespace {

// Sample rate of every file; sample i sits at time t = i / kRate throughout.
constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.28318530717958647692;

// Xorshift32 noise source; a zero state would stay zero forever, which is why seedOf always sets
// the low bit. next() maps the state onto -1..1 by dividing by 2^32-1.
struct Noise {
    uint32_t s;
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s / 4294967295.0) * 2 - 1;
    }
};

// 32-bit FNV-1a hash of the name, with bit 0 forced on so Noise never starts at zero; each file
// therefore gets its own repeatable noise.
uint32_t seedOf(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h | 1u;
}

// Linear rise over `attack`, then a squared linear fall reaching zero at `length` and staying
// there. With attack 0.005 and length 0.18, t = 0.0925 gives rest 0.5 and a level of 0.25. The
// 1e-6 floor avoids dividing by zero when length equals attack.
double envelope(double t, double attack, double length) {
    if (t < attack) return t / attack;
    double rest = (t - attack) / std::max(1e-6, length - attack);
    return std::max(0.0, 1 - rest) * std::max(0.0, 1 - rest);
}

// `samples` must hold interleaved frames: the frame count passed to libsndfile is size / channels.
bool writeAudio(const std::filesystem::path& path, const std::vector<float>& samples, int channels, int format) {
    // libsndfile writes to a path; write to a temporary name and compare, so unchanged files stay untouched.
    std::filesystem::path tmp = path;
    tmp += ".part";
    SF_INFO info{};
    info.samplerate = int(kRate);
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) {
        zlog::error("cannot write {}: {}", path.string(), sf_strerror(nullptr));
        return false;
    }
    // libsndfile's compression level runs from 0 to 1; it only applies to the MP3 music.
    if (format & SF_FORMAT_MPEG) {
        double quality = 0.6;
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &quality, sizeof quality);
    }
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
    // The encoded bytes are read back and the temporary file is removed before the result is
    // checked, so no ".part" file remains even when reading fails.
    auto bytes = Files::readText(tmp);
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (!bytes) return false;
    return writeFile(path, *bytes);
}

// Equal temperament with note 69 at 440 Hz; for example note 57 gives 220 Hz and note 60 about
// 261.6 Hz.
double midiFreq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Four bars of slow minor chords, each swelling in and out, with a faint high shimmer; whole cycles
// are not needed: the chords fade to silence at every bar line, so the loop point is quiet.
std::vector<float> synthPad(const MusicSpec& m) {
    // n frames, stored as 2n floats in left/right pairs.
    size_t n = size_t(m.seconds * kRate);
    std::vector<float> out(n * 2, 0.0f);
    // One triad per bar, in semitones above rootNote.
    const int chords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}};
    const double bar = m.seconds / 4;
    Noise rng{seedOf(m.file)};
    double lp = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = i / kRate;
        // The clamp keeps a rounding edge at the very end from indexing a fifth bar.
        int b = std::min(3, int(t / bar));
        double tb = t - b * bar;
        // Rises from 0 to 1 and back within each bar; it is squared below, so chords change only
        // while silent.
        double swell = std::sin(3.14159265358979 * tb / bar);
        double l = 0, r = 0;
        for (int k = 0; k < 3; ++k) {
            double f = midiFreq(m.rootNote + chords[b][k]);
            // Offsets of -0.3%, 0 and +0.3% are applied to the right channel only, which widens
            // the stereo image.
            double detune = 1 + 0.003 * (k - 1);
            l += std::sin(kTwoPi * f * t) * 0.11;
            r += std::sin(kTwoPi * f * detune * t) * 0.11;
        }
        double bass = std::sin(kTwoPi * midiFreq(m.rootNote - 12 + chords[b][0]) * t) * 0.12;
        // One-pole low-pass over white noise (coefficient 0.02), shared by both channels.
        lp += (rng.next() - lp) * 0.02;
        // The shimmer's gain follows one full sine cycle over the loop, between 0 and 1.
        double air = lp * 0.05 * (0.5 + 0.5 * std::sin(kTwoPi * t / m.seconds));
        l = (l + bass) * swell * swell + air;
        r = (r + bass) * swell * swell + air;
        // 50 ms linear fades at both ends; for example t = 0.01 gives 0.2.
        double edge = std::min({1.0, t / 0.05, (m.seconds - t) / 0.05});
        out[2 * i] = float(std::clamp(l * edge, -1.0, 1.0));
        out[2 * i + 1] = float(std::clamp(r * edge, -1.0, 1.0));
    }
    return out;
}

std::vector<float> synthMusic(const MusicSpec& m) {
    if (m.style == MusicStyle::Pad) return synthPad(m);
    // One beat is 60 / bpm seconds, and four beats make a bar; at 96 bpm a beat is 0.625 s, so a
    // 10 s song is exactly 16 beats.
    size_t n = size_t(m.seconds * kRate);
    std::vector<float> out(n * 2, 0.0f);
    const int minor[8] = {0, 3, 7, 10, 12, 10, 7, 3};
    const int bassLine[4] = {0, -4, -2, -5};
    double beat = 60.0 / m.bpm;
    Noise rng{seedOf(m.file)};
    for (size_t i = 0; i < n; ++i) {
        double t = i / kRate;
        int b = int(t / beat);
        double tb = t - b * beat;
        // Cycles through bassLine once per bar; at 96 bpm, t = 3.0 s is beat 4, bar 1, offset -4.
        int bar = (b / 4) % 4;
        // bass: one note per bar
        double bass = std::sin(kTwoPi * midiFreq(m.rootNote - 12 + bassLine[bar]) * t) * 0.22 *
                      (0.6 + 0.4 * envelope(std::fmod(t, beat * 4), 0.02, beat * 4));
        // arpeggio: eighth notes
        double eighth = beat / 2;
        // Eight eighths make a bar, so minor[step % 8] plays the whole pattern once per bar, an
        // octave above the root and shifted by that bar's bass offset.
        int step = int(t / eighth);
        double te = t - step * eighth;
        double f = midiFreq(m.rootNote + 12 + bassLine[bar] + minor[step % 8]);
        double arp = (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t)) * 0.12 * envelope(te, 0.005, eighth);
        // soft pulse on each beat
        double kick = std::sin(kTwoPi * (50 + 60 * std::exp(-tb * 30)) * tb) * 0.25 * std::exp(-tb * 12);
        // The fmod term is zero halfway between eighths, so the noise ticks land on the off-beats.
        double hat = rng.next() * 0.03 * std::exp(-std::fmod(t + eighth / 2, eighth) * 60);
        // a fade at both ends keeps the loop point click-free
        double edge = std::min({1.0, t / 0.05, (m.seconds - t) / 0.05});
        // The arpeggio is weighted 0.8 left and 1.2 right, which places it off-centre.
        double l = (bass + arp * 0.8 + kick + hat) * edge, r = (bass + arp * 1.2 + kick + hat) * edge;
        out[2 * i] = float(std::clamp(l, -1.0, 1.0));
        out[2 * i + 1] = float(std::clamp(r, -1.0, 1.0));
    }
    return out;
}

}  // namespace

// Each entry gives file, kind, freq, freq2 and seconds. freq2 is the end of the sweep for Chirp,
// Burst and Whoosh, and the per-note ratio for Chime. Click, Blip, Thud, Squelch and Hum ignore
// it.
std::vector<SoundSpec> allSounds() {
    using K = SoundKind;
    return {
        {"click.wav", K::Click, 2200, 0, 0.05},
        {"click_soft.wav", K::Click, 1400, 0, 0.05},
        {"click_disabled.wav", K::Blip, 180, 0, 0.12},
        {"tick.wav", K::Click, 3200, 0, 0.03},
        {"whoosh_in.wav", K::Whoosh, 300, 1200, 0.4},
        {"whoosh_out.wav", K::Whoosh, 1200, 300, 0.4},
        {"jump.wav", K::Chirp, 220, 520, 0.18},
        {"land.wav", K::Thud, 90, 0, 0.2},
        {"step.wav", K::Thud, 160, 0, 0.08},
        {"tentacle_shoot.wav", K::Chirp, 700, 1500, 0.12},
        {"tentacle_release.wav", K::Chirp, 900, 400, 0.1},
        {"tentacle_connect.wav", K::Click, 900, 0, 0.06},
        {"grab.wav", K::Squelch, 300, 0, 0.15},
        {"eat.wav", K::Squelch, 180, 0, 0.3},
        {"chomp.wav", K::Squelch, 120, 0, 0.2},
        {"die.wav", K::Burst, 400, 60, 0.7},
        {"explode.wav", K::Burst, 200, 40, 0.9},
        {"shred.wav", K::Burst, 900, 200, 0.8},
        {"splat.wav", K::Squelch, 90, 0, 0.25},
        {"rope_tight.wav", K::Chirp, 140, 110, 0.15},
        {"walk_loop.wav", K::Hum, 70, 0, 1.0},
        {"run_loop.wav", K::Hum, 110, 0, 1.0},
        {"brake_loop.wav", K::Hum, 55, 0, 1.0},
        {"pull_loop.wav", K::Hum, 140, 0, 1.0},
        {"wind_loop.wav", K::Whoosh, 400, 400, 2.0},
        {"bunny_near_loop.wav", K::Hum, 330, 0, 1.0},
        {"map_draw_loop.wav", K::Whoosh, 2000, 2000, 1.0},
        {"blink_loop.wav", K::Hum, 660, 0, 1.0},
        {"chime_up.wav", K::Chime, 523.25, 1.26, 0.6},
        {"chime_down.wav", K::Chime, 783.99, 0.79, 0.6},
        {"chime_big.wav", K::Chime, 392.0, 1.5, 1.2},
        {"star.wav", K::Chime, 1046.5, 1.19, 0.4},
        {"lock_open.wav", K::Chirp, 300, 900, 0.35},
        {"brush.wav", K::Whoosh, 1500, 900, 0.3},
        {"dash.wav", K::Chirp, 200, 900, 0.25},
        {"text.wav", K::Blip, 880, 0, 0.06},
        {"hum_machine.wav", K::Hum, 50, 0, 1.0},
    };
}

// Each entry gives file, bpm, rootNote and seconds. seconds is 16 beats of 60 / bpm; for example
// 960 / 84 = 11.428571. synthPad does not read bpm.
std::vector<MusicSpec> allMusic() {
    return {
        {"zent_introscreen_gm.mp3", 84, 57, 11.428571},  // 4 bars at 84 bpm
        {"zent_cave_gm.mp3", 96, 52, 10.0},              // 4 bars at 96 bpm
        {"zent_sf_pitch_edit.mp3", 120, 55, 8.0},        // 4 bars at 120 bpm
        // The songs of the level order's nodes (levelSong, dwLevelSong, ambientSong).
        {"zent_tutorial_gm.mp3", 90, 60, 10.666667},     // 4 bars at 90 bpm
        {"zent_forest_gm.mp3", 104, 57, 9.230769},       // 4 bars at 104 bpm
        {"zent_ruins_gm.mp3", 112, 50, 8.571429},        // 4 bars at 112 bpm
        {"zent_boss_gm.mp3", 132, 45, 7.272727},         // 4 bars at 132 bpm
        {"zent_dark_world_gm.mp3", 76, 48, 12.631579},   // 4 bars at 76 bpm
        {"zent_ambient_gm.mp3", 60, 52, 16.0, MusicStyle::Pad},
    };
}

// Sweeping kinds accumulate `phase` sample by sample, so changing frequency never jumps the
// waveform. `lp` carries low-pass state between samples. u runs from 0 to 1 over the sound.
std::vector<float> synthesise(const SoundSpec& s) {
    size_t n = size_t(s.seconds * kRate);
    std::vector<float> out(n);
    Noise rng{seedOf(s.file)};
    double phase = 0, lp = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = i / kRate, u = t / s.seconds, v = 0;
        switch (s.kind) {
            case SoundKind::Click:
                v = std::sin(kTwoPi * s.freq * t) * std::exp(-t * 120) + rng.next() * 0.3 * std::exp(-t * 400);
                break;
            case SoundKind::Blip:
                v = (std::sin(kTwoPi * s.freq * t) > 0 ? 0.5 : -0.5) * envelope(t, 0.003, s.seconds);
                break;
            case SoundKind::Chirp: {
                // Linear sweep; jump.wav goes 220 to 520 Hz, so it is at 370 Hz halfway through.
                double f = s.freq + (s.freq2 - s.freq) * u;
                phase += kTwoPi * f / kRate;
                v = (std::sin(phase) + 0.25 * std::sin(2 * phase)) * envelope(t, 0.005, s.seconds) * 0.7;
                break;
            }
            case SoundKind::Thud: {
                // The pitch starts at three times freq and drops quickly towards freq.
                double f = s.freq * (1 + 2 * std::exp(-t * 40));
                phase += kTwoPi * f / kRate;
                v = std::sin(phase) * std::exp(-t * 18) + rng.next() * 0.15 * std::exp(-t * 80);
                break;
            }
            case SoundKind::Burst: {
                // The noise filter closes from 0.55 towards 0.05, so the burst darkens as it
                // fades.
                double cutoff = 0.05 + 0.5 * std::exp(-t * 4);
                lp += (rng.next() - lp) * cutoff;
                double f = s.freq + (s.freq2 - s.freq) * u;
                phase += kTwoPi * f / kRate;
                v = (lp * 1.6 + 0.35 * std::sin(phase)) * envelope(t, 0.004, s.seconds);
                break;
            }
            case SoundKind::Squelch: {
                // The pitch wobbles ±60% at 18 Hz.
                double f = s.freq * (1 + 0.6 * std::sin(kTwoPi * 18 * t));
                phase += kTwoPi * f / kRate;
                lp += (rng.next() - lp) * 0.2;
                v = (std::sin(phase) * 0.6 + lp * 0.6) * envelope(t, 0.01, s.seconds);
                break;
            }
            case SoundKind::Chime: {
                // Three notes, one per third of the length, each freq2 times the last: chime_up
                // plays 523.25, about 659.3 and about 830.7 Hz. tk restarts the decay for each
                // note.
                double third = s.seconds / 3;
                int k = std::min(2, int(t / third));
                double f = s.freq * std::pow(s.freq2, k), tk = t - k * third;
                v = (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 3 * f * t)) * std::exp(-tk * 7) * 0.45;
                break;
            }
            case SoundKind::Hum: {
                // whole cycles of every partial fit the length, so the loop is seamless
                double f = std::round(s.freq * s.seconds) / s.seconds;
                v = (std::sin(kTwoPi * f * t) * 0.35 + std::sin(kTwoPi * 2 * f * t) * 0.15 +
                     std::sin(kTwoPi * 3 * f * t) * 0.08) *
                    (0.85 + 0.15 * std::sin(kTwoPi * 4 * t / s.seconds));
                break;
            }
            case SoundKind::Whoosh: {
                double f = s.freq + (s.freq2 - s.freq) * u;
                // The filter opens with frequency; 400 Hz gives 0.054 and 2000 Hz gives 0.272,
                // capped at 0.5.
                double a = std::min(0.5, f / kRate * 6);
                lp += (rng.next() - lp) * a;
                // Equal frequencies mark the loops (wind, map drawing): flat level with 50 ms edge
                // fades; otherwise a half-sine swell.
                double shape = s.freq == s.freq2 ? std::min({1.0, t / 0.05, (s.seconds - t) / 0.05}) : std::sin(u * 3.14159265);
                v = lp * 1.4 * shape;
                break;
            }
        }
        // Clipped to ±1, then scaled so the peak is 0.8.
        out[i] = float(std::clamp(v, -1.0, 1.0) * 0.8);
    }
    return out;
}

// `&& ok` comes after each call, so every file is attempted after a failure; the result is false
// if any file failed.
bool writeSounds(const std::filesystem::path& dir) {
    bool ok = true;
    for (const auto& s : allSounds())
        ok = writeAudio(dir / s.file, synthesise(s), 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16) && ok;
    for (const auto& m : allMusic())
        ok = writeAudio(dir / m.file, synthMusic(m), 2, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) && ok;
    return ok;
}

}  // namespace content
