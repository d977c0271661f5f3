#pragma once
// A small synthesiser toolkit for baking the game's sounds at start-up. Everything works on
// float signals at kSampleRate (nominal range -1..1); times are in seconds, frequencies in Hz.
// Randomness comes only from explicit seeds, so every clip is the same on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "content/audio/PcmClip.h"

namespace lapida::synth {

using Signal = std::vector<float>;

struct Stereo {
    Signal left, right;
    size_t size() const { return left.size(); }
};

/// Number of samples in `seconds` (rounded to nearest).
size_t samplesFor(double seconds);

// --- sources ---

enum class Wave { Sine, Triangle, Saw, Square };

/// An oscillator gliding exponentially from f0 to f1 over `seconds` (f1 <= 0: steady f0).
/// Saw and square are band-limited (PolyBLEP), so sweeps do not alias harshly.
Signal tone(Wave w, double seconds, double f0, double f1 = 0, float amp = 1);

/// Vibrato: the same as tone() with the pitch wobbling by `depth` (fraction of the frequency)
/// at `rate` Hz.
Signal vibratoTone(Wave w, double seconds, double f0, double f1, float depth, float rate,
                   float amp = 1);

enum class Noise { White, Pink, Brown };
/// Noise in about -1..1.
Signal noise(double seconds, uint32_t seed, Noise kind = Noise::White, float amp = 1);

/// A plucked string (Karplus-Strong): bright attack, natural decay.
Signal pluck(double freq, double seconds, uint32_t seed, float damping = 0.996f, float amp = 1);

/// Frequency-modulation bell: carrier `fc`, modulator fc * ratio, modulation index decaying
/// from `index` to 0 over the note; amplitude decays with time constant `decay`.
Signal bell(double fc, double ratio, float index, double seconds, float decay, float amp = 1);

// --- envelopes ---

/// Linear attack, exponential-ish decay to `sustain`, sustain, linear release at the end.
void adsr(Signal& s, float attack, float decay, float sustain, float release);
/// Attack then exponential decay with time constant `tau`.
void percussive(Signal& s, float attack, float tau);
void fadeIn(Signal& s, float seconds);
void fadeOut(Signal& s, float seconds);
/// Multiplies by 1 + depth * sin(2 pi rate t + phase): tremolo, flicker, swells.
void tremolo(Signal& s, float rate, float depth, float phase = 0);

// --- filters ---

enum class FilterType { Lowpass, Highpass, Bandpass };
/// Two-pole (biquad) filter, cutoff gliding exponentially from f0 to f1 (f1 <= 0: fixed).
void filter(Signal& s, FilterType t, float f0, float f1 = 0, float q = 0.707f);
/// Gentle one-pole low-pass.
void smooth(Signal& s, float cutoff);

// --- mixing and levels ---

/// dst[offset + i] += src[i] * gain, growing dst when needed.
void mixInto(Signal& dst, const Signal& src, float gain = 1, size_t offset = 0);
/// Adds a mono signal to both channels with constant-power panning (-1 left .. 1 right).
void mixInto(Stereo& dst, const Signal& src, float gain, float pan, size_t offset = 0);
void scale(Signal& s, float g);
/// Soft saturation (tanh) with `drive`; keeps peaks rounded instead of clipped.
void saturate(Signal& s, float drive);
/// Subtracts the mean (no DC offset; keeps a loop's seam intact).
void removeDc(Signal& s);
/// Peak absolute value.
float peak(const Signal& s);
/// Scales so the peak is at `dbfs` (for example -3).
void normalize(Signal& s, float dbfs);
void normalize(Stereo& s, float dbfs);

// --- loops ---

/// For event-built loops rendered past their end: adds everything after `length` back onto
/// the start (notes ringing over the seam continue into the next pass) and truncates.
void foldTail(Signal& s, size_t length);
/// For continuous textures rendered `length` + `fade` long: blends the overhang into the start
/// with an equal-power crossfade and truncates to `length`, so the end runs into the start.
void crossfadeLoop(Signal& s, size_t length, size_t fade);

// --- output ---

PcmClip toClip(const Signal& mono, bool loops);
PcmClip toClip(const Stereo& st, bool loops);

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double midiHz(double note);

}  // namespace lapida::synth
