// Menu music and control sounds: friendly, quiet, never sharp.
#include <cmath>

#include "content/audio/SoundMakers.h"

namespace lapida::synth::sounds {

namespace {
using F = FilterType;

size_t at(double seconds) {
    return samplesFor(seconds);
}

Signal section(Signal s, float attack, float tau) {
    percussive(s, attack, tau);
    return s;
}
}  // namespace

PcmClip menuMusicLoop() {
    // Four bars in A minor at 100 BPM (a beat is exactly 26460 samples, so the loop length is
    // a whole number of beats): Am - F - C - E, plucked arpeggio, soft pad, bass, light drums
    // and a small bell tune. Notes ringing past the end fold onto the start.
    constexpr size_t kBeat = kSampleRate * 60 / 100;
    constexpr size_t kBar = 4 * kBeat;
    const double beat = static_cast<double>(kBeat) / kSampleRate;
    const int roots[4] = {45, 41, 48, 40};  // A2 F2 C3 E2
    const int chords[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {56, 59, 64}};
    const int arp[8] = {0, 1, 2, 1, 0, 1, 2, 3};
    Stereo ev;
    ev.left.assign(4 * kBar + samplesFor(3.0), 0.0f);
    ev.right.assign(ev.left.size(), 0.0f);
    for (int bar = 0; bar < 4; ++bar) {
        const size_t b0 = bar * kBar;
        // Pad: the chord on soft triangles, detuned one way on the left and the other on the
        // right for width.
        for (int side = 0; side < 2; ++side) {
            Signal pad;
            for (int n = 0; n < 3; ++n)
                mixInto(pad, tone(Wave::Triangle, 4 * beat + 0.4,
                                  midiHz(chords[bar][n]) * (side ? 1.0035 : 0.9965)));
            adsr(pad, 0.35f, 0.3f, 0.8f, 0.45f);
            mixInto(ev, pad, 0.06f, side ? 0.7f : -0.7f, b0);
        }
        // Bass on beats 1 and 3.
        for (int b = 0; b < 4; b += 2) {
            Signal bass = tone(Wave::Triangle, 0.8, midiHz(roots[bar]));
            mixInto(bass, tone(Wave::Sine, 0.8, midiHz(roots[bar] - 12)), 0.6f);
            percussive(bass, 0.006f, 0.3f);
            fadeOut(bass, 0.05f);
            mixInto(ev, bass, 0.5f, 0, b0 + b * kBeat);
        }
        // Plucked arpeggio in eighths.
        for (int e = 0; e < 8; ++e) {
            const int idx = arp[e];
            const int note = idx < 3 ? chords[bar][idx] + 12 : chords[bar][0] + 24;
            Signal p = pluck(midiHz(note), 0.9, 500 + bar * 8 + e, 0.995f);
            fadeIn(p, 0.002f);  // soft onset: no edge at the start of a note (or of the loop)
            fadeOut(p, 0.05f);
            mixInto(ev, p, 0.4f, (e % 2) ? 0.35f : -0.35f, b0 + e * kBeat / 2);
        }
        // Drums: kick on 1 and 3, soft snare on 2 and 4, hats on the off-beats.
        for (int b = 0; b < 4; ++b) {
            const size_t t = b0 + b * kBeat;
            if (b % 2 == 0) {
                mixInto(ev, section(tone(Wave::Sine, 0.25, 110, 42), 0.002f, 0.07f), 0.3f, 0, t);
            } else {
                Signal sn = noise(0.2, 600 + bar * 4 + b);
                filter(sn, F::Bandpass, 1800, 0, 0.8f);
                mixInto(sn, tone(Wave::Sine, 0.2, 190), 0.4f);
                mixInto(ev, section(sn, 0.001f, 0.06f), 0.16f, 0.1f, t);
            }
            Signal hat = noise(0.06, 700 + bar * 4 + b);
            filter(hat, F::Highpass, 7000);
            mixInto(ev, section(hat, 0.0005f, 0.018f), 0.07f, 0.3f, t + kBeat / 2);
        }
    }
    // Bell tune: (bar, beat, note, beats long).
    const double tune[][4] = {{0, 0, 76, 2}, {0, 2, 74, 1}, {0, 3, 72, 1}, {1, 0, 72, 2},
                              {1, 2, 69, 2}, {2, 0, 79, 2}, {2, 2, 76, 1}, {2, 3, 74, 1},
                              {3, 0, 71, 2}, {3, 2, 68, 2}};
    for (const auto& n : tune) {
        Signal b = bell(midiHz(n[2]), 2.0, 0.9f, n[3] * beat + 0.6, 0.45f, 1);
        fadeIn(b, 0.004f);
        fadeOut(b, 0.08f);
        mixInto(ev, b, 0.28f, 0.15f,
                static_cast<size_t>(n[0]) * kBar + static_cast<size_t>(n[1]) * kBeat);
    }
    return stereoLoop(std::move(ev), Stereo{}, 4 * kBar, 0, -6);
}

PcmClip button() {
    Signal s = section(tone(Wave::Sine, 0.09, 1400, 700), 0.0008f, 0.02f);
    mixInto(s, section(tone(Wave::Triangle, 0.09, 2800), 0.0005f, 0.007f), 0.25f);
    return oneShot(s, -6);
}

PcmClip slider() {
    Signal s = section(tone(Wave::Sine, 0.05, 2200), 0.0005f, 0.008f);
    return oneShot(s, -9);
}

PcmClip coin() {
    // The two-note chime: a short B5, then a ringing E6.
    Signal s(at(0.5), 0.0f);
    Signal a = tone(Wave::Square, 0.09, 987.77);
    filter(a, F::Lowpass, 4500);
    mixInto(a, tone(Wave::Sine, 0.09, 987.77), 0.6f);
    adsr(a, 0.002f, 0.02f, 0.8f, 0.01f);
    mixInto(s, a, 0.5f);
    Signal b = tone(Wave::Square, 0.42, 1318.51);
    filter(b, F::Lowpass, 4500);
    mixInto(b, tone(Wave::Sine, 0.42, 1318.51), 0.6f);
    percussive(b, 0.002f, 0.14f);
    mixInto(s, b, 0.5f, at(0.08));
    return oneShot(s, -4);
}

PcmClip cashRegister() {
    // Lever clunk, drawer slide, then the bell and a jingle of coins.
    Signal s(at(1.2), 0.0f);
    Signal clunk = noise(0.1, 801);
    filter(clunk, F::Lowpass, 1500);
    percussive(clunk, 0.001f, 0.025f);
    mixInto(clunk, section(tone(Wave::Sine, 0.1, 160, 90), 0.001f, 0.04f), 0.8f);
    mixInto(s, clunk, 0.8f);
    Signal slide = noise(0.16, 802);
    filter(slide, F::Bandpass, 700, 0, 1.2f);
    adsr(slide, 0.02f, 0.05f, 0.6f, 0.06f);
    mixInto(s, slide, 0.35f, at(0.08));
    Signal ching(at(1.2), 0.0f);
    mixInto(ching, bell(2093, 2.76, 1.3f, 1.0, 0.32f, 1), 0.45f, at(0.13));
    mixInto(ching, bell(3136, 1.5, 0.8f, 0.9, 0.22f, 1), 0.3f, at(0.13));
    for (int k = 0; k < 6; ++k)
        mixInto(ching, bell(3200 + 1200 * rnd(k, 803), 1.7, 0.6f, 0.12, 0.03f, 1), 0.12f,
                at(0.2 + 0.25 * rnd(k, 804)));
    filter(ching, F::Lowpass, 6500);
    mixInto(s, ching);
    return oneShot(s, -3);
}

}  // namespace lapida::synth::sounds
