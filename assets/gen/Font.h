// A small stroke font for the few words the images and meshes show. Glyphs are centre lines;
// callers give them a thickness through the distance to the nearest stroke.
#pragma once
#include <string>
#include <vector>

namespace gen {

struct Segment { double x0, y0, x1, y1; };

struct Strokes {
  std::vector<Segment> segments;
  double width = 0;  // from the first glyph's left ink to the last glyph's right ink
};

// Text is Windows-1252 bytes. Cap height 1, baseline at y = 0, y grows upwards. `gap` is the ink gap
// between neighbouring glyphs, `italic` the slant (x offset per unit of height).
Strokes LayoutText(const std::string& text, double gap, double italic = 0.0);

// Moves and scales strokes: point p becomes origin + p * scale (scale may be negative in y to flip).
Strokes Place(const Strokes& s, double originX, double originY, double scaleX, double scaleY);

// Distance from (x, y) to the nearest centre line.
double StrokeDistance(const Strokes& s, double x, double y);

// Distance from (x, y) to the segment.
double SegmentDistance(const Segment& g, double x, double y);

}  // namespace gen
