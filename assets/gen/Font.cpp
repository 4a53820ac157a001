/*
 * Builds a stroke font in cap-height units and lays text out as straight segments. MakeGlyph
 * assembles each supported byte's polylines with Glyph's chained builders; LayoutText flattens
 * them into segments shifted by a running pen and sheared for slant. Place then moves and scales
 * the result, and StrokeDistance gives the distance callers threshold into thick strokes. Bytes
 * without a case throw.
 */
#include "assets/gen/Font.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "assets/gen/Common.h"

namespace gen {

namespace {

// Top of the lowercase bodies, in cap-height units.
constexpr double XHeight = 0.62;

// Each inner vector is one polyline; advance is the pen step after the glyph.
struct Glyph {
  std::vector<std::vector<std::pair<double, double>>> lines;
  double advance = 0;

  Glyph& Line(std::initializer_list<std::pair<double, double>> pts) {
    lines.emplace_back(pts);
    return *this;
  }
  // Elliptic arc from a0 to a1 degrees (counter-clockwise when a1 > a0), optionally joined to the
  // end of the previous line.
  Glyph& Arc(double cx, double cy, double rx, double ry, double a0, double a1, bool join = false) {
    // About one step per 10 degrees, never fewer than 4: a full circle takes 36 steps, 90 degrees
    // 9, 20 degrees 4.
    int steps = std::max(4, static_cast<int>(std::ceil(std::fabs(a1 - a0) / 10.0)));
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= steps; ++i) {
      double a = (a0 + (a1 - a0) * i / steps) * Pi / 180.0;
      pts.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    // When joining, the first arc point is dropped, since in use it repeats the line's last point:
    // in U the stem ends at (0, 0.26), which is where the 180-degree arc starts.
    if (join && !lines.empty())
      lines.back().insert(lines.back().end(), pts.begin() + 1, pts.end());
    else
      lines.push_back(pts);
    return *this;
  }
  // Needs at least one line already, because it appends to the last one.
  Glyph& Then(double x, double y) {
    lines.back().emplace_back(x, y);
    return *this;
  }
  // A two-point line of zero length, so layout emits a zero-length segment whose distance field is
  // a round dot.
  Glyph& Dot(double x, double y) { return Line({{x, y}, {x, y}}); }
  Glyph& Advance(double a) {
    advance = a;
    return *this;
  }
};

// Shared by 'u' and its umlaut form, which adds two dots.
Glyph U() {
  Glyph g;
  g.Line({{0, XHeight}, {0, 0.26}}).Arc(0.24, 0.26, 0.24, 0.26, 180, 360, true).Then(0.48, XHeight);
  g.Line({{0.48, XHeight}, {0.48, 0}});
  return g.Advance(0.48);
}

Glyph MakeGlyph(unsigned char c) {
  Glyph g;
  switch (c) {
    case ' ': return g.Advance(0.28);
    case 'T': return g.Line({{0, 1}, {0.76, 1}}).Line({{0.38, 1}, {0.38, 0}}).Advance(0.76);
    case 'O': return g.Arc(0.4, 0.5, 0.4, 0.5, 0, 360).Advance(0.8);
    case 'P':
      // The arc runs clockwise from 90 to -90 degrees, from the top of the bowl at (0.36, 1) down
      // to (0.36, 0.5), and Then closes it back to the stem.
      g.Line({{0, 0}, {0, 1}, {0.36, 1}}).Arc(0.36, 0.75, 0.27, 0.25, 90, -90, true).Then(0, 0.5);
      return g.Advance(0.63);
    case 'Z': return g.Line({{0, 1}, {0.64, 1}, {0, 0}, {0.66, 0}}).Advance(0.66);
    case '1': return g.Line({{0.02, 0.76}, {0.3, 1}, {0.3, 0}}).Advance(0.3);
    case '0': return g.Arc(0.32, 0.5, 0.32, 0.5, 0, 360).Advance(0.64);
    case 'u': return U();
    case 0xFC: return U().Dot(0.08, 0.86).Dot(0.40, 0.86);  // u umlaut
    case 'r':
      g.Line({{0, 0}, {0, XHeight}});
      g.Arc(0.3, 0.3, 0.3, 0.32, 180, 90).Then(0.4, 0.6);
      return g.Advance(0.4);
    case 'c': return g.Arc(0.28, 0.31, 0.28, 0.31, 42, 318).Advance(0.52);
    case 'k':
      g.Line({{0, 0}, {0, 1}}).Line({{0.44, XHeight}, {0.0, 0.24}}).Line({{0.15, 0.36}, {0.46, 0}});
      return g.Advance(0.46);
    case 'o': return g.Arc(0.28, 0.31, 0.28, 0.31, 0, 360).Advance(0.56);
    case 'l': return g.Line({{0, 1}, {0, 0}}).Advance(0);
    case 'm':
      g.Line({{0, 0}, {0, XHeight}});
      g.Line({{0, 0.34}}).Arc(0.19, 0.36, 0.19, 0.26, 180, 0, true).Then(0.38, 0);
      g.Line({{0.38, 0.34}}).Arc(0.57, 0.36, 0.19, 0.26, 180, 0, true).Then(0.76, 0);
      return g.Advance(0.76);
    case 'a':
      g.Arc(0.25, 0.3, 0.25, 0.3, 0, 360);
      return g.Line({{0.5, XHeight}, {0.5, 0}}).Advance(0.5);
    case 'w':
      return g.Line({{0, XHeight}, {0.16, 0}, {0.34, 0.46}, {0.52, 0}, {0.68, XHeight}}).Advance(0.68);
    case 'e':
      g.Line({{0.01, 0.31}, {0.56, 0.31}}).Arc(0.28, 0.31, 0.28, 0.31, 0, 318, true);
      return g.Advance(0.56);
    default:
      throw std::runtime_error(std::string("the stroke font has no glyph for '") +
                               static_cast<char>(c) + "'");
  }
}

}  // namespace

Strokes LayoutText(const std::string& text, double gap, double italic) {
  Strokes out;
  double pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Cast to unsigned char so bytes above 127, such as 0xFC, reach their case instead of becoming
    // negative.
    Glyph g = MakeGlyph(static_cast<unsigned char>(text[i]));
    for (const auto& line : g.lines)
      for (size_t k = 0; k < line.size(); ++k) {
        const auto& a = line[k];
        // A polyline of n points yields n - 1 segments; the break skips the last point, which has
        // no successor.
        const auto& b = line[k + 1 < line.size() ? k + 1 : k];
        if (k + 1 == line.size() && line.size() > 1) break;
        // Slant adds italic * y to x, so baseline points stay put and the cap line moves by
        // italic.
        out.segments.push_back({pen + a.first + italic * a.second, a.second,
                                pen + b.first + italic * b.second, b.second});
      }
    pen += g.advance;
    // Gap goes only between glyphs, so "TO" with gap 0.16 is 0.76 + 0.16 + 0.8 = 1.72 wide.
    if (i + 1 < text.size()) pen += gap;
  }
  out.width = pen;
  return out;
}

Strokes Place(const Strokes& s, double originX, double originY, double scaleX, double scaleY) {
  Strokes out;
  // The absolute value keeps width positive when x is mirrored.
  out.width = s.width * std::fabs(scaleX);
  for (const Segment& g : s.segments)
    out.segments.push_back({originX + g.x0 * scaleX, originY + g.y0 * scaleY, originX + g.x1 * scaleX,
                            originY + g.y1 * scaleY});
  return out;
}

double SegmentDistance(const Segment& g, double x, double y) {
  double dx = g.x1 - g.x0, dy = g.y1 - g.y0;
  double len2 = dx * dx + dy * dy;
  // The projection onto the segment is clamped to 0..1, so points past an end measure to that
  // endpoint; a zero-length segment measures to its single point.
  double t = len2 > 0 ? Clamp(((x - g.x0) * dx + (y - g.y0) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (g.x0 + t * dx), y - (g.y0 + t * dy));
}

double StrokeDistance(const Strokes& s, double x, double y) {
  // With no segments the result stays 1e30, so any thickness threshold treats the point as
  // outside.
  double best = 1e30;
  for (const Segment& g : s.segments) best = std::min(best, SegmentDistance(g, x, y));
  return best;
}

}  // namespace gen
