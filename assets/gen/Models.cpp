#include "assets/gen/Models.h"

#include <algorithm>

#include "assets/gen/Font.h"
#include "assets/gen/Shapes.h"

namespace gen {

namespace {

// Catmull-Rom through (x, value) keys with increasing x; clamped at the ends.
double Spline(const std::vector<std::pair<double, double>>& keys, double x) {
  if (x <= keys.front().first) return keys.front().second;
  if (x >= keys.back().first) return keys.back().second;
  size_t i = 1;
  while (keys[i].first < x) ++i;
  const size_t i0 = i - 1, i1 = i;
  double x0 = keys[i0].first, x1 = keys[i1].first;
  double t = (x - x0) / (x1 - x0);
  double p0 = keys[i0 > 0 ? i0 - 1 : i0].second, p1 = keys[i0].second;
  double p2 = keys[i1].second, p3 = keys[i1 + 1 < keys.size() ? i1 + 1 : i1].second;
  double t2 = t * t, t3 = t2 * t;
  return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
}

const Material kRed{"PaintRed", 0.80, 0.09, 0.07, 30, 0.45, 0.3, ""};
const Material kWhite{"PaintWhite", 0.93, 0.93, 0.90, 30, 0.45, 0.3, ""};
const Material kGlass{"Canopy", 0.12, 0.26, 0.42, 60, 0.9, 0.25, ""};
const Material kMetal{"Metal", 0.62, 0.64, 0.68, 40, 0.7, 0.25, ""};
const Material kBlack{"Rubber", 0.07, 0.07, 0.08, 10, 0.15, 0.2, ""};
const Material kDark{"DarkGrey", 0.22, 0.22, 0.24, 20, 0.3, 0.25, ""};

// NACA four-digit thickness (closed trailing edge) at chord position x in 0..1.
double AirfoilHalfThickness(double x, double t) {
  x = Clamp(x, 0.0, 1.0);
  return 5 * t * (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x + 0.2843 * x * x * x - 0.1036 * x * x * x * x);
}

struct Wing {
  double rootLE, tipLE, rootChord, tipChord;  // leading edge x and chord, at root and tip
  double span;                                // length of one side
  double thickness, camber;                   // as shares of the chord
  double baseY, dihedral;                     // height at the root, rise per unit of span
  bool vertical;                              // fin: span runs up +Y from baseY
};

// s: -1..1 across both sides (0..1 for a fin), v: around the section, trailing edge at v = 0.
void WingPointAndCore(const Wing& w, double s, double v, Vec3& p, Vec3& core) {
  double a = std::fabs(s);
  double le = Mix(w.rootLE, w.tipLE, a), chord = Mix(w.rootChord, w.tipChord, a);
  // Rounded tips: the section shrinks to a line over the last stretch of span.
  const double tipStart = 0.93;
  double k = a > tipStart ? std::sqrt(std::max(0.0, 1 - std::pow((a - tipStart) / (1 - tipStart), 2))) : 1.0;
  double c = chord * (0.35 + 0.65 * k);
  le += (chord - c) * 0.45;
  double xc = 0.5 * (1 + std::cos(2 * Pi * v));
  double side = std::sin(2 * Pi * v) >= 0 ? 1.0 : -1.0;
  double camber = w.camber * 4 * xc * (1 - xc) * c;
  double off = side * AirfoilHalfThickness(xc, w.thickness) * c * k;
  double x = le + xc * c;
  if (w.vertical) {
    double y = w.baseY + s * w.span;
    p = {x, y, off};
    core = {x, y - 0.6, 0};  // a little inboard, so the tip's normals still point out
  } else {
    double z = s * w.span;
    double y = w.baseY + w.dihedral * std::fabs(z);
    p = {x, y + camber + off, z};
    core = {x, y + camber, z - (s > 0 ? 0.6 : -0.6)};
  }
}

void AddWing(Mesh& m, const Wing& w, double s0, double s1, int nu, int nv) {
  // Samples crowd towards a tip, where the section rounds off.
  auto span = [=](double u) {
    if (std::fabs(s1) >= 1.0) return Mix(s0, s1, std::sin(u * Pi / 2));
    if (std::fabs(s0) >= 1.0) return Mix(s0, s1, 1 - std::cos(u * Pi / 2));
    return Mix(s0, s1, u);
  };
  auto at = [&](double u, double v) {
    Vec3 p, core;
    WingPointAndCore(w, span(u), v, p, core);
    return p;
  };
  auto inner = [&](double u, double v) {
    Vec3 p, core;
    WingPointAndCore(w, span(u), v, p, core);
    return core;
  };
  AddSolidSurface(m, at, inner, nu, nv);
}

void AddEllipsoid(Mesh& m, Vec3 c, Vec3 r, int nu, int nv) {
  AddSolidSurface(
      m,
      [=](double u, double v) {
        double th = Pi * u, ph = 2 * Pi * v;
        return Vec3{c.x - r.x * std::cos(th), c.y + r.y * std::sin(th) * std::cos(ph),
                    c.z + r.z * std::sin(th) * std::sin(ph)};
      },
      [=](double, double) { return c; }, nu, nv);
}

}  // namespace

Mesh MakePlane() {
  Mesh m;
  // Fuselage: elliptic sections along X from the spinner back to the tail.
  const std::vector<std::pair<double, double>> halfWidth = {
      {-27.6, 0.0}, {-27.3, 1.5}, {-26.6, 2.5}, {-25.2, 3.3}, {-23, 4.1}, {-17, 4.5}, {-9, 4.5}, {-1, 4.0}, {8, 3.0}, {18, 1.9}, {26, 1.0}, {29.3, 0.55}, {30, 0.0}};
  const std::vector<std::pair<double, double>> halfHeight = {
      {-27.6, 0.0}, {-27.3, 1.5}, {-26.6, 2.5}, {-25.2, 3.4}, {-23, 4.3}, {-17, 4.9}, {-9, 5.1}, {-1, 4.5}, {8, 3.4}, {18, 2.3}, {26, 1.4}, {29.3, 0.75}, {30, 0.0}};
  const std::vector<std::pair<double, double>> centreY = {
      {-27.6, 0.0}, {-17, 0.4}, {-9, 0.6}, {-1, 0.9}, {8, 1.6}, {18, 2.4}, {26, 3.0}, {30, 3.2}};
  auto fuselage = [&](double x, double v) {
    double a = 2 * Pi * v;
    // The last bit closes with a round end instead of a point.
    return Vec3{x, Spline(centreY, x) + Spline(halfHeight, x) * std::sin(a), Spline(halfWidth, x) * std::cos(a)};
  };
  // Inside the ends too, so the rounded nose and tail get outward normals.
  auto fuselageAxis = [&](double x) { x = Clamp(x, -27.0, 29.3); return Vec3{x, Spline(centreY, x), 0}; };
  auto addFuselage = [&](double xa, double xb, int nu) {
    AddSolidSurface(
        m, [&](double u, double v) { return fuselage(Mix(xa, xb, u), v); },
        [&](double u, double) { return fuselageAxis(Mix(xa, xb, u)); }, nu, 40);
  };
  m.Use(kRed);
  addFuselage(-27.6, -19.0, 16);
  m.Use(kWhite);
  addFuselage(-19.0, 14.0, 40);
  m.Use(kRed);
  addFuselage(14.0, 30.0, 24);

  // Spinner and two-bladed propeller.
  m.Use(kMetal);
  AddSolidSurface(
      m,
      [](double u, double v) {
        double x = Mix(-30.4, -26.9, u);
        double r = 1.9 * std::sqrt(u) * (1 - 0.1 * u * u);
        double a = 2 * Pi * v;
        return Vec3{x, r * std::sin(a), r * std::cos(a)};
      },
      [](double u, double) { return Vec3{Mix(-30.4, -26.9, u) + 0.3, 0, 0}; }, 10, 32);
  m.Use(kDark);
  for (double angle : {70.0, 250.0}) {
    double a = angle * Pi / 180;
    Vec3 along{0, std::cos(a), std::sin(a)};
    Vec3 across = Cross(along, Vec3{1, 0, 0});
    const double pitch = 25 * Pi / 180;
    Vec3 flat = across * std::cos(pitch) + Vec3{std::sin(pitch), 0, 0};
    Vec3 thin = Cross(flat, along);
    Vec3 centre = Vec3{-28.4, 0, 0} + along * 5.4;
    AddSolidSurface(
        m,
        [=](double u, double v) {
          double th = Pi * u, ph = 2 * Pi * v;
          // Blade: wide near the root, rounded tip, thin.
          double r = std::sin(th) * (1.0 - 0.25 * std::cos(th));
          return centre + along * (-4.3 * std::cos(th)) + flat * (0.9 * r * std::cos(ph)) +
                 thin * (0.16 * r * std::sin(ph));
        },
        [=](double u, double) { return centre + along * (-4.3 * std::cos(Pi * u) * 0.9); }, 24, 12);
  }

  // Canopy.
  m.Use(kGlass);
  AddEllipsoid(m, {-9.0, 4.6, 0}, {7.6, 3.3, 3.4}, 24, 32);

  // Wings: white with red tips, low on the fuselage, slight dihedral.
  const Wing wing{-15.5, -13.0, 11.5, 6.5, 30.0, 0.14, 0.03, -3.3, 0.06, false};
  m.Use(kRed);
  AddWing(m, wing, -1.0, -0.78, 16, 36);
  m.Use(kWhite);
  AddWing(m, wing, -0.78, 0.78, 60, 36);
  m.Use(kRed);
  AddWing(m, wing, 0.78, 1.0, 16, 36);

  // Tail: stabiliser and fin.
  const Wing stabiliser{20.5, 24.0, 7.5, 4.0, 11.0, 0.10, 0.0, 2.6, 0.0, false};
  m.Use(kWhite);
  AddWing(m, stabiliser, -1.0, 1.0, 40, 28);
  const Wing fin{16.5, 24.0, 11.5, 5.2, 12.0, 0.10, 0.0, 2.0, 0.0, true};
  m.Use(kRed);
  AddWing(m, fin, 0.0, 1.0, 24, 28);

  // Landing gear: struts, wheel spats and the wheels peeking out below.
  for (double z : {-8.5, 8.5}) {
    m.Use(kDark);
    AddTube(m, [=](double t) { return Vec3{Mix(-9.4, -8.8, t), Mix(-2.8, -7.0, t), z}; }, 0.45, 6, 12, {1, 0, 0});
    m.Use(kRed);
    AddEllipsoid(m, {-8.6, -7.3, z}, {2.9, 1.45, 1.1}, 20, 20);
    m.Use(kBlack);
    AddEllipsoid(m, {-8.4, -8.0, z}, {1.45, 1.45, 0.6}, 16, 20);
  }

  m.Centre();
  return m;
}

Mesh MakePot() {
  Mesh m;
  const double bottom = -3.0;
  auto vOf = [&](double y) { return Clamp((2.2 - y) / 5.6, 0.0, 1.0); };
  auto arc = [](std::vector<Point2>& pts, double cr, double cy, double rad, double a0, double a1, int n) {
    for (int i = 0; i <= n; ++i) {
      double a = (a0 + (a1 - a0) * i / n) * Pi / 180;
      pts.push_back({cr + rad * std::cos(a), cy + rad * std::sin(a)});
    }
  };

  // Outside of the body, from the bottom's centre up and round the rolled rim.
  std::vector<Point2> outer = {{0.0, bottom}, {1.5, bottom}, {2.8, bottom}};
  arc(outer, 2.8, bottom + 0.6, 0.6, -90, 0, 8);                    // rounded foot edge
  for (int i = 1; i <= 10; ++i) outer.push_back({3.4 + 0.15 * i / 10.0, bottom + 0.6 + 3.85 * i / 10.0});
  arc(outer, 3.72, 1.62, 0.2, -120, 180, 18);                        // rolled rim
  // Inside of the body, back down to the centre.
  std::vector<Point2> inner = {{3.52, 1.62}};
  for (int i = 1; i <= 8; ++i) inner.push_back({3.52 - 0.22 * i / 8.0, 1.62 - 3.87 * i / 8.0});
  arc(inner, 2.8, bottom + 0.75, 0.5, 0, -90, 6);
  inner.push_back({1.4, bottom + 0.25});
  inner.push_back({0.0, bottom + 0.25});
  m.Use({"Enamel", 0.78, 0.10, 0.08, 40, 0.6, 0.3, ""});
  AddLathe(m, {outer}, 48, vOf);
  m.Use({"EnamelInside", 0.92, 0.90, 0.82, 20, 0.3, 0.3, ""});
  AddLathe(m, {inner}, 48, vOf);

  // Lid: underside from the centre out, round the edge, up the dome to the knob's foot.
  std::vector<Point2> lid = {{0.0, 1.9}, {2.0, 1.86}, {3.5, 1.80}};
  arc(lid, 3.72, 1.88, 0.14, -120, 120, 10);
  for (int i = 1; i <= 14; ++i) {
    double t = i / 14.0;
    double r = Mix(3.62, 0.7, t);
    lid.push_back({r, 2.02 + 0.95 * std::sin(t * Pi / 2)});
  }
  m.Use({"Enamel", 0.78, 0.10, 0.08, 40, 0.6, 0.3, ""});
  AddLathe(m, {lid}, 48, vOf);

  // Knob: up from inside the dome, round top.
  std::vector<Point2> knob = {{0.55, 2.8}, {0.62, 3.2}};
  arc(knob, 0.5, 3.45, 0.3, -40, 90, 10);
  knob.push_back({0.0, 3.75});
  m.Use(kBlack);
  AddLathe(m, {knob}, 32, vOf);

  // Handles: loops out to the sides along X, just under the rim.
  for (double side : {-1.0, 1.0}) {
    AddTube(
        m,
        [=](double t) {
          double a = Mix(-Pi / 2, Pi / 2, t);
          double reach = 1.7 * std::cos(a);
          return Vec3{side * (3.1 + reach), 0.95 + 0.25 * std::cos(a), 1.0 * std::sin(a)};
        },
        0.22, 24, 14);
  }
  m.Centre();
  return m;
}

Mesh MakeTop10Plaque() {
  Mesh m;
  const double halfW = 5.0, halfH = 2.2, corner = 0.8;
  const double zFront = -0.3, zBack = 0.3;
  // Texture coordinates keep to the middle of the texture, so a glow texture shows its bright part.
  auto uv = [](double x, double y, double& u, double& v) {
    u = 0.5 + x / 14.0;
    v = 0.5 - y / 14.0;
  };
  auto plate = [=](double x, double y) { return RoundedRectDistance(x, y, halfW, halfH, corner); };

  m.Use({"Gold", 0.86, 0.66, 0.18, 50, 0.8, 0.35, ""});
  AddExtrusion(m, {plate, -halfW - 0.2, -halfH - 0.2, halfW + 0.2, halfH + 0.2, 0.2, zFront, zBack, true, true, uv});

  // Raised border line round the face.
  m.Use({"Letters", 0.62, 0.08, 0.07, 30, 0.5, 0.3, ""});
  AddExtrusion(m, {[=](double x, double y) { return std::fabs(plate(x, y) + 0.42) - 0.14; },
                   -halfW, -halfH, halfW, halfH, 0.07, zFront - 0.22, zFront, true, false, uv});

  // The letters, standing out of the face.
  Strokes text = LayoutText("TOP 10", 0.16);
  const double cap = 1.85, stroke = 0.44;
  Strokes placed = Place(text, -text.width * cap / 2, -cap / 2, cap, cap);
  m.Use({"Letters", 0.62, 0.08, 0.07, 30, 0.5, 0.3, ""});
  AddExtrusion(m, {[&](double x, double y) { return StrokeDistance(placed, x, y) - stroke / 2; },
                   -halfW + 0.6, -halfH + 0.5, halfW - 0.6, halfH - 0.5, 0.05, zFront - 0.4, zFront, true,
                   false, uv});
  m.Centre();
  return m;
}

}  // namespace gen
