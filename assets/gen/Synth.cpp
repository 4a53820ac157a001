/*
 * Synthesises song audio straight into stereo Buses. Each instrument function renders one note or
 * hit from oscillators, noise, filters and envelopes and adds it into a bus at a sample offset.
 * The effects (Reverb, PingPongDelay, Duck) read a whole bus as a loop, running twice or wrapping
 * indices so the end carries into the start. Master then sets loudness and limits peaks in place.
 * Noise comes from an Rng seeded from the hit's position or from a seed the caller gives.
 */
#include "assets/gen/Synth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace gen {

namespace {

// State-variable filter (trapezoidal), stable under fast cutoff changes.
struct Svf {
  // ic1 and ic2 are the two integrator states; g, k and a1 to a3 are coefficients that Set
  // recomputes.
  double ic1 = 0, ic2 = 0, g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
  void Set(double cutoff, double q) {
    // Kept between 20 Hz and 0.45 of the sample rate, below the pole of tan at half the rate.
    cutoff = Clamp(cutoff, 20.0, kRate * 0.45);
    g = std::tan(Pi * cutoff / kRate);
    // k = 1/q is the damping; a higher q gives a narrower, more resonant peak.
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // Advances one sample and produces low, band and high outputs together; Low, Band and High each
  // call Run, so each call moves the filter on by one sample.
  void Run(double v0, double& lp, double& bp, double& hp) {
    double v3 = v0 - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = v0 - k * v1 - v2;
  }
  double Low(double v) { double l, b, h; Run(v, l, b, h); return l; }
  double Band(double v) { double l, b, h; Run(v, l, b, h); return b; }
  double High(double v) { double l, b, h; Run(v, l, b, h); return h; }
};

// Correction for a step at phase 0, with t the phase and dt the phase step per sample: within one
// step after the wrap it rises from -1 to 0, within one step before it from 0 to 1, and elsewhere
// it is 0.
double PolyBlep(double t, double dt) {
  if (t < dt) { t /= dt; return t + t - t * t - 1; }
  if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
  return 0;
}

// Truncation goes towards zero, so negative values are stepped down; e.g. -0.3 truncates to 0,
// which is above x, giving -1.
inline double FastFloor(double x) {
  double t = static_cast<double>(static_cast<int64_t>(x));
  return t > x ? t - 1 : t;
}

// 4097 entries: the last equals sin(2π), so interpolation at index 4095 can read i + 1 without
// wrapping.
const std::vector<double> kSineTable = [] {
  std::vector<double> t(4097);
  for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(2 * Pi * static_cast<double>(i) / 4096);
  return t;
}();

// Sine of a phase in cycles, from a table: fast, and its error lies far below audibility.
inline double Sin01(double phase) {
  // x lies in [0, 4096); the clamp catches a fractional part that rounds up to 1.
  double x = (phase - FastFloor(phase)) * 4096;
  size_t i = static_cast<size_t>(x);
  if (i >= 4096) i = 4095;
  double f = x - static_cast<double>(i);
  return kSineTable[i] + (kSineTable[i + 1] - kSineTable[i]) * f;
}

// exp(-t / tau) sample by sample.
struct Decay {
  // k = exp(-1 / (tau * rate)), so v falls to 1/e after tau seconds; Next returns before
  // multiplying, so the first value is exactly 1.
  double v = 1, k;
  explicit Decay(double tau) : k(std::exp(-1.0 / (tau * kRate))) {}
  double Next() { double r = v; v *= k; return r; }
};

// Attack, decay towards sustain while the key is held, squared fade over the release after it.
struct Adsr {
  // held, attack and release are in samples; attack and release are at least 1, so the divisions
  // below never divide by zero.
  Adsr(double heldSeconds, double a, double d, double s, double r)
      : held(static_cast<int64_t>(heldSeconds * kRate)), attack(std::max<int64_t>(1, static_cast<int64_t>(a * kRate))),
        release(std::max<int64_t>(1, static_cast<int64_t>(r * kRate))), sustain(s), decay(d) {}
  double Next() {
    double level;
    // The decay is not advanced during the attack, so it starts from full level when the attack
    // ends.
    if (i < attack) level = static_cast<double>(i) / attack;
    else level = sustain + (1 - sustain) * decay.Next();
    // The level is latched when the key is let go, then fades as releaseFrom * fade² over the
    // release; e.g. halfway through, fade = 0.5 gives a quarter of the latched level. A held time
    // of zero latches the ramp's 0 and stays silent.
    if (i == held) releaseFrom = level;
    double out = level;
    if (i >= held) {
      double fade = 1 - static_cast<double>(i - held) / release;
      out = fade > 0 ? releaseFrom * fade * fade : 0.0;
    }
    ++i;
    return out;
  }
  int64_t held, attack, release, i = 0;
  double sustain, releaseFrom = 0;
  Decay decay;
};

struct Osc {
  double phase = 0;
  // Naive ramp from -1 to 1, with the PolyBLEP subtracted at the wrap to soften the jump.
  double Saw(double hz) {
    double dt = hz / kRate;
    double v = 2 * phase - 1 - PolyBlep(phase, dt);
    phase += dt; if (phase >= 1) phase -= 1;
    return v;
  }
  double Square(double hz) {
    double dt = hz / kRate;
    double p2 = phase + 0.5; if (p2 >= 1) p2 -= 1;
    // +1 for the first half-cycle and -1 for the second, with corrections at both jumps: phase 0
    // through phase, and 0.5 through p2.
    double v = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(p2, dt);
    phase += dt; if (phase >= 1) phase -= 1;
    return v;
  }
  double Sine(double hz) {
    double v = Sin01(phase);
    // FastFloor keeps the phase in 0..1 on every step.
    phase += hz / kRate; phase -= FastFloor(phase);
    return v;
  }
};

// Constant-power pan: the angle runs 0..π/2 and the gains are scaled by √2, so pan 0 gives 1 on
// both sides and pan -1 gives gl ≈ 1.414, gr = 0.
void PanGains(double pan, double& gl, double& gr) {
  double a = (Clamp(pan, -1.0, 1.0) + 1) * Pi / 4;
  gl = std::cos(a) * 1.41421356;
  gr = std::sin(a) * 1.41421356;
}

double Noise(Rng& rng) { return rng.Unit() * 2 - 1; }

int64_t Seconds(double s) { return static_cast<int64_t>(s * kRate); }

}  // namespace

// Adds other into this bus for this bus's length; other must be at least as long.
void Bus::Mix(const Bus& other, double gain) {
  for (size_t i = 0; i < l.size(); ++i) {
    l[i] += other.l[i] * gain;
    r[i] += other.r[i] * gain;
  }
}

// Note 69 is 440 Hz and 12 notes double the frequency; e.g. 81 gives 880 Hz.
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void Kick(Bus& b, int64_t at, double vel, double punch) {
  const int64_t n = Seconds(0.5);
  double phase = 0;
  Svf click;
  click.Set(3000, 0.7);
  Rng rng(static_cast<uint64_t>(at) * 3 + 1);
  Decay sweep(0.03), sweep2(0.12), body(0.22), tick(0.004);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Pitch starts at 46 + 120 * punch + 30 Hz (196 Hz with punch 1) and falls towards 46 Hz as
    // both sweeps decay.
    double hz = 46 + 120 * punch * sweep.Next() + 30 * sweep2.Next();
    phase += hz / kRate;
    // A 1.5 ms ramp starts the tone from zero.
    double tone = Sin01(phase) * body.Next() * std::min(1.0, t / 0.0015);
    double click0 = click.Low(Noise(rng)) * tick.Next() * 0.5 * punch;
    // The last 400 samples fade linearly, so the hit ends at zero.
    double fade = i > n - 400 ? (n - i) / 400.0 : 1.0;
    // tanh saturates the sum, with 1.4 driving it harder before the level scaling.
    double v = std::tanh(1.4 * (tone + click0)) * vel * 0.9 * fade;
    b.Add(at + i, v, v);
  }
}

void Snare(Bus& b, int64_t at, double vel, double pan) {
  const int64_t n = Seconds(0.35);
  Svf band, high;
  band.Set(2600, 0.6);
  high.Set(900, 0.7);
  Osc a, c;
  Rng rng(static_cast<uint64_t>(at) * 5 + 2);
  double gl, gr;
  PanGains(pan, gl, gr);
  Decay toneEnv(0.06), noiseEnv(0.11);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Two sines, the lower one sliding down 20 Hz per second.
    double tone = (a.Sine(190 - 20 * t) * 0.6 + c.Sine(330) * 0.3) * toneEnv.Next();
    // Each filter draws its own noise sample, so the two noise layers are independent.
    double noise = band.Band(Noise(rng)) * 1.2 + high.High(Noise(rng)) * 0.35;
    noise *= noiseEnv.Next();
    double fade = i > n - 300 ? (n - i) / 300.0 : 1.0;
    double v = (tone + noise) * std::min(1.0, t / 0.001) * vel * 0.6 * fade;
    b.Add(at + i, v * gl, v * gr);
  }
}

void Clap(Bus& b, int64_t at, double vel, double pan) {
  const int64_t n = Seconds(0.3);
  Svf band;
  band.Set(1300, 1.2);
  Rng rng(static_cast<uint64_t>(at) * 7 + 3);
  double gl, gr;
  PanGains(pan, gl, gr);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Three quick slaps, then the tail.
    double env = 0;
    // Three bursts 11 ms apart, each decaying with a 6 ms time constant, then a 90 ms tail at 0.8
    // from the third burst on; the envelope is their maximum.
    for (double s : {0.0, 0.011, 0.022})
      if (t >= s) env = std::max(env, std::exp(-(t - s) / 0.006));
    if (t >= 0.022) env = std::max(env, 0.8 * std::exp(-(t - 0.022) / 0.09));
    double fade = i > n - 300 ? (n - i) / 300.0 : 1.0;
    double v = band.Band(Noise(rng)) * env * std::min(1.0, t / 0.0005) * vel * 1.3 * fade;
    b.Add(at + i, v * gl, v * gr);
  }
}

void HiHat(Bus& b, int64_t at, double vel, bool open, double pan, uint32_t seed) {
  const double decay = open ? 0.22 : 0.035;
  // Six time constants long, by which point exp(-6) leaves about 0.25 % of the start.
  const int64_t n = Seconds(decay * 6);
  Svf high, band;
  high.Set(7000, 0.7);
  band.Set(10500, 0.9);
  Rng rng(seed);
  // Metallic partials under the noise.
  static const double kPartials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Osc osc[6];
  double gl, gr;
  PanGains(pan, gl, gr);
  Decay env(decay);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double metal = 0;
    // Six square partials scaled by 8.1, placing them between about 1.7 kHz and 6.5 kHz.
    for (int k = 0; k < 6; ++k) metal += osc[k].Square(kPartials[k] * 8.1);
    double v = high.High(Noise(rng) * 0.8 + band.Band(metal * 0.15));
    double fade = i > n - 200 ? (n - i) / 200.0 : 1.0;
    v *= env.Next() * std::min(1.0, t / 0.0007) * vel * 0.55 * fade;
    b.Add(at + i, v * gl, v * gr);
  }
}

void Shaker(Bus& b, int64_t at, double vel, double pan, uint32_t seed) {
  const int64_t n = Seconds(0.16);
  Svf band;
  band.Set(6500, 1.0);
  Rng rng(seed);
  double gl, gr;
  PanGains(pan, gl, gr);
  Decay tail(0.04);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // A 12 ms linear rise multiplied by a 40 ms decay.
    double env = std::min(1.0, t / 0.012) * tail.Next();
    double fade = i > n - 200 ? (n - i) / 200.0 : 1.0;
    double v = band.Band(Noise(rng)) * env * vel * 0.55 * fade;
    b.Add(at + i, v * gl, v * gr);
  }
}

void Crash(Bus& b, int64_t at, double vel) {
  const int64_t n = Seconds(2.6);
  Svf hl, hr;
  hl.Set(4500, 0.6);
  hr.Set(4700, 0.6);
  Rng rng(static_cast<uint64_t>(at) * 11 + 5);
  Decay slow(0.5), fast(0.12);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::min(1.0, t / 0.002) * (0.6 * slow.Next() + 0.4 * fast.Next());
    double fade = i > n - 2000 ? (n - i) / 2000.0 : 1.0;
    double g = env * vel * 0.35 * fade;
    // Left and right filter separate noise draws at slightly different cutoffs, so the channels
    // differ.
    b.Add(at + i, hl.High(Noise(rng)) * g, hr.High(Noise(rng)) * g);
  }
}

void Riser(Bus& b, int64_t at, int64_t length, double vel) {
  Svf fl, fr;
  Rng rng(static_cast<uint64_t>(at) * 13 + 7);
  for (int64_t i = 0; i < length; ++i) {
    double x = static_cast<double>(i) / length;
    // Retuned every 8 samples; the cutoff rises exponentially from 300 Hz towards 8 kHz, e.g.
    // halfway (x = 0.5) gives about 1549 Hz.
    if (i % 8 == 0) {
      double cutoff = 300 * std::pow(8000.0 / 300.0, x);
      fl.Set(cutoff, 2.0);
      fr.Set(cutoff * 1.06, 2.0);
    }
    // Gain grows as x² over the length, with the last 30 ms faded to zero.
    double fadeOut = std::min(1.0, (length - i) / static_cast<double>(Seconds(0.03)));
    double g = x * x * vel * 0.5 * fadeOut;
    b.Add(at + i, fl.Band(Noise(rng)) * g, fr.Band(Noise(rng)) * g);
  }
}

void Bass(Bus& b, int64_t at, int64_t length, double note, double vel, double brightness) {
  const double rel = 0.06;
  // The note renders for its held length plus the release.
  const int64_t n = length + Seconds(rel);
  const double hz = MidiHz(note);
  Osc saw, sub;
  Svf lp;
  Adsr env(static_cast<double>(length) / kRate, 0.004, 0.3, 0.75, rel);
  // Next runs every fourth sample, so dividing tau by 4 keeps a 0.08 s time constant in real time.
  Decay filterEnv(0.08 / 4);  // advanced once every four samples
  for (int64_t i = 0; i < n; ++i) {
    // Cutoff is hz * (1.5 + brightness * (2 + 10 * env)); with brightness 0.25 it starts at 4.5 ×
    // hz and settles to 2 × hz.
    if (i % 4 == 0) lp.Set(hz * (1.5 + brightness * (2 + 10 * filterEnv.Next())), 0.9);
    double v = lp.Low(saw.Saw(hz) * 0.7 + sub.Sine(hz) * 0.8);
    v *= env.Next() * vel * 0.55;
    b.Add(at + i, v, v);
  }
}

void Pad(Bus& b, int64_t at, int64_t length, double note, double vel, double cutoff) {
  const double rel = 1.4;
  const int64_t n = length + Seconds(rel);
  const double hz = MidiHz(note);
  // Three saws per channel, detuned in semitones; the right channel mirrors the detune scaled by
  // 1.1 and uses other start phases, so the channels differ.
  const double detune[3] = {-0.11, 0.0, 0.12};  // semitones
  Osc ol[3], orr[3];
  double hzl[3], hzr[3];
  for (int k = 0; k < 3; ++k) {
    hzl[k] = hz * std::pow(2.0, detune[k] / 12);
    hzr[k] = hz * std::pow(2.0, -detune[k] / 12 * 1.1);
    ol[k].phase = 0.13 * k + 0.05;
    orr[k].phase = 0.29 * k + 0.41;
  }
  Svf fl, fr;
  Adsr env(static_cast<double>(length) / kRate, 0.7, 2.0, 0.8, rel);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    if (i % 8 == 0) {
      // Every 8 samples the cutoff is moved ±25 % by a 0.15 Hz sine, the right channel 4 % higher.
      double c = cutoff * (1 + 0.25 * Sin01(0.15 * t));
      fl.Set(c, 0.8);
      fr.Set(c * 1.04, 0.8);
    }
    double sl = 0, sr = 0;
    for (int k = 0; k < 3; ++k) {
      sl += ol[k].Saw(hzl[k]);
      sr += orr[k].Saw(hzr[k]);
    }
    double e = env.Next() * vel * 0.12;
    b.Add(at + i, fl.Low(sl) * e, fr.Low(sr) * e);
  }
}

void EPiano(Bus& b, int64_t at, int64_t length, double note, double vel, double pan) {
  const double rel = 0.35;
  const int64_t n = length + Seconds(rel);
  const double hz = MidiHz(note);
  double pc = 0, pm = 0, pt = 0;
  double gl, gr;
  PanGains(pan, gl, gr);
  Adsr env(static_cast<double>(length) / kRate, 0.002, 1.4, 0.0, rel);
  Decay indexEnv(0.35), tineEnv(0.015);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Two-operator FM: the modulator at the carrier frequency has an index decaying from 2.35 to
    // 0.35, and a 14× tine decays within about 15 ms for the struck attack.
    double index = 2.0 * indexEnv.Next() + 0.35;
    double tine = 0.8 * tineEnv.Next();
    double mod = Sin01(pm) * index + Sin01(pt) * tine;
    // mod is in radians, so it is divided by 2π to add to a phase in cycles.
    double v = Sin01(pc + mod / (2 * Pi));
    pc += hz / kRate; pm += hz / kRate; pt += hz * 14 / kRate;
    pc -= FastFloor(pc); pm -= FastFloor(pm); pt -= FastFloor(pt);
    double e = env.Next() * vel * 0.32;
    // Gentle tremolo across the stereo field.
    double trem = 0.15 * Sin01(4.5 * t);
    // A 4.5 Hz tremolo of ±15 % moves left and right in opposite directions.
    b.Add(at + i, v * e * gl * (1 + trem), v * e * gr * (1 - trem));
  }
}

void Bell(Bus& b, int64_t at, double note, double vel, double pan) {
  const int64_t n = Seconds(2.5);
  const double hz = MidiHz(note);
  // Four partials at non-integer ratios; the higher ones are quieter and decay faster.
  const double ratio[4] = {1.0, 2.76, 5.40, 8.93};
  const double amp[4] = {1.0, 0.45, 0.25, 0.12};
  Decay decay[4] = {Decay(1.2), Decay(0.6), Decay(0.3), Decay(0.15)};
  double gl, gr;
  PanGains(pan, gl, gr);
  Osc osc[4];
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int k = 0; k < 4; ++k) v += osc[k].Sine(hz * ratio[k]) * amp[k] * decay[k].Next();
    // The last 1000 samples fade linearly.
    double fade = i > n - 1000 ? (n - i) / 1000.0 : 1.0;
    v *= std::min(1.0, t / 0.001) * vel * 0.18 * fade;
    b.Add(at + i, v * gl, v * gr);
  }
}

void Pluck(Bus& b, int64_t at, int64_t length, double note, double vel, double pan, double cutoff) {
  const double rel = 0.08;
  const int64_t n = length + Seconds(rel);
  const double hz = MidiHz(note);
  Osc a, c;
  c.phase = 0.3;
  Svf lp;
  double gl, gr;
  PanGains(pan, gl, gr);
  Adsr env(static_cast<double>(length) / kRate, 0.002, 0.12, 0.2, rel);
  Decay filterEnv(0.07 / 4);
  for (int64_t i = 0; i < n; ++i) {
    // Cutoff falls from 400 + cutoff towards 400 Hz; tau is divided by 4 because Next runs every
    // fourth sample.
    if (i % 4 == 0) lp.Set(400 + cutoff * filterEnv.Next(), 1.6);
    // The square runs 0.3 % sharp of the saw, so the two beat slowly.
    double v = lp.Low(a.Saw(hz) * 0.6 + c.Square(hz * 1.003) * 0.4);
    v *= env.Next() * vel * 0.3;
    b.Add(at + i, v * gl, v * gr);
  }
}

void Lead(Bus& b, int64_t at, int64_t length, double note, double vel, double pan) {
  const double rel = 0.18;
  const int64_t n = length + Seconds(rel);
  Osc a, c, d;
  c.phase = 0.5;
  d.phase = 0.25;
  Svf lp;
  double gl, gr;
  PanGains(pan, gl, gr);
  Adsr env(static_cast<double>(length) / kRate, 0.008, 0.5, 0.7, rel);
  Decay filterEnv(0.25 / 4);
  const double base = MidiHz(note);
  for (int64_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Vibrato of 0.18 semitone at 5.6 Hz, faded in between 0.15 s and 0.45 s; 0.0578 is close to
    // ln 2 / 12, the relative pitch change per semitone.
    double vib = 0.18 * Smoothstep(0.15, 0.45, t) * Sin01(5.6 * t);
    double hz = base * (1 + vib * 0.0578);  // vib in semitones, near enough for small values
    if (i % 4 == 0) lp.Set(2400 + 4000 * filterEnv.Next(), 1.1);
    // Two saws detuned ±0.4 % plus a square an octave below.
    double v = lp.Low(a.Saw(hz * 1.004) * 0.45 + c.Saw(hz * 0.996) * 0.45 + d.Square(hz * 0.5) * 0.3);
    v *= env.Next() * vel * 0.3;
    b.Add(at + i, v * gl, v * gr);
  }
}

namespace {

// Feedback delay line with a one-pole lowpass (store) in the loop; a damp nearer 1 keeps more of
// the previous store, so the tail darkens faster.
struct Comb {
  std::vector<double> buf;
  size_t pos = 0;
  double store = 0;
  explicit Comb(size_t n) : buf(n, 0.0) {}
  double Run(double in, double feedback, double damp) {
    double out = buf[pos];
    store = out * (1 - damp) + store * damp;
    buf[pos] = in + store * feedback;
    if (++pos == buf.size()) pos = 0;
    return out;
  }
};

// Delay line with a fixed feedback of 0.5.
struct Allpass {
  std::vector<double> buf;
  size_t pos = 0;
  explicit Allpass(size_t n) : buf(n, 0.0) {}
  double Run(double in) {
    double b = buf[pos];
    double out = -in + b;
    buf[pos] = in + b * 0.5;
    if (++pos == buf.size()) pos = 0;
    return out;
  }
};

}  // namespace

void Reverb(const Bus& in, Bus& out, double room, double damp, double wet) {
  // Delay lengths in samples; the right channel's lines are 23 samples longer, so the two sides
  // differ.
  static const size_t kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const size_t kAllpasses[4] = {556, 441, 341, 225};
  const size_t spread = 23;
  std::vector<Comb> cl, cr;
  std::vector<Allpass> al, ar;
  for (size_t k : kCombs) {
    cl.emplace_back(k);
    cr.emplace_back(k + spread);
  }
  for (size_t k : kAllpasses) {
    al.emplace_back(k);
    ar.emplace_back(k + spread);
  }
  // room 0..1 maps to a comb feedback of 0.7..0.98.
  const double feedback = 0.7 + 0.28 * room;
  const size_t n = in.Length();
  // The first time round fills the tails; the second time round is kept.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      // Mono input, scaled down by 0.015, feeds all eight combs on each side.
      double x = (in.l[i] + in.r[i]) * 0.015;
      double yl = 0, yr = 0;
      for (auto& c : cl) yl += c.Run(x, feedback, damp);
      for (auto& c : cr) yr += c.Run(x, feedback, damp);
      for (auto& a : al) yl = a.Run(yl);
      for (auto& a : ar) yr = a.Run(yr);
      // Only the second pass is kept; the first fills the delay lines with the loop's end, so the
      // start of the loop hears that tail as it would when looping.
      if (pass == 1) {
        out.l[i] += yl * wet;
        out.r[i] += yr * wet;
      }
    }
}

void PingPongDelay(const Bus& in, Bus& out, int64_t delay, double feedback, double wet) {
  const size_t n = in.Length();
  const size_t d = static_cast<size_t>(delay);
  // The delay must be at least one sample, since both lines are d long.
  std::vector<double> dl(d, 0.0), dr(d, 0.0);
  size_t pos = 0;
  double lpL = 0, lpR = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      double outL = dl[pos], outR = dr[pos];
      // Dull each repeat a little; the echoes bounce from side to side.
      lpL += (outR - lpL) * 0.35;
      lpR += (outL - lpR) * 0.35;
      dl[pos] = (in.l[i] + in.r[i]) * 0.5 + lpL * feedback;
      dr[pos] = lpR * feedback;
      if (++pos == d) pos = 0;
      // As in Reverb, the first pass only fills the delay lines with the loop's end.
      if (pass == 1) {
        out.l[i] += outL * wet;
        out.r[i] += outR * wet;
      }
    }
}

void Duck(Bus& b, const std::vector<int64_t>& triggers, double depth, double release) {
  const int64_t n = static_cast<int64_t>(b.Length());
  std::vector<double> gain(b.Length(), 1.0);
  // Each dip lasts five release times, after which exp(-5) leaves under 1 %.
  const int64_t span = Seconds(release * 5);
  for (int64_t at : triggers)
    for (int64_t i = 0; i < span; ++i) {
      double t = static_cast<double>(i) / kRate;
      // Quick dip in, slow recovery.
      double shape = std::min(1.0, t / 0.004) * std::exp(-t / release);
      // Positions wrap round the bus, so a trigger near the end ducks the loop's start; where dips
      // overlap, the lowest gain wins.
      size_t k = static_cast<size_t>(((at + i) % n + n) % n);
      gain[k] = std::min(gain[k], 1 - depth * shape);
    }
  for (size_t i = 0; i < b.Length(); ++i) {
    b.l[i] *= gain[i];
    b.r[i] *= gain[i];
  }
}

void Master(Bus& b, double loudnessDb, double ceiling) {
  const size_t n = b.Length();
  // Loudness first: the whole loop to the wanted mean level.
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(b.l[i]) * b.l[i] + static_cast<double>(b.r[i]) * b.r[i];
  // RMS over both channels; gain0 maps it to 10^(dB/20), e.g. -18 dB is about 0.126. A silent bus
  // keeps a gain of 1.
  double rms = std::sqrt(sum / (2.0 * n));
  double gain0 = rms > 0 ? std::pow(10.0, loudnessDb / 20) / rms : 1.0;
  std::vector<double> level(n);
  for (size_t i = 0; i < n; ++i) level[i] = std::max(std::fabs(b.l[i]), std::fabs(b.r[i])) * gain0;
  // Then the peaks: the highest level over the next few milliseconds (lookahead), round the loop.
  const size_t ahead = static_cast<size_t>(Seconds(0.003));
  std::vector<double> peak(n);
  // Sliding maximum with a deque of decreasing levels: peak[i] is the highest level over i..i +
  // ahead (132 samples at 44100), wrapping round the loop, with each index pushed and popped at
  // most once.
  std::deque<size_t> window;  // indices into an unrolled range, levels decreasing
  auto at = [&](size_t k) { return level[k % n]; };
  for (size_t k = 0; k < n + ahead; ++k) {
    while (!window.empty() && at(window.back()) <= at(k)) window.pop_back();
    window.push_back(k);
    if (k >= ahead) {
      size_t i = k - ahead;
      while (window.front() < i) window.pop_front();
      peak[i] = at(window.front());
    }
  }
  // Envelope with a release, then a smoothed gain, twice round the loop so the seam is steady.
  const double relCoef = std::exp(-1.0 / (0.08 * kRate));
  const double smooth = std::exp(-1.0 / (0.0006 * kRate));
  std::vector<double> gain(n, 1.0);
  double env = 0, g = 1;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      env = std::max(peak[i], env * relCoef);
      double target = env > ceiling ? ceiling / env : 1.0;
      g = g * smooth + target * (1 - smooth);
      if (pass == 1) gain[i] = g;
    }
  for (size_t i = 0; i < n; ++i) {
    double k = gain0 * gain[i];
    // The clamp cuts off whatever the smoothed gain still leaves above the ceiling, and the result
    // is stored as float.
    b.l[i] = static_cast<float>(Clamp(b.l[i] * k, -ceiling, ceiling));
    b.r[i] = static_cast<float>(Clamp(b.r[i] * k, -ceiling, ceiling));
  }
}

}  // namespace gen
