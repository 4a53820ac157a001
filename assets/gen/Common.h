// Small shared helpers of the data generator: vectors, a seeded random source, periodic noise.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

constexpr double Pi = 3.14159265358979323846;

struct Vec3 {
  double x = 0, y = 0, z = 0;
  Vec3() = default;
  Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
};
inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalise(const Vec3& a) {
  double l = Length(a);
  return l > 1e-12 ? a * (1.0 / l) : Vec3{0, 1, 0};
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double Smoothstep(double e0, double e1, double x) {
  double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Stateless integer hash: the same inputs give the same bits on every build.
inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16; x *= 0x7feb352dU; x ^= x >> 15; x *= 0x846ca68bU; x ^= x >> 16;
  return x;
}
inline uint32_t Hash(int a, int b, uint32_t seed) {
  return Hash(static_cast<uint32_t>(a) * 0x9E3779B1U ^ Hash(static_cast<uint32_t>(b) + seed * 0x85EBCA77U));
}
inline double HashUnit(int a, int b, uint32_t seed) { return Hash(a, b, seed) / 4294967296.0; }

// Seeded random source (xorshift64*), fixed seeds keep every build identical.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t Next() {
    s_ ^= s_ >> 12; s_ ^= s_ << 25; s_ ^= s_ >> 27;
    return s_ * 2685821657736338717ULL;
  }
  double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
 private:
  uint64_t s_;
};

// Gradient noise on a lattice that repeats every `period` cells, so images made of it tile.
double PeriodicNoise(double x, double y, int period, uint32_t seed);
// Sum of octaves of PeriodicNoise; x and y in lattice units of the first octave. Roughly -1..1.
double PeriodicFbm(double x, double y, int period, int octaves, uint32_t seed, double gain = 0.5);

// Cellular (Voronoi) distances on a tiling grid of cells x cells feature points over the unit square.
struct Cells {
  double f1, f2;  // distance to nearest and second nearest point, in cell units
  int id;         // identifies the nearest point
  double cx, cy;  // nearest point, in unit-square coordinates (may lie outside 0..1)
};
Cells PeriodicCells(double u, double v, int cells, uint32_t seed, double jitter = 0.85);

}  // namespace gen
