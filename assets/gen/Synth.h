// A small synthesiser for the game's music. Everything renders into loops: whatever sounds past
// the end of a song continues at its start, and effects run twice round the loop, so the last
// sample leads into the first without a seam.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/gen/Common.h"

namespace gen {

constexpr int kRate = 44100;

// A stereo loop of fixed length that sums whatever is added to it.
class Bus {
 public:
  explicit Bus(size_t length) : l(length, 0.0f), r(length, 0.0f) {}
  size_t Length() const { return l.size(); }
  void Add(int64_t i, double vl, double vr) {
    const int64_t n = static_cast<int64_t>(l.size());
    size_t k = static_cast<size_t>(((i % n) + n) % n);
    l[k] += static_cast<float>(vl);
    r[k] += static_cast<float>(vr);
  }
  void Mix(const Bus& other, double gain);
  // Gives the memory back once a bus has been mixed down.
  void Release() {
    std::vector<float>().swap(l);
    std::vector<float>().swap(r);
  }
  std::vector<float> l, r;
};

double MidiHz(double note);

// Drums; `at` is the start in samples, `vel` 0..1, `pan` -1 (left) .. 1 (right).
void Kick(Bus& b, int64_t at, double vel, double punch = 1.0);
void Snare(Bus& b, int64_t at, double vel, double pan = 0.0);
void Clap(Bus& b, int64_t at, double vel, double pan = 0.0);
void HiHat(Bus& b, int64_t at, double vel, bool open, double pan, uint32_t seed);
void Shaker(Bus& b, int64_t at, double vel, double pan, uint32_t seed);
void Crash(Bus& b, int64_t at, double vel);
// Noise sweep rising over `length` samples, fading to silence at its end.
void Riser(Bus& b, int64_t at, int64_t length, double vel);

// Pitched voices; `length` is how long the key is held, in samples.
void Bass(Bus& b, int64_t at, int64_t length, double note, double vel, double brightness);
void Pad(Bus& b, int64_t at, int64_t length, double note, double vel, double cutoff);
void EPiano(Bus& b, int64_t at, int64_t length, double note, double vel, double pan);
void Bell(Bus& b, int64_t at, double note, double vel, double pan);
void Pluck(Bus& b, int64_t at, int64_t length, double note, double vel, double pan, double cutoff);
void Lead(Bus& b, int64_t at, int64_t length, double note, double vel, double pan);

// Effects, applied round the loop.
void Reverb(const Bus& in, Bus& out, double room, double damp, double wet);
void PingPongDelay(const Bus& in, Bus& out, int64_t delay, double feedback, double wet);
// Ducks the bus after each trigger time, for a pumping beat.
void Duck(Bus& b, const std::vector<int64_t>& triggers, double depth, double release);
// Brings the loop to a mean level (RMS, dB below full scale), then holds the peaks under
// `ceiling` with a lookahead limiter.
void Master(Bus& b, double loudnessDb, double ceiling);

}  // namespace gen
