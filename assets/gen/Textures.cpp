/*
 * Builds the game's procedural images one pixel at a time. Each Make function loops over a
 * fixed-size Image, works out noise, cell patterns and signed distances at the pixel centre (x +
 * 0.5), and writes one colour. The wall and terrain textures sample periodic noise through Fbm so
 * that their edges can tile. The logo, button and icon images blend antialiased shapes with Cover;
 * the logo, button and life icon skip pixels outside their shapes, which keep the magenta or black
 * fill the image was created with. The functions share no mutable state, so they can be called in
 * any order.
 */
#include "assets/gen/Textures.h"

#include <algorithm>
#include <cmath>

#include "assets/gen/Common.h"
#include "assets/gen/Font.h"
#include "assets/gen/Shapes.h"

namespace gen {

namespace {

const Rgb kMagenta{1, 0, 1};
const Rgb kBlack{0, 0, 0};

// Periodic fractal noise over an image side of `size` pixels, `period` lattice cells across.
double Fbm(double x, double y, int size, int period, int octaves, uint32_t seed, double gain = 0.5) {
  // Scales pixel coordinates so that one full image side of `size` pixels spans exactly `period`
  // lattice cells. For example, with size 256 and period 16, x = 128 becomes lattice x 8.
  return PeriodicFbm(x * period / size, y * period / size, period, octaves, seed, gain);
}

// Antialiased coverage from a signed distance in pixels (negative inside).
double Cover(double d) { return Clamp(0.5 - d, 0.0, 1.0); }

// Standard HSL to RGB conversion with the hue wrapped into [0, 1). For example, h = 0.5, s = 1, l
// = 0.5 gives c = 1, hp = 3 and x = 1, which picks the {0, x, c} branch; m = 0, so the result is
// cyan (0, 1, 1).
Rgb Hsl(double h, double s, double l) {
  h -= std::floor(h);
  double c = (1 - std::fabs(2 * l - 1)) * s;
  double hp = h * 6;
  double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  Rgb r;
  if (hp < 1) r = {c, x, 0};
  else if (hp < 2) r = {x, c, 0};
  else if (hp < 3) r = {0, c, x};
  else if (hp < 4) r = {0, x, c};
  else if (hp < 5) r = {x, 0, c};
  else r = {c, 0, x};
  // Shifts all three channels by m, so that the average of the largest and smallest channel is
  // exactly l. TerrainLightness depends on this.
  double m = l - c / 2;
  return {r.r + m, r.g + m, r.b + m};
}

}  // namespace

// Computes HSL lightness, (max + min) / 2, from the quantised channels. Since MakeLandscape writes
// lightness = height / 255, this recovers the terrain height to within quantisation. For example,
// quantised channels 200, 100, 50 give 125.
double TerrainLightness(const Image& image, int x, int y) {
  const Rgb& p = image.At(x, y);
  int r = Image::Quantise(p.r), g = Image::Quantise(p.g), b = Image::Quantise(p.b);
  return 0.5 * (std::max({r, g, b}) + std::min({r, g, b}));
}

Image MakeStoneWall() {
  const int n = 256;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Bricks are 128 by 64 pixels. Every odd row is shifted by half a brick, and that shift
      // wraps modulo n so a brick continues across the tile edge. For example, x = 200, y = 70
      // gives row 1, sx = 8, col 0 and lx = 8.5, which is inside the left bevel.
      int row = y / 64;
      int sx = (x + (row % 2) * 64) % n;
      int col = sx / 128;
      double lx = sx % 128 + 0.5, ly = y % 64 + 0.5;
      double jitter = 1.6 * Fbm(x, y, n, 16, 2, 11);
      // The distance to the nearest brick border, roughened by the jitter noise. The Smoothstep
      // below then turns it into mortar when it is under 1.5 and stone when it is over 3.5.
      double edge = std::min({lx, 128 - lx, ly, 64 - ly}) + jitter;
      double surface = Fbm(x, y, n, 8, 5, 12);
      double grain = Fbm(x, y, n, 64, 2, 13);
      // Hashing on (row, col) gives each brick one colour tint and one brightness for all of its
      // pixels.
      double tint = HashUnit(row, col, 14);
      Rgb stone = Lerp(Byte(104, 112, 128), Byte(128, 124, 118), tint) * (0.82 + 0.3 * HashUnit(row, col, 15));
      stone = stone * (1 + 0.22 * surface + 0.08 * grain);
      // Bevel: light from the upper left.
      double bevel = 0;
      if (lx < 10) bevel += 0.18 * (10 - lx) / 10;
      if (ly < 10) bevel += 0.14 * (10 - ly) / 10;
      if (128 - lx < 10) bevel -= 0.2 * (10 - (128 - lx)) / 10;
      if (64 - ly < 10) bevel -= 0.24 * (10 - (64 - ly)) / 10;
      stone = stone * (1 + bevel);
      // Fine cracks.
      double crack = std::fabs(Fbm(x, y, n, 6, 4, 16));
      // Near the zero line of the crack noise the stone is darkened, down to 0.68 exactly on the
      // line and back to full brightness at 0.022.
      if (crack < 0.022) stone = stone * (0.68 + 0.32 * crack / 0.022);
      Rgb mortar = Byte(40, 40, 46) * (1 + 0.3 * grain);
      double m = Smoothstep(1.5, 3.5, edge);
      img.At(x, y) = Lerp(mortar, stone, m);
    }
  return img;
}

Image MakeTechWall() {
  const int n = 256;
  Image img(n, n);
  const Rgb glow{0.25, 0.92, 1.0};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The tile holds four 128-pixel panels in a 2 by 2 grid. px and py pick the panel, and lx
      // and ly are pixel-centre coordinates inside it.
      int px = x / 128, py = y / 128;
      double lx = x % 128 + 0.5, ly = y % 128 + 0.5;
      // Brushed steel: noise stretched along x.
      double brush = PeriodicFbm(x * 32.0 / n, y * 2.0 / n * 16, 32, 3, 21);
      Rgb base = Byte(34, 46, 74) * (1 + 0.12 * brush + 0.1 * Fbm(x, y, n, 8, 3, 22));
      double edge = std::min({lx, 128 - lx, ly, 128 - ly});
      // Panel seam and bevel.
      double shade = 1;
      if (lx < 6) shade += 0.35 * (6 - lx) / 6;
      if (ly < 6) shade += 0.28 * (6 - ly) / 6;
      if (128 - lx < 6) shade -= 0.35 * (6 - (128 - lx)) / 6;
      if (128 - ly < 6) shade -= 0.4 * (6 - (128 - ly)) / 6;
      Rgb c = base * shade;
      // Pixels within about two pixels of a panel border are pulled toward near-black, which draws
      // the seam between panels.
      c = Lerp(Byte(8, 10, 18), c, Smoothstep(0.5, 2.0, edge));
      // Recessed inner plate with a lit slot.
      double inner = RoundedRectDistance(lx - 64, ly - 64, 44, 44, 8);
      if (inner < 0) c = c * 0.78;
      // Negative only where inner lies between -3 and 0, so the lighter rim is a band about 3
      // pixels wide just inside the plate's outline.
      double rim = std::fabs(inner + 1.5) - 1.5;
      c = Lerp(c, Byte(70, 90, 130), Cover(rim) * 0.6);
      // The slot orientation alternates in a checkerboard, so diagonally opposite panels match.
      // along and across are measured in the slot's own frame, which lets one RoundedRectDistance
      // call serve both orientations.
      bool vertical = (px + py) % 2 == 1;
      double along = vertical ? ly - 64 : lx - 64, across = vertical ? lx - 64 : ly - 64;
      double slot = RoundedRectDistance(along, across, 30, 4, 4);
      double flicker = 0.85 + 0.15 * HashUnit(px, py, 23);
      c = c + glow * (std::exp(-std::max(slot, 0.0) / 5.0) * 0.55 * flicker);
      c = Lerp(c, Lerp(glow, Rgb{1, 1, 1}, 0.35), Cover(slot));
      // Small status lights along the slot.
      for (int k = -1; k <= 1; ++k) {
        // Places three lamps 18 pixels apart along the slot, all 20 pixels to one side of it; k =
        // 0 is the orange middle lamp. Each lamp is a disc of radius 2.2 with an exponential halo.
        double lxk = vertical ? across - 20 : along - k * 18, lyk = vertical ? along - k * 18 : across - 20;
        double d = std::hypot(lxk, lyk) - 2.2;
        Rgb lamp = (k == 0) ? Rgb{1.0, 0.55, 0.15} : glow;
        c = Lerp(c, lamp, Cover(d));
        c = c + lamp * (0.25 * std::exp(-std::max(d, 0.0) / 3.0));
      }
      // Rivets at the panel corners.
      for (double cx : {12.0, 116.0})
        for (double cy : {12.0, 116.0}) {
          double dx = lx - cx, dy = ly - cy, d = std::hypot(dx, dy);
          if (d < 4.5) {
            // The rivet head is brighter toward the upper left, since -dx - dy grows there. The
            // ring from 4.5 to 6.5 pixels darkens the plate from 0.8 back to 1, which reads as a
            // shadow.
            double light = 0.75 + 0.5 * Clamp((-dx - dy) / 6.0, -1.0, 1.0);
            c = Lerp(c, Byte(150, 165, 190) * light, Cover(d - 4.0));
          } else if (d < 6.5) {
            c = c * (0.8 + 0.2 * (d - 4.5) / 2.0);
          }
        }
      img.At(x, y) = c;
    }
  return img;
}

Image MakeLavaWall() {
  const int n = 256;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Warps the cell lookup by up to 5% of the image with low-frequency noise, so the cracks
      // wander instead of running straight between cell centres.
      double wx = Fbm(x, y, n, 4, 3, 31) * 0.05, wy = Fbm(x, y, n, 4, 3, 32) * 0.05;
      Cells c = PeriodicCells(x / double(n) + wx, y / double(n) + wy, 5, 33);
      double edge = c.f2 - c.f1;  // cell units, 0 on a crack
      double rockNoise = Fbm(x, y, n, 16, 4, 34);
      Rgb rock = Lerp(Byte(30, 22, 20), Byte(58, 42, 36), 0.5 + 0.5 * rockNoise);
      rock = rock * (0.85 + 0.3 * HashUnit(c.id, 0, 35));
      // Heat is highest on a crack and falls off in two stages. For example, edge 0 gives 1.3, and
      // edge 0.035 gives about 0.37 + 0.24 = 0.61, before the noise factor of 0.85 to 1.15 is
      // applied.
      double heat = std::exp(-edge / 0.035) + 0.3 * std::exp(-edge / 0.16);
      heat *= 0.85 + 0.3 * Fbm(x, y, n, 8, 2, 36);
      Rgb glow = Ramp({{0.0, {0, 0, 0}}, {0.25, {0.55, 0.04, 0.0}}, {0.55, {1.0, 0.38, 0.03}},
                       {0.85, {1.0, 0.8, 0.25}}, {1.1, {1.0, 0.97, 0.75}}},
                      heat);
      // Hot pixels lose the rock colour, scaled by the clamped heat, and gain the ramp colour, so
      // bright cracks replace the rock instead of tinting it.
      img.At(x, y) = rock * (1 - Clamp(heat, 0.0, 1.0)) + glow;
    }
  return img;
}

Image MakeHoneycombWall() {
  const int n = 256, cols = 8, rows = 10;
  // dx = 32 and dy = 25.6. A regular hexagon grid of width 32 needs a row spacing of about 27.7,
  // so sy is about 1.08. Stretching vertical offsets by sy makes the distances behave as in a
  // regular grid.
  const double dx = double(n) / cols, dy = double(n) / rows;
  // Rows are squeezed a little so ten of them fit; measure in the unsqueezed space.
  const double sy = (dx / std::sqrt(3.0) * 1.5) / dy;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double d1 = 1e9, d2 = 1e9;
      int id = 0;
      int r0 = static_cast<int>(std::floor(py / dy));
      // Searches a 4 by 4 block of cell centres around the pixel for the nearest (d1) and
      // second-nearest (d2) centre. Odd rows are offset by half a cell, and ((r % 2) + 2) % 2
      // keeps that parity right for r = -1.
      for (int r = r0 - 1; r <= r0 + 2; ++r) {
        double off = ((r % 2) + 2) % 2 ? dx / 2 : 0;
        int c0 = static_cast<int>(std::floor((px - off) / dx));
        for (int c = c0 - 1; c <= c0 + 2; ++c) {
          double cx = c * dx + off + dx / 2, cy = r * dy + dy / 2;
          double d = std::hypot(px - cx, (py - cy) * sy);
          if (d < d1) {
            d2 = d1; d1 = d;
            // Wraps the row and column so that cells cut by the tile edge get the same id, and
            // therefore the same fill, as their other half. Ten rows (an even count) keep the
            // odd-row offset consistent across the seam.
            id = ((r % rows) + rows) % rows * cols + ((c % cols) + cols) % cols;
          } else if (d < d2) {
            d2 = d;
          }
        }
      }
      double wall = (d2 - d1) / 2;  // roughly the distance to the cell's wall
      double fill = HashUnit(id, 1, 41);
      // The distance from the cell centre in half-cell widths. The honey darkens toward the wall
      // by 1.05 - 0.45 r².
      double r = d1 / (dx / 2);
      Rgb honey = fill < 0.25 ? Byte(150, 78, 10) : Byte(255, 170, 30);
      honey = honey * (1.05 - 0.45 * r * r) * (0.9 + 0.2 * Fbm(x, y, n, 16, 3, 42));
      Rgb wax = Byte(92, 52, 14) * (0.9 + 0.25 * Fbm(x, y, n, 32, 2, 43));
      double ridge = Clamp(1 - wall / 2.5, 0.0, 1.0);
      wax = wax * (1 + 0.5 * ridge);
      img.At(x, y) = Lerp(wax, honey, Smoothstep(1.6, 3.4, wall));
    }
  return img;
}

Image MakeLandscape() {
  // The image has 257 pixels on each side, so that column and row 256 repeat column and row 0
  // through the period-256 noise and the px % period hash.
  const int n = 257, period = 256;
  Image img(n, n);
  for (int py = 0; py < n; ++py)
    for (int px = 0; px < n; ++px) {
      // The terrain reads column 256 - x and row z; lay the land out in its coordinates.
      const double lx = period - px, lz = py;
      // Valley floor along the first rows, where both scenes put their cameras. Hills rise behind
      // it: higher at low x, in front of the menu's camera (terrain at x -40, y -40), lower in front
      // of the table screen's camera (terrain at 0, camera 30 up at x 100). Mountains across the
      // middle rows lie beyond every camera's far plane; the last rows fall back to the first.
      double dz = std::min(lz, period - lz);
      // 1 for lx up to 55, falling to 0 by lx 80. In the other half it rises again from lx 180 to
      // 230, so the high side is continuous across the wrap at lx 0 and 256.
      double menuSide = lx < 128 ? 1 - Smoothstep(55, 80, lx) : Smoothstep(180, 230, lx);
      double hillRise = Smoothstep(16, 30, dz);
      double hills = 0.6 + 0.4 * Fbm(px, py, period, 8, 3, 59);
      double far = Smoothstep(70, 128, dz);
      far *= far;
      // Warped, so the ridges do not line up with the noise lattice.
      double wx = px + 24 * Fbm(px, py, period, 4, 3, 57), wy = py + 24 * Fbm(px, py, period, 4, 3, 58);
      double ridged = 0, amp = 1, norm = 0;
      // Ridged noise over four octaves of 4, 8, 16 and 32 cells, with weights halving each octave.
      // Dividing by norm (1.875) keeps the result in 0 to 1. The per-octave offsets keep the
      // octaves' lattices apart.
      for (int o = 0; o < 4; ++o) {
        double v = 1 - std::fabs(PeriodicNoise(wx * (4 << o) / 256.0 + 0.31 * o, wy * (4 << o) / 256.0 + 0.57 * o,
                                               4 << o, 55 + o));
        ridged += amp * v * v;
        norm += amp;
        amp *= 0.5;
      }
      ridged /= norm;
      double rolling = Fbm(px, py, period, 6, 3, 51);
      double grain = Fbm(px, py, period, 64, 2, 52);
      // For example, on the valley floor (dz < 16) both hillRise and far are 0, so the height
      // stays around 40 plus or minus 16, well inside the grass range.
      double height = 40 + 12 * rolling + 4 * grain + hillRise * Mix(50.0, 100.0, menuSide) * hills +
                      far * 140 * ridged;
      height = Clamp(height, 6, 250);
      // Colour by height: grass, earth, rock, snow; hue and saturation vary, lightness is the height.
      double patch = Fbm(px, py, period, 16, 3, 53);
      double hue = Mix(0.25 + 0.05 * patch, 0.08, Smoothstep(80, 140, height));
      double sat = Mix(0.5 + 0.2 * patch, 0.22, Smoothstep(85, 160, height));
      sat = Mix(sat, 0.04, Smoothstep(185, 225, height));
      double speck = HashUnit(px % period, py % period, 56);
      if (height < 90 && speck > 0.93) hue += 0.06;  // flowers and dry blades in the grass
      if (speck < 0.05) sat *= 0.4;                  // pebbles
      // Lightness is the height, so TerrainLightness can read the height back from the saved
      // colour.
      img.At(px, py) = Hsl(hue, Clamp(sat, 0.0, 1.0), height / 255.0);
    }
  return img;
}

Image MakeFireParticle() {
  const int n = 64;
  Image img(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // dx and dy are normalised so that 1 is the edge midpoint. t reaches 0 at radius 0.92,
      // pushed inward by the wobble, and the 1.7 power keeps the hot core small.
      double dx = (x + 0.5 - n / 2.0) / (n / 2.0), dy = (y + 0.5 - n / 2.0) / (n / 2.0);
      double r = std::hypot(dx, dy);
      double wobble = 0.12 * Fbm(x, y, n, 4, 3, 61);
      double t = Clamp(1 - (r + wobble * r) / 0.92, 0.0, 1.0);
      double heat = std::pow(t, 1.7);
      img.At(x, y) = Ramp({{0.0, {0, 0, 0}}, {0.18, {0.45, 0.05, 0.0}}, {0.45, {0.95, 0.38, 0.04}},
                          {0.75, {1.0, 0.78, 0.25}}, {1.0, {1.0, 0.98, 0.8}}},
                         heat);
    }
  return img;
}

Image MakeLifeIcon() {
  const int n = 18;
  Image img(n, n, kBlack);
  // Signed distance to a heart with its point at the origin, about one unit tall.
  auto heart = [](double x, double y) {
    x = std::fabs(x);
    // Above the line x + y = 1, the distance is measured to the circular lobe centred at (0.25,
    // 0.75) with radius √2/4. Below it, the distance is to the tip point (0, 1) or the diagonal
    // edge y = x. The sign comes from the side of the diagonal.
    if (y + x > 1.0) return std::hypot(x - 0.25, y - 0.75) - std::sqrt(2.0) / 4;
    double m = std::max(x + y, 0.0) * 0.5;
    double d = std::min(std::hypot(x, y - 1.0), std::hypot(x - m, y - m));
    return x > y ? d : -d;
  };
  const double s = 15.0;  // pixels per unit
  for (int py = 0; py < n; ++py)
    for (int px = 0; px < n; ++px) {
      // With 15 pixels per unit, the heart is centred on column 9. y is flipped so that its point
      // sits at pixel row 16.6 and the heart grows upward.
      double x = (px + 0.5 - 9.0) / s, y = (16.6 - (py + 0.5)) / s;
      double d = heart(x, y) * s;  // pixels, negative inside
      if (d >= 1.1) continue;      // black stays transparent
      Rgb fill = Lerp(Byte(255, 80, 90), Byte(175, 12, 24), Clamp((py - 2) / 14.0, 0.0, 1.0));
      double hl = std::hypot(px + 0.5 - 5.5, py + 0.5 - 5.5);
      fill = Lerp(fill, Byte(255, 220, 225), Clamp(1.6 - hl, 0.0, 1.0) * 0.85);
      // Cover(d + 0.9) leaves a dark red outline about 0.9 pixels wide round the shaded fill.
      img.At(px, py) = Lerp(Byte(96, 6, 14), fill, Cover(d + 0.9));
    }
  return img;
}

Image MakeCopper() {
  const int n = 128;
  Image img(n, n);
  auto dent = [&](double x, double y) {
    Cells c = PeriodicCells(x / n, y / n, 9, 71, 0.7);
    // The height field is a shallow bowl in each cell (-f1² / 2) with fine noise on top.
    return -c.f1 * c.f1 * 0.5 + 0.04 * Fbm(x, y, n, 16, 2, 72);
  };
  const Vec3 light = Normalise({-0.5, -0.6, 0.65});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Central differences of the height, scaled by 6, give the slope. The normal (-hx, -hy, 1)
      // then feeds Lambert diffuse and a Blinn-style specular term using the half vector between
      // the light and straight up.
      double hx = (dent(x + 1, y) - dent(x - 1, y)) * 6, hy = (dent(x, y + 1) - dent(x, y - 1)) * 6;
      Vec3 nrm = Normalise({-hx, -hy, 1});
      double diffuse = std::max(0.0, Dot(nrm, light));
      double specular = std::pow(std::max(0.0, Dot(Normalise(light + Vec3{0, 0, 1}), nrm)), 24);
      double tarnish = 0.5 + 0.5 * Fbm(x, y, n, 4, 4, 73);
      Rgb base = Lerp(Byte(196, 110, 58), Byte(150, 72, 40), tarnish);
      img.At(x, y) = base * (0.45 + 0.7 * diffuse) + Rgb{1.0, 0.85, 0.7} * (0.45 * specular);
    }
  return img;
}

Image MakeBackHint() {
  const int w = 236, h = 86;
  Image img(w, h, kMagenta);
  const double capH = 36, stroke = 6.5, baseline = 61.5, textX = 74;
  // The text is placed with a cap height of 36 and a baseline of 61.5, starting at x 74, to the
  // right of the arrow.
  Strokes text = Place(LayoutText("Zur\xFC" "ck", 0.18), textX, baseline, capH, -capH);
  Strokes arrow;
  // A left-pointing arrow: a shaft from x 62 to 22, plus two head strokes meeting at (21, 43).
  arrow.segments = {{62, 43, 22, 43}, {40, 25, 21, 43}, {21, 43, 40, 61}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double button = RoundedRectDistance(px - w / 2.0, py - h / 2.0, w / 2.0 - 0.5, h / 2.0 - 0.5, 20);
      if (button >= 0) continue;  // hard edge: the key colour must stay pure
      Rgb fill = Lerp(Byte(40, 62, 140), Byte(14, 22, 62), py / h);
      // Gloss on the upper half.
      fill = fill + Rgb{0.1, 0.12, 0.2} * (Smoothstep(43, 8, py) * 0.8);
      Rgb border = Lerp(Byte(255, 230, 140), Byte(200, 140, 40), py / h);
      Rgb c = Lerp(border, fill, Cover(button + 4));
      double dText = StrokeDistance(text, px, py) - stroke / 2;
      double dArrow = StrokeDistance(arrow, px, py) - 4.5;
      // The same strokes sampled 2 pixels up and to the left, so the shadow falls down and to the
      // right of the ink.
      double dShadow = std::min(StrokeDistance(text, px - 2, py - 2) - stroke / 2,
                                StrokeDistance(arrow, px - 2, py - 2) - 4.5);
      c = Lerp(c, Byte(4, 8, 24), Cover(dShadow) * 0.8);
      Rgb ink = Lerp(Byte(255, 255, 240), Byte(255, 205, 80), Clamp((py - 22) / 40.0, 0.0, 1.0));
      c = Lerp(c, ink, Cover(std::min(dText, dArrow)));
      img.At(x, y) = c;
    }
  return img;
}

Image MakeLogo() {
  const int w = 300, h = 100;
  Image img(w, h, kMagenta);
  const double gx = 50, gy = 50;
  const double capH = 28, stroke = 5.0, baseline = 62.5, textX = 101;
  Strokes text = Place(LayoutText("Tolmarwerk", 0.17, 0.16), textX, baseline, capH, -capH);
  // A single T, scaled to a cap height of 22 and roughly centred on the gear at (50, 50).
  Strokes monogram = Place(LayoutText("T", 0), gy - 0.38 * 22, gy + 11, 22, -22);
  Strokes swoosh;
  // Approximates the curve y = 75 - 6 sin(πt) + 3t with 24 straight segments from x 104 to 292. It
  // starts at y 75, rises to 70.5 at the middle and ends at y 78.
  for (int i = 0; i < 24; ++i) {
    double t0 = i / 24.0, t1 = (i + 1) / 24.0;
    auto at = [](double t, double& x, double& y) {
      x = Mix(104.0, 292.0, t);
      y = 75 - 6 * std::sin(t * Pi) + 3 * t;
    };
    Segment s{};
    at(t0, s.x0, s.y0);
    at(t1, s.x1, s.y1);
    swoosh.segments.push_back(s);
  }
  auto gear = [&](double px, double py) {
    double dx = px - gx, dy = py - gy, rho = std::hypot(dx, dy);
    // Splits the full turn into 10 periods. Teeth rise between fractions 0.12 and 0.24 of each
    // period and fall between 0.56 and 0.68, pushing the radius from 36 out to 44.
    double a = std::atan2(dy, dx) / (2 * Pi) * 10;
    double t = a - std::floor(a);
    double tooth = Smoothstep(0.12, 0.24, t) - Smoothstep(0.56, 0.68, t);
    double outer = rho - (36 + 8 * tooth);
    return outer;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double dGear = gear(px, py);
      double dText = StrokeDistance(text, px, py) - stroke / 2;
      double dSwoosh = StrokeDistance(swoosh, px, py) - 2.6;
      double ink = std::min({dGear, dText, dSwoosh});
      const double outline = 2.6;
      // Pixels within 2.6 of any shape keep the dark base colour c, which gives each shape a
      // 2.6-pixel outline. Pixels farther out stay magenta.
      if (ink >= outline) continue;  // hard edge to the key colour
      Rgb c = Byte(14, 18, 52);
      // Gear: brushed gold with a dark hub and a gold monogram.
      double rho = std::hypot(px - gx, py - gy);
      Rgb gold = Ramp({{0, Byte(255, 240, 170)}, {0.45, Byte(235, 170, 50)}, {1.0, Byte(150, 88, 14)}},
                      Clamp((py - gy + 44) / 88.0, 0.0, 1.0));
      gold = gold * (0.92 + 0.12 * std::cos(std::atan2(py - gy, px - gx) * 3));
      // Darkens a ring about 3 pixels wide at radius 30. Inside radius 22, the hub colour replaces
      // the gold.
      Rgb gearColour = Lerp(gold, gold * 0.7, Cover(std::fabs(rho - 30) - 1.0));
      double hub = rho - 22;
      gearColour = Lerp(gearColour, Byte(20, 26, 70), Cover(hub));
      double dMono = StrokeDistance(monogram, px, py) - 3.2;
      gearColour = Lerp(gearColour, Byte(255, 215, 90), Cover(dMono));
      c = Lerp(c, gearColour, Cover(dGear));
      c = Lerp(c, Lerp(Byte(255, 150, 40), Byte(220, 70, 20), (px - 104) / 190.0), Cover(dSwoosh));
      Rgb letters = Lerp(Byte(255, 255, 250), Byte(255, 208, 110), Clamp((py - 34) / 30.0, 0.0, 1.0));
      c = Lerp(c, letters, Cover(dText));
      img.At(x, y) = c;
    }
  return img;
}

Image MakeIcon() {
  const int n = 256;
  Image img(n, n);
  const double c = n / 2.0;
  // The plane seen from behind, flying into a tunnel of glowing rings.
  Strokes wings, fin, tail;
  wings.segments = {{c - 92, c + 28, c + 92, c + 28}};
  tail.segments = {{c - 36, c + 4, c + 36, c + 4}};
  fin.segments = {{c, c + 2, c, c - 34}};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double tile = RoundedRectDistance(px - c, py - c, 120, 120, 44);
      // Alpha follows the rounded tile, so the corners outside it become transparent with an
      // antialiased edge.
      img.Alpha(x, y) = Cover(tile);
      double r = std::hypot(px - c, (py - c) * 1.08);
      Rgb sky = Lerp(Byte(120, 130, 255), Byte(20, 24, 80), Clamp(r / 150, 0.0, 1.0));
      // Rings, brighter towards the far end.
      double glow = 0;
      for (double ring : {38.0, 68.0, 98.0}) {
        double d = std::fabs(r - ring);
        // Gaussian bands round radii 38, 68 and 98, weighted about 0.98, 0.73 and 0.48, so the
        // inner rings glow most. r stretches y by 1.08, which makes the rings slightly flattened
        // ellipses.
        glow += std::exp(-d * d / 18.0) * (1.3 - ring / 120);
      }
      Rgb col = sky + Byte(255, 160, 50) * (0.9 * glow);
      double dWing = StrokeDistance(wings, px, py) - 5.5;
      double dTail = StrokeDistance(tail, px, py) - 4.0;
      double dFin = StrokeDistance(fin, px, py) - 4.5;
      double dBody = std::hypot(px - c, (py - c - 22) * 0.95) - 17;
      double dPlane = std::min({dWing, dTail, dFin, dBody});
      col = Lerp(col, Byte(10, 14, 40), Cover(dPlane - 3.0));  // outline
      Rgb paint = Byte(245, 245, 240);
      // Pixels more than 70 from the centre line (the wingtips) and the fin are painted red. The
      // paint darkens by up to 25% toward the lower part of the image.
      if (std::fabs(px - c) > 70 || dFin < 0) paint = Byte(220, 30, 24);
      paint = paint * (1.0 - 0.25 * Clamp((py - c) / 60.0, 0.0, 1.0));
      col = Lerp(col, paint, Cover(dPlane));
      // A rim of light round the tile.
      col = Lerp(col, Byte(200, 210, 255), Cover(std::fabs(tile + 3) - 1.5) * 0.7);
      img.At(x, y) = col;
    }
  return img;
}

}  // namespace gen
