// Sounds of a run. Effects stay short and soft-edged: low-passed noise, rounded saturation,
// no bare square waves, so they do not tire the ear when they repeat.
#include <algorithm>
#include <cmath>

#include "content/audio/SoundMakers.h"

namespace lapida::synth::sounds {

namespace {
using F = FilterType;

// Takes the signal by value and returns it, so a layer can be made, shaped and mixed in one
// expression while the caller's own copy stays as it was.
Signal section(Signal s, float attack, float tau) {
    percussive(s, attack, tau);
    return s;
}

size_t at(double seconds) {
    return samplesFor(seconds);
}

// An empty stereo buffer of the given length (so mixing never reallocates).
Stereo silence(double seconds) {
    Stereo s;
    s.left.assign(samplesFor(seconds), 0.0f);
    s.right.assign(s.left.size(), 0.0f);
    return s;
}
}  // namespace

// Gives a repeatable value in [0, 1) for a pair of numbers, so each sound comes out the same on
// every run. The salt separates the draws: one k with salts 1 and 2 gives unrelated length and
// pitch. Only 24 bits are kept, which a float holds exactly, so the largest result is 16777215 /
// 16777216 and never rounds up to 1.
float rnd(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

PcmClip oneShot(Signal s, float dbfs) {
    // Nothing above ~10 kHz: the top octave is where synthetic sounds get shrill.
    filter(s, F::Lowpass, 10000);
    // The offset goes before the fades; taking it out afterwards would lift the faded ends off
    // zero and bring back a click. Normalizing comes last because the filter and the fades can
    // change the peak.
    removeDc(s);
    fadeIn(s, 0.002f);
    fadeOut(s, 0.015f);
    normalize(s, dbfs);
    return toClip(s, false);
}

// Makes a seamless loop of steady noise. The signal must be longer than the loop by the fade,
// length + fade samples, since the surplus is what gets blended across the seam. There are no end
// fades here, as they would be heard as a dip on each pass.
PcmClip textureLoop(Signal s, size_t length, size_t fade, float dbfs) {
    crossfadeLoop(s, length, fade);
    removeDc(s);
    normalize(s, dbfs);
    return toClip(s, true);
}

// Joins two layers that need different seams. Events are single sounds whose tails wrap round to
// the start, so a groan still sounding at 4.6 s in a 4 s loop carries on at 0.6 s. Texture is
// continuous noise and is crossfaded instead. Either layer may be empty, but only the left channel
// is tested, so fill both channels or neither.
PcmClip stereoLoop(Stereo events, Stereo texture, size_t length, size_t fade, float dbfs) {
    Stereo out;
    out.left.assign(length, 0.0f);
    out.right.assign(length, 0.0f);
    if (!events.left.empty()) {
        foldTail(events.left, length);
        foldTail(events.right, length);
        mixInto(out.left, events.left);
        mixInto(out.right, events.right);
    }
    if (!texture.left.empty()) {
        crossfadeLoop(texture.left, length, fade);
        crossfadeLoop(texture.right, length, fade);
        mixInto(out.left, texture.left);
        mixInto(out.right, texture.right);
    }
    removeDc(out.left);
    removeDc(out.right);
    // The level is set after both layers are summed, because only the sum has the final peak.
    normalize(out, dbfs);
    return toClip(out, true);
}

PcmClip hordeLoop() {
    // Overlapping groans: sawtooth "voices" through vowel-like band-passes, swelling in and out.
    const double L = 4.0;
    // The extra 2.5 s holds the tails. The last groan starts before 40/11 + 0.2 = 3.84 s and lasts
    // under 2.2 s, so it ends by about 6.04 s, inside the 6.5 s buffer.
    Stereo ev = silence(L + 2.5);
    for (int k = 0; k < 11; ++k) {
        const double dur = 1.1 + 1.1 * rnd(k, 1);
        const double f0 = 70 + 65 * rnd(k, 2);
        Signal v = vibratoTone(Wave::Saw, dur, f0, f0 * (0.72 + 0.15 * rnd(k, 3)), 0.025f,
                               3.5f + 3 * rnd(k, 4), 1);
        // Copied before the first filter so that both band-passes work on the raw sawtooth;
        // filtering one after the other would leave little of either vowel peak.
        Signal formant2 = v;
        filter(v, F::Bandpass, 480 + 260 * rnd(k, 5), 0, 1.6f);
        filter(formant2, F::Bandpass, 1000 + 300 * rnd(k, 6), 0, 2.5f);
        mixInto(v, formant2, 0.45f);
        filter(v, F::Lowpass, 1800);
        adsr(v, 0.3f, 0.2f, 0.8f, 0.55f);
        // Starts are spread evenly, 4/11 = 0.36 s apart, plus up to 0.2 s of jitter. With groans
        // of at least 1.1 s, several always overlap. Pan stays between -0.8 and 0.8.
        mixInto(ev, v, 2.2f + 1.8f * rnd(k, 7), rnd(k, 8) * 1.6f - 0.8f,
                at(k * L / 11 + 0.2 * rnd(k, 9)));
    }
    const size_t fade = at(0.5);
    // Different seeds for left and right keep the two sides unrelated, which makes the bed sound
    // wide. The extra 0.5 s is the crossfade surplus and must match fade.
    Stereo bed{noise(L + 0.5, 101, Noise::Brown), noise(L + 0.5, 102, Noise::Brown)};
    for (Signal* s : {&bed.left, &bed.right}) {
        filter(*s, F::Lowpass, 320);
        scale(*s, 0.12f);
    }
    return stereoLoop(std::move(ev), std::move(bed), at(L), fade, -6);
}

PcmClip ambienceHouse() {
    // Room tone, a draught under the door and the odd creaking floorboard.
    const double L = 6.0;
    const size_t fade = at(0.6);
    Stereo tex{noise(L + 0.6, 201, Noise::Brown), noise(L + 0.6, 202, Noise::Brown)};
    uint32_t seed = 203;
    for (Signal* s : {&tex.left, &tex.right}) {
        filter(*s, F::Lowpass, 260);
        scale(*s, 0.5f);
        Signal wind = noise(L + 0.6, seed++, Noise::Pink);
        filter(wind, F::Bandpass, 420, 0, 0.8f);
        // One swell per loop: 1/6 per second over 6 s brings the tremolo back to the same point at
        // the seam. The seed has moved on for each side, so the two swells start at different
        // phases.
        tremolo(wind, static_cast<float>(1 / L), 0.6f, seed * 1.3f);
        mixInto(*s, wind, 0.6f);
    }
    Stereo ev = silence(L + 1);
    const double creaks[2] = {1.4, 4.2};
    for (int k = 0; k < 2; ++k) {
        // At 22 to 48 cycles per second the square wave is heard as separate ticks, and the narrow
        // band-pass turns each into a knock of wood.
        Signal c = tone(Wave::Square, 0.55, 22 + 6 * k, 40 + 8 * k, 1);
        filter(c, F::Bandpass, 850 + 250 * k, 0, 5);
        adsr(c, 0.06f, 0.1f, 0.7f, 0.2f);
        mixInto(ev, c, 1.2f, k ? 0.5f : -0.5f, at(creaks[k]));
    }
    return stereoLoop(std::move(ev), std::move(tex), at(L), fade, -12);
}

PcmClip ambienceRestaurant() {
    // Fridge hum, something frying, distant murmur and the clink of plates.
    const double L = 6.0;
    const size_t fade = at(0.6);
    // The loop below indexes four noise signals up to len with no check, so the lengths passed to
    // noise() have to cover the loop plus the fade.
    const size_t len = at(L) + fade;
    Stereo tex;
    uint32_t seed = 301;
    // 60, 120 and 180 Hz all fit a whole number of cycles into 6 s, so the hum meets itself in
    // phase at the crossfade. Another pitch or loop length could make it dip there.
    Signal hum = tone(Wave::Sine, L + 0.6, 60);
    mixInto(hum, tone(Wave::Sine, L + 0.6, 120), 0.5f);
    mixInto(hum, tone(Wave::Sine, L + 0.6, 180), 0.2f);
    scale(hum, 0.12f);
    // One flicker for the pan and one syllable rhythm for the room, shared by both sides.
    Signal flicker = noise(L + 0.6, seed++, Noise::White);
    smooth(flicker, 6);
    Signal syll = noise(L + 0.6, seed++, Noise::White);
    smooth(syll, 5);
    for (Signal* s : {&tex.left, &tex.right}) {
        // The seed advances for each side, so the hiss and murmur differ left and right while the
        // shared envelopes make them rise and fall together.
        Signal sizzle = noise(L + 0.6, seed++, Noise::White);
        filter(sizzle, F::Highpass, 3200);
        filter(sizzle, F::Lowpass, 8000);
        Signal murmur = noise(L + 0.6, seed++, Noise::Pink);
        filter(murmur, F::Bandpass, 520, 0, 1.2f);
        for (size_t i = 0; i < len; ++i) {
            sizzle[i] *= 0.5f + 6 * std::fabs(flicker[i]);
            murmur[i] *= 0.3f + 8 * std::fabs(syll[i]);
        }
        *s = hum;
        mixInto(*s, sizzle, 0.05f);
        mixInto(*s, murmur, 0.35f);
    }
    Stereo ev = silence(L + 1);
    for (int k = 0; k < 4; ++k) {
        Signal c = bell(2300 + 1100 * rnd(k, 31), 2.76, 1.2f, 0.45, 0.07f, 1);
        // The latest clink starts before 0.6 + 4.35 + 0.4 = 5.35 s and lasts 0.45 s, so all four
        // finish within the loop.
        mixInto(ev, c, 0.22f, rnd(k, 32) * 1.4f - 0.7f, at(0.6 + k * 1.45 + 0.4 * rnd(k, 33)));
    }
    return stereoLoop(std::move(ev), std::move(tex), at(L), fade, -12);
}

PcmClip ambienceGraveyard() {
    // Night wind, crickets and a distant owl.
    const double L = 8.0;
    const size_t fade = at(0.8);
    Stereo tex;
    uint32_t seed = 401;
    for (Signal* s : {&tex.left, &tex.right}) {
        Signal wind = noise(L + 0.8, seed++, Noise::Pink);
        filter(wind, F::Lowpass, 520);
        // The rates fit the 8 s loop: 0.25 gives two full swells and the whistle's 0.125 gives
        // one, so neither jumps at the seam.
        tremolo(wind, 0.25f, 0.5f, seed * 0.7f);
        Signal whistle = noise(L + 0.8, seed++, Noise::White);
        filter(whistle, F::Bandpass, 1150, 0, 7);
        tremolo(whistle, 0.125f, 0.9f, seed * 0.3f);
        *s = wind;
        mixInto(*s, whistle, 0.25f);
    }
    Stereo ev = silence(L + 1);
    for (int g = 0; g < 7; ++g) {
        const float pan = rnd(g, 41) < 0.5f ? -0.6f : 0.6f;
        for (int c = 0; c < 3; ++c) {
            // Pitch, pan and jitter depend on g alone, so the three chirps of a group sound like
            // one insect. They start 65 ms apart and last 30 ms, leaving gaps between them.
            Signal chirp = tone(Wave::Sine, 0.03, 4700 + 150 * rnd(g, 42));
            adsr(chirp, 0.005f, 0.01f, 0.8f, 0.012f);
            mixInto(ev, chirp, 0.07f, pan, at(0.3 + g * 1.12 + 0.2 * rnd(g, 43) + c * 0.065));
        }
    }
    // Each row is a start time and a length in seconds. The hoots end at 3.42, 3.9 and 4.33, so
    // they form a long, short, long call without overlapping.
    const double hoots[3][2] = {{3.0, 0.42}, {3.7, 0.2}, {3.95, 0.38}};
    for (const auto& h : hoots) {
        Signal owl = vibratoTone(Wave::Sine, h[1], 390, 350, 0.01f, 6, 1);
        mixInto(owl, vibratoTone(Wave::Sine, h[1], 780, 700, 0.01f, 6, 1), 0.15f);
        adsr(owl, 0.06f, 0.05f, 0.8f, 0.12f);
        mixInto(ev, owl, 0.3f, -0.35f, at(h[0]));
    }
    return stereoLoop(std::move(ev), std::move(tex), at(L), fade, -12);
}

PcmClip shot() {
    const double d = 0.24;
    Signal s = noise(d, 11);
    // The cutoff falls from 6500 to 700 Hz during the shot, so it opens bright and ends dull. The
    // sine drop and the pink tail decay more slowly and fill in behind this burst.
    filter(s, F::Lowpass, 6500, 700);
    percussive(s, 0.0005f, 0.022f);
    mixInto(s, section(tone(Wave::Sine, d, 170, 55), 0.001f, 0.05f), 0.9f);
    Signal tail = noise(d, 12, Noise::Pink);
    filter(tail, F::Bandpass, 900, 300, 0.8f);
    mixInto(s, section(tail, 0.002f, 0.07f), 0.6f);
    saturate(s, 1.6f);
    return oneShot(s, -3);
}

namespace {
// Shared recipe for both explosions. The crack and the sub take their decay from tau, so one
// number scales the whole blast: 0.45 gives about 0.11 s and 0.135 s. Noise uses seed, seed + 1
// and seed + 10 to seed + 17, so keep seeds of different blasts far enough apart not to share any.
Signal blast(double d, float bright, float tau, float subHz, uint32_t seed) {
    Signal rumble = noise(d, seed, Noise::Brown);
    filter(rumble, F::Lowpass, 900 * bright, 120);
    percussive(rumble, 0.004f, tau);
    Signal crack = noise(d, seed + 1);
    filter(crack, F::Lowpass, 5000 * bright, 300);
    percussive(crack, 0.001f, tau * 0.25f);
    mixInto(rumble, crack, 0.7f);
    // A short sub drop for weight; kept brief so the blast does not ring like a tone.
    mixInto(rumble, section(tone(Wave::Sine, d, subHz, subHz * 0.4f), 0.002f, tau * 0.3f), 0.5f);
    for (int k = 0; k < 8; ++k) {
        Signal debris = noise(0.04, seed + 10 + k);
        filter(debris, F::Bandpass, 1800 + 2200 * rnd(k, static_cast<int>(seed)), 0, 1.5f);
        percussive(debris, 0.001f, 0.008f);
        // Debris starts between 0.1 s and 0.1 s plus half the length, at most 0.9 s for d = 1.6
        // and 0.45 s for d = 0.7, so each 40 ms piece fits before the end.
        mixInto(rumble, debris, 0.12f, at(0.1 + d * 0.5 * rnd(k, 2 + static_cast<int>(seed))));
    }
    saturate(rumble, 2.0f);
    return rumble;
}
}  // namespace

PcmClip bombExplosion() {
    return oneShot(blast(1.6, 1.0f, 0.45f, 90, 21), -1.5f);
}

PcmClip bulletExplosion() {
    return oneShot(blast(0.7, 1.4f, 0.16f, 120, 51), -2);
}

PcmClip flamethrowerLoop() {
    const double L = 2.0;
    const size_t fade = at(0.25), len = at(L) + fade;
    Signal roar = noise(L + 0.25, 31, Noise::Pink);
    filter(roar, F::Bandpass, 650, 0, 0.6f);
    filter(roar, F::Lowpass, 2600);
    Signal flicker = noise(L + 0.25, 32);
    smooth(flicker, 9);
    // The 0.7 floor keeps the roar from dropping out when the flicker crosses zero.
    for (size_t i = 0; i < len; ++i) roar[i] *= 0.7f + 5 * std::fabs(flicker[i]);
    Signal body = noise(L + 0.25, 33, Noise::Brown);
    filter(body, F::Lowpass, 220);
    mixInto(roar, body, 0.8f);
    Signal hiss = noise(L + 0.25, 34);
    filter(hiss, F::Highpass, 3000);
    filter(hiss, F::Lowpass, 7000);
    mixInto(roar, hiss, 0.06f);
    for (int k = 0; k < 26; ++k) {
        Signal pop = noise(0.006, 35 + k);
        filter(pop, F::Bandpass, 2500, 0, 1.5f);
        mixInto(roar, pop, 0.3f, at(rnd(k, 36) * L));
    }
    // Cuts the signal to exactly loop plus fade, the length textureLoop() works with.
    roar.resize(len);
    return textureLoop(roar, at(L), fade, -6);
}

PcmClip death() {
    // Three falling, vowel-filtered notes and a heavy fall.
    Signal s(at(1.6), 0.0f);
    // Each row is start note, end note and start time. The first three hold their pitch for 0.27
    // s, starting 0.28 s apart; the fourth slides from 59 to 50 over 0.62 s. Subtracting 12 below
    // plays them all an octave lower.
    const double notes[4][3] = {{62, 62, 0.0}, {61, 61, 0.28}, {60, 60, 0.56}, {59, 50, 0.84}};
    for (int k = 0; k < 4; ++k) {
        const double dur = k == 3 ? 0.62 : 0.27;
        Signal v = vibratoTone(Wave::Saw, dur, midiHz(notes[k][0] - 12), midiHz(notes[k][1] - 12),
                               0.012f, 5.5f, 1);
        Signal f2 = v;
        filter(v, F::Bandpass, 700, 0, 1.4f);
        filter(f2, F::Bandpass, 1150, 0, 2.0f);
        mixInto(v, f2, 0.5f);
        adsr(v, 0.02f, 0.08f, 0.75f, k == 3 ? 0.3f : 0.06f);
        mixInto(s, v, 1, at(notes[k][2]));
    }
    Signal thud = section(tone(Wave::Sine, 0.3, 95, 38), 0.002f, 0.08f);
    Signal dust = noise(0.3, 61, Noise::Brown);
    filter(dust, F::Lowpass, 400);
    mixInto(thud, section(dust, 0.002f, 0.07f), 0.8f);
    // The fall lands at 1.28 s, while the last note, which ends at 1.46 s, is still fading. It is
    // over by 1.58 s, just inside the 1.6 s buffer.
    mixInto(s, thud, 0.9f, at(1.28));
    return oneShot(s, -3);
}

PcmClip hit() {
    const double d = 0.22;
    Signal s = section(tone(Wave::Sine, d, 220, 85), 0.001f, 0.045f);
    Signal grunt = tone(Wave::Saw, d, 165, 120);
    filter(grunt, F::Bandpass, 780, 0, 1.3f);
    adsr(grunt, 0.005f, 0.05f, 0.35f, 0.09f);
    mixInto(s, grunt, 0.6f);
    Signal smack = noise(d, 41);
    filter(smack, F::Lowpass, 3000, 600);
    mixInto(s, section(smack, 0.0005f, 0.018f), 0.6f);
    saturate(s, 1.3f);
    return oneShot(s, -3);
}

PcmClip pickup() {
    // A quick rising major arpeggio with a sparkle.
    Signal s(at(0.5), 0.0f);
    const int notes[4] = {84, 88, 91, 96};
    for (int k = 0; k < 4; ++k) {
        Signal n = tone(Wave::Sine, 0.3, midiHz(notes[k]));
        mixInto(n, tone(Wave::Triangle, 0.3, midiHz(notes[k] + 12)), 0.15f);
        percussive(n, 0.003f, 0.09f);
        // The last note starts at 0.165 s and ends at 0.465 s, and the sparkle ends at 0.48 s, so
        // the 0.5 s buffer holds both.
        mixInto(s, n, 0.6f, at(k * 0.055));
    }
    Signal sparkle = noise(0.4, 71);
    filter(sparkle, F::Highpass, 6500);
    adsr(sparkle, 0.05f, 0.1f, 0.4f, 0.2f);
    mixInto(s, sparkle, 0.05f, at(0.08));
    return oneShot(s, -4);
}

PcmClip digging() {
    // Two shovel strokes into dirt, with a few pebbles.
    Signal s(at(0.62), 0.0f);
    for (int k = 0; k < 2; ++k) {
        Signal scrape = noise(0.17, 81 + k);
        filter(scrape, F::Bandpass, 1900, 1100, 1.0f);
        adsr(scrape, 0.012f, 0.05f, 0.55f, 0.08f);
        Signal thud = noise(0.12, 83 + k, Noise::Brown);
        filter(thud, F::Lowpass, 500);
        percussive(thud, 0.002f, 0.045f);
        // The thud is shorter than the scrape and starts with it, so each stroke is finished as
        // one sound before being placed.
        mixInto(scrape, thud, 1.2f);
        mixInto(s, scrape, 1, at(k * 0.27));
    }
    for (int k = 0; k < 5; ++k) {
        Signal pebble = section(tone(Wave::Sine, 0.03, 2600 + 1200 * rnd(k, 84)), 0.0005f, 0.006f);
        mixInto(s, pebble, 0.12f, at(0.08 + 0.45 * rnd(k, 85)));
    }
    return oneShot(s, -3);
}

PcmClip shieldHit() {
    const double d = 0.3;
    // The vibrato runs at 38, far faster than the 3.5 to 6.5 used for voices, so it is heard as a
    // shimmer instead of a wobble in pitch.
    Signal s = section(vibratoTone(Wave::Sine, d, 1100, 380, 0.06f, 38, 1), 0.001f, 0.09f);
    mixInto(s, bell(1500, 1.41, 2.0f, d, 0.12f, 1), 0.35f);
    Signal fizz = noise(d, 91);
    filter(fizz, F::Highpass, 2500);
    filter(fizz, F::Lowpass, 7000);
    mixInto(s, section(fizz, 0.001f, 0.035f), 0.25f);
    return oneShot(s, -3);
}

PcmClip clockFreeze() {
    // Bells cascading down over an icy whoosh: time stops.
    Signal s(at(1.4), 0.0f);
    const int notes[5] = {96, 91, 88, 84, 79};
    for (int k = 0; k < 5; ++k)
        mixInto(s, bell(midiHz(notes[k]), 3.5, 1.5f, 1.0, 0.32f, 1), 0.4f, at(k * 0.08));
    Signal whoosh = noise(1.1, 95, Noise::Pink);
    filter(whoosh, F::Bandpass, 4200, 600, 0.9f);
    adsr(whoosh, 0.3f, 0.2f, 0.6f, 0.5f);
    mixInto(s, whoosh, 0.5f);
    // Softens only the bells and the whoosh; the low glide is mixed in afterwards and does not
    // pass through this filter.
    filter(s, F::Lowpass, 7000);
    Signal low = tone(Wave::Sine, 1.2, 220, 110);
    adsr(low, 0.1f, 0.2f, 0.6f, 0.6f);
    mixInto(s, low, 0.25f);
    return oneShot(s, -3);
}

PcmClip clockTickLoop() {
    // Tick and tock, one second per pair; both start after the seam and die out before it.
    Signal s(at(1.0), 0.0f);
    // The starts are half a second apart, so with a loop of exactly 1 s the beat stays even across
    // the seam: 0.004, 0.504, 1.004.
    const double when[2] = {0.004, 0.504};
    const double pitch[2] = {2600, 1900};
    for (int k = 0; k < 2; ++k) {
        Signal t = section(tone(Wave::Sine, 0.06, pitch[k]), 0.0005f, 0.012f);
        Signal click = noise(0.06, 97 + k);
        filter(click, F::Bandpass, static_cast<float>(pitch[k] * 1.2), 0, 3);
        mixInto(t, section(click, 0.0003f, 0.006f), 0.6f);
        fadeOut(t, 0.01f);
        mixInto(s, t, 1, at(when[k]));
    }
    // Both ticks are over by 0.564 s, so there is no tail to wrap; this call holds the loop to
    // exactly one second. The steps of oneShot() are not used because the clip has to be marked as
    // looping.
    foldTail(s, at(1.0));
    removeDc(s);
    normalize(s, -9);
    return toClip(s, true);
}

}  // namespace lapida::synth::sounds
