/*
 * Makes tiling gradient noise, a fractal sum of it, and tiling cellular (Voronoi) distances. Every
 * lattice or cell index is passed through Wrap before it is hashed, so the values at a corner or
 * cell repeat every period cells. Positions and offsets stay unwrapped, so results are continuous
 * across the seam.
 */
#include "assets/gen/Common.h"

namespace gen {

namespace {
// C++ % keeps the sign of i, so negatives are lifted into 0..p-1: Wrap(-1, 4) gives -1 + 4 = 3.
inline int Wrap(int i, int p) { int r = i % p; return r < 0 ? r + p : r; }
// Quintic 6t^5 - 15t^4 + 10t^3: 0 at t = 0, 1 at t = 1, with flat slope at both ends, so cell
// edges show no creases.
inline double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline double Grad(int ix, int iy, uint32_t seed, double dx, double dy) {
  // The hash picks a gradient angle in 0..2π for each lattice corner, and the result is that unit
  // gradient dotted with the offset from the corner.
  double a = HashUnit(ix, iy, seed) * 2 * Pi;
  return std::cos(a) * dx + std::sin(a) * dy;
}
}  // namespace

double PeriodicNoise(double x, double y, int period, uint32_t seed) {
  double fx = std::floor(x), fy = std::floor(y);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  double dx = x - fx, dy = y - fy;
  // Only the hash indices wrap. With period 4 and x = 3.5, corners 3 and 4 hash as 3 and 0, while
  // dx stays 0.5.
  int xa = Wrap(x0, period), xb = Wrap(x0 + 1, period);
  int ya = Wrap(y0, period), yb = Wrap(y0 + 1, period);
  double n00 = Grad(xa, ya, seed, dx, dy), n10 = Grad(xb, ya, seed, dx - 1, dy);
  double n01 = Grad(xa, yb, seed, dx, dy - 1), n11 = Grad(xb, yb, seed, dx - 1, dy - 1);
  double u = Fade(dx), v = Fade(dy);
  return 1.41 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

double PeriodicFbm(double x, double y, int period, int octaves, uint32_t seed, double gain) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets its own seed, 1013 apart, and doubles frequency and period together, so
    // every octave still tiles. With gain 0.5 and three octaves, norm = 1 + 0.5 + 0.25 = 1.75.
    sum += amp * PeriodicNoise(x, y, period, seed + 1013U * static_cast<uint32_t>(o));
    norm += amp;
    amp *= gain;
    x *= 2; y *= 2; period *= 2;
  }
  return sum / norm;
}

Cells PeriodicCells(double u, double v, int cells, uint32_t seed, double jitter) {
  double x = u * cells, y = v * cells;
  int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  // Both distances start huge, so the first point checked always becomes the nearest.
  Cells r{1e9, 1e9, 0, 0, 0};
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      int gx = cx + i, gy = cy + j;
      int wx = Wrap(gx, cells), wy = Wrap(gy, cells);
      // The point is hashed from the wrapped cell, so it repeats across tiles, but it is placed at
      // the unwrapped cell, so distances are measured in one continuous plane; seed + 7 makes y
      // independent of x.
      double px = gx + 0.5 + jitter * (HashUnit(wx, wy, seed) - 0.5);
      double py = gy + 0.5 + jitter * (HashUnit(wx, wy, seed + 7U) - 0.5);
      double d = std::hypot(px - x, py - y);
      if (d < r.f1) {
        // The id comes from the wrapped cell, so the same point seen across a seam keeps one id.
        r.f2 = r.f1; r.f1 = d; r.id = wy * cells + wx; r.cx = px / cells; r.cy = py / cells;
      } else if (d < r.f2) {
        r.f2 = d;
      }
    }
  return r;
}

}  // namespace gen
