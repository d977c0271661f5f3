/*
 * Builds sounds as float sample buffers and turns them into 16-bit clips. Generators return a new
 * buffer, shaping passes such as envelopes and filters change one in place, and mixInto() layers
 * buffers at a sample offset. Levels may pass 1.0 on the way, but toClip() clamps them, so
 * normalising belongs after the last mix and before the conversion. Loops are also closed before
 * conversion, by foldTail() for ringing notes or crossfadeLoop() for continuous textures. No state
 * survives a call and noise is seeded, so equal arguments give equal samples.
 */
#include "content/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace lapida::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kFs = static_cast<float>(kSampleRate);

struct Rng {
    uint32_t s;
    // Zero is a fixed point of the xorshift steps in next(): a zero state would give the same
    // output for ever, so it is swapped for a nonzero constant.
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    float next() {  // -1 .. 1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The top 24 bits fit a float exactly, so the result runs from -1 to just under 1.
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
};

// sin(2 pi x) by a 9th-order polynomial after folding to a quarter period (error ~4e-6):
// libm's sin is most of the cost of baking the sounds.
float sin2pi(double x) {
    // Any phase is accepted, even a negative one, which bell() relies on when its modulation pulls
    // the phase back. For example 1.4 becomes 0.4, then 0.1, which has the same sine.
    x -= std::floor(x);
    if (x >= 0.5) x -= 1;
    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;
    const double a = x * kTwoPi, a2 = a * a;
    return static_cast<float>(
        a * (1 + a2 * (-1.0 / 6 + a2 * (1.0 / 120 + a2 * (-1.0 / 5040 + a2 / 362880)))));
}

// A steady sine by rotating a unit vector: two multiply-adds a sample, no sin().
struct Phasor {
    double c, s, cw, sw;
    Phasor(double hz, double phase)
        : c(std::cos(phase)),
          s(std::sin(phase)),
          cw(std::cos(kTwoPi * hz / kSampleRate)),
          sw(std::sin(kTwoPi * hz / kSampleRate)) {}
    float next() {
        const float v = static_cast<float>(s);
        // The new cosine waits in a temporary because the sine update still needs the old one. The
        // value returned was taken before the rotation, so the first sample is the sine of the
        // starting phase.
        const double nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
        return v;
    }
};

// Rounds off a jump of height 2 at the phase wrap, to reduce aliasing; t is the phase in [0, 1)
// and dt the phase step. It rises from 0 to 1 just before the wrap and from -1 to 0 just after. A
// saw at phase 0 thus gives -1 - (-1) = 0, the middle of its jump. With dt = 0 neither branch is
// taken, so nothing divides by zero.
float polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1);
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return static_cast<float>(t * t + t + t + 1);
    }
    return 0;
}

// Runs an oscillator whose frequency for sample i is freq(i).
template <class F>
Signal oscillate(Wave w, size_t n, float amp, F&& freq) {
    Signal out(n);
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
        constexpr double kInvRate = 1.0 / kSampleRate;
        // freq is called once per sample and in order, which the gliding callers need because
        // their lambdas advance a running frequency. The clamp keeps the pitch below half the
        // sample rate and lets a single subtraction wrap the phase.
        const double f = freq(i), dt = std::clamp(f * kInvRate, 0.0, 0.49);
        float v = 0;
        switch (w) {
            case Wave::Sine:
                v = sin2pi(ph);
                break;
            case Wave::Triangle:
                // Starts at -1, its trough, so a triangle opens with an edge unless an envelope or
                // fade follows.
                v = static_cast<float>(1 - 4 * std::fabs(ph - 0.5));
                break;
            case Wave::Saw:
                v = static_cast<float>(2 * ph - 1) - polyBlep(ph, dt);
                break;
            case Wave::Square: {
                v = ph < 0.5 ? 1.0f : -1.0f;
                v += polyBlep(ph, dt);
                // The falling edge sits at phase 0.5; shifting by half a period moves it to the
                // wrap, and the sign flips because this jump goes down.
                v -= polyBlep(std::fmod(ph + 0.5, 1.0), dt);
                break;
            }
        }
        out[i] = v * amp;
        ph += dt;
        if (ph >= 1) ph -= 1;
    }
    return out;
}

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Recomputes only the coefficients. The sample history is left alone, so filter() can retune
    // in mid-signal without restarting the filter.
    void set(FilterType t, float f, float q) {
        f = std::clamp(f, 10.0f, kFs * 0.45f);
        const float w0 = static_cast<float>(kTwoPi) * f / kFs;
        const float c = std::cos(w0), alpha = std::sin(w0) / (2 * std::max(q, 0.05f));
        const float a0 = 1 + alpha;
        switch (t) {
            case FilterType::Lowpass:
                b0 = (1 - c) / 2;
                b1 = 1 - c;
                b2 = (1 - c) / 2;
                break;
            case FilterType::Highpass:
                b0 = (1 + c) / 2;
                b1 = -(1 + c);
                b2 = (1 + c) / 2;
                break;
            case FilterType::Bandpass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        // Dividing by a0 here lets run() leave it out of every sample.
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    float run(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

size_t samplesFor(double seconds) {
    return static_cast<size_t>(std::llround(std::max(seconds, 0.0) * kSampleRate));
}

Signal tone(Wave w, double seconds, double f0, double f1, float amp) {
    const size_t n = samplesFor(seconds);
    if (w == Wave::Sine && f1 <= 0) {
        Signal out(n);
        Phasor p(f0, 0);
        for (float& v : out) v = p.next() * amp;
        return out;
    }
    if (f1 <= 0 || n < 2) return oscillate(w, n, amp, [f0](size_t) { return f0; });
    // A glide multiplies the frequency by a fixed ratio, so equal times cover equal musical
    // intervals. There are n - 1 steps between n samples, so the last one lands on f1: 110 to 42
    // Hz in 0.25 s is 11024 steps of about 0.999913. Both frequencies must be positive.
    const double r = std::pow(f1 / f0, 1.0 / static_cast<double>(n - 1));
    // One step early, because the lambda multiplies before it returns; the first sample is then
    // f0.
    double f = f0 / r;
    return oscillate(w, n, amp, [&f, r](size_t) { return f *= r; });
}

Signal vibratoTone(Wave w, double seconds, double f0, double f1, float depth, float rate,
                   float amp) {
    const size_t n = samplesFor(seconds);
    const double r = (f1 > 0 && n > 1) ? std::pow(f1 / f0, 1.0 / static_cast<double>(n - 1)) : 1.0;
    double f = f0 / r;
    Phasor lfo(rate, 0);
    return oscillate(w, n, amp, [&, r](size_t) {
        f *= r;
        // The vibrato scales only the returned value, not f, so it swings around the glide without
        // building up. A depth of 0.05 means 5% either way.
        return f * (1 + depth * lfo.next());
    });
}

Signal noise(double seconds, uint32_t seed, Noise kind, float amp) {
    Signal out(samplesFor(seconds));
    Rng r(seed);
    float b0 = 0, b1 = 0, b2 = 0, brown = 0;
    for (float& v : out) {
        const float w = r.next();
        switch (kind) {
            case Noise::White:
                v = w;
                break;
            case Noise::Pink:
                // Three-pole approximation of a -3 dB/octave slope.
                b0 = 0.99765f * b0 + w * 0.0990460f;
                b1 = 0.96300f * b1 + w * 0.2965164f;
                b2 = 0.57000f * b2 + w * 1.0526913f;
                v = (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
                break;
            case Noise::Brown:
                // The division leaks a little of the sum away each sample, which keeps the random
                // walk within -1 to 1 instead of letting it drift off.
                brown = (brown + 0.02f * w) / 1.02f;
                v = brown * 3.5f;
                break;
        }
        v *= amp;
    }
    return out;
}

// Plucked string by a recirculating delay line: a noise burst about one period long is replayed,
// and each pass averages neighbouring samples. That wears down high harmonics first, so the note
// mellows as it dies. A damping below 1 shortens the ring, and the length of at least 2 keeps a
// neighbour to average with.
Signal pluck(double freq, double seconds, uint32_t seed, float damping, float amp) {
    const size_t n = samplesFor(seconds);
    const size_t len =
        std::max<size_t>(2, static_cast<size_t>(std::lround(kSampleRate / freq - 0.5)));
    std::vector<float> line(len);
    Rng r(seed);
    float prev = 0;
    for (float& v : line) {
        prev = prev * 0.5f + r.next() * 0.5f;  // a slightly dull burst: less harsh attack
        v = prev;
    }
    Signal out(n);
    size_t idx = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t nxt = (idx + 1) % len;
        const float v = line[idx];
        line[idx] = damping * 0.5f * (line[idx] + line[nxt]);
        out[i] = v * amp;
        idx = nxt;
    }
    return out;
}

Signal bell(double fc, double ratio, float index, double seconds, float decay, float amp) {
    const size_t n = samplesFor(seconds);
    Signal out(n);
    // The level falls to 1/e every `decay` seconds, so the end is quiet but not zero; a caller
    // needing true silence must fade it.
    const double fall = std::exp(-1.0 / (decay * kSampleRate)), step = fc / kSampleRate;
    Phasor modulator(fc * ratio, 0);
    double env = amp, ph = 0;
    for (size_t i = 0; i < n; ++i) {
        const double left = 1 - static_cast<double>(i) / std::max<size_t>(n, 1);
        // The index is in radians while sin2pi() takes cycles, hence the division: 0.9 swings the
        // phase by up to 0.143 cycles. Its squared fade turns the bright strike into a plain sine
        // by the end.
        const double mod = index * left * left * modulator.next() / kTwoPi;
        out[i] = static_cast<float>(sin2pi(ph + mod) * env);
        env *= fall;
        ph += step;
        if (ph >= 1) ph -= 1;
    }
    return out;
}

void adsr(Signal& s, float attack, float decay, float sustain, float release) {
    const size_t n = s.size();
    const size_t a = std::min(samplesFor(attack), n), d = samplesFor(decay);
    // The release gets only what the attack leaves, so the two never overlap in a short signal. It
    // can overlap the decay, and multiplies it, so the level does not jump. With 7056 samples, an
    // attack of 882 and a release of 2646, it starts at sample 4410.
    const size_t r = std::min(samplesFor(release), n - a);
    const size_t relStart = n - r;
    for (size_t i = 0; i < n; ++i) {
        float e;
        if (i < a) {
            e = static_cast<float>(i) / std::max<size_t>(a, 1);
        } else if (i < a + d) {
            const float t = static_cast<float>(i - a) / std::max<size_t>(d, 1);
            e = sustain + (1 - sustain) * (1 - t) * (1 - t);
        } else {
            e = sustain;
        }
        if (i >= relStart) e *= static_cast<float>(n - i) / std::max<size_t>(r, 1);
        s[i] *= e;
    }
}

// Linear rise, then a fall to 1/e every tau seconds. With no attack the first branch is never
// entered, so a zero length is not divided by.
void percussive(Signal& s, float attack, float tau) {
    const size_t a = samplesFor(attack);
    const float fall = std::exp(-1.0f / (std::max(tau, 1e-4f) * kFs));
    float env = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i < a) {
            s[i] *= static_cast<float>(i) / a;
        } else {
            s[i] *= env;
            env *= fall;
        }
    }
}

void fadeIn(Signal& s, float seconds) {
    const size_t n = std::min(samplesFor(seconds), s.size());
    for (size_t i = 0; i < n; ++i) s[i] *= static_cast<float>(i) / n;
}

void fadeOut(Signal& s, float seconds) {
    const size_t n = std::min(samplesFor(seconds), s.size());
    // Walks back from the last sample, which is set to exactly zero. A fade longer than the signal
    // covers all of it.
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / n;
}

void tremolo(Signal& s, float rate, float depth, float phase) {
    Phasor lfo(rate, phase);
    for (float& v : s) v *= 1 + depth * lfo.next();
}

void filter(Signal& s, FilterType t, float f0, float f1, float q) {
    Biquad bq;
    bq.set(t, f0, q);
    if (f1 <= 0 || s.size() < 2) {
        for (float& v : s) v = bq.run(v);
        return;
    }
    const double k = std::log(f1 / f0) / static_cast<double>(s.size() - 1);
    for (size_t i = 0; i < s.size(); ++i) {
        // Retuning every 32 samples avoids the exponential and trigonometry on each one, in steps
        // of about 0.7 ms.
        if (i % 32 == 0) bq.set(t, static_cast<float>(f0 * std::exp(k * i)), q);
        s[i] = bq.run(s[i]);
    }
}

void smooth(Signal& s, float cutoff) {
    const float a = 1 - std::exp(-static_cast<float>(kTwoPi) * cutoff / kFs);
    float y = 0;
    for (float& v : s) v = y += a * (v - y);
}

void mixInto(Signal& dst, const Signal& src, float gain, size_t offset) {
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
    // The destination must not be the source itself: __restrict promises the compiler that the two
    // buffers do not overlap.
    float* __restrict d = dst.data() + offset;
    const float* __restrict x = src.data();
    const size_t n = src.size();
    for (size_t i = 0; i < n; ++i) d[i] += x[i] * gain;
}

void mixInto(Stereo& dst, const Signal& src, float gain, float pan, size_t offset) {
    // Constant-power panning: the squared gains of both sides add up to the same total anywhere.
    // The 1.41421 makes the centre equal to `gain` on each side, so a hard-panned sound reaches
    // 1.41 times that on one side.
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1) * 0.785398f;  // 0 .. pi/2
    mixInto(dst.left, src, gain * std::cos(a) * 1.41421f, offset);
    mixInto(dst.right, src, gain * std::sin(a) * 1.41421f, offset);
    const size_t n = std::max(dst.left.size(), dst.right.size());
    dst.left.resize(n, 0.0f);
    dst.right.resize(n, 0.0f);
}

void scale(Signal& s, float g) {
    for (float& v : s) v *= g;
}

void saturate(Signal& s, float drive) {
    // Maps an input of 1 back to 1 whatever the drive, which must not be zero.
    const float norm = std::tanh(drive);
    for (float& v : s) v = std::tanh(v * drive) / norm;
}

void removeDc(Signal& s) {
    if (s.empty()) return;
    double sum = 0;
    for (float v : s) sum += v;
    const float m = static_cast<float>(sum / s.size());
    // The ends shift too, so a signal that began at zero may no longer do so until it is faded.
    for (float& v : s) v -= m;
}

float peak(const Signal& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

void normalize(Signal& s, float dbfs) {
    const float p = peak(s);
    if (p > 0) scale(s, std::pow(10.0f, dbfs / 20) / p);
}

void normalize(Stereo& s, float dbfs) {
    // One gain for both sides, taken from the louder, keeps the stereo balance. Silence is left as
    // it is.
    const float p = std::max(peak(s.left), peak(s.right));
    if (p <= 0) return;
    const float g = std::pow(10.0f, dbfs / 20) / p;
    scale(s.left, g);
    scale(s.right, g);
}

void foldTail(Signal& s, size_t length) {
    if (length == 0) return;
    // The modulo lets a tail longer than the loop wrap more than once: with length 4, samples 4 to
    // 7 land on 0 to 3 and sample 8 on 0 again.
    for (size_t i = length; i < s.size(); ++i) s[i % length] += s[i];
    s.resize(length, 0.0f);
}

void crossfadeLoop(Signal& s, size_t length, size_t fade) {
    s.resize(std::max(s.size(), length + fade), 0.0f);
    for (size_t i = 0; i < fade; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / fade * 1.5707963f;
        // The samples past the cut fade out over the start, so sample 0 is nearly s[length], the
        // natural successor of the loop's last sample. Sine and cosine keep the power even for
        // unrelated material such as noise. A fade longer than `length` would be cut off before it
        // finished.
        s[i] = s[i] * std::sin(t) + s[length + i] * std::cos(t);
    }
    s.resize(length);
}

namespace {
int16_t toPcm(float v) {
    const float x = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    // The cast drops the fraction, so half a step away from zero is added first to round to
    // nearest; full scale still ends at 32767.
    return static_cast<int16_t>(x >= 0 ? x + 0.5f : x - 0.5f);
}
}  // namespace

PcmClip toClip(const Signal& mono, bool loops) {
    PcmClip c;
    c.channels = 1;
    c.loops = loops;
    c.samples.reserve(mono.size());
    for (float v : mono) c.samples.push_back(toPcm(v));
    return c;
}

PcmClip toClip(const Stereo& st, bool loops) {
    PcmClip c;
    c.channels = 2;
    c.loops = loops;
    const size_t n = std::min(st.left.size(), st.right.size());
    c.samples.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        c.samples.push_back(toPcm(st.left[i]));
        c.samples.push_back(toPcm(st.right[i]));
    }
    return c;
}

double midiHz(double note) {
    // Note 69 is 440 Hz and 12 steps double the pitch, so note 57 gives 220 Hz. Fractional notes
    // work too.
    return 440.0 * std::pow(2.0, (note - 69) / 12);
}

}  // namespace lapida::synth
