/*
 * Builds mesh geometry from functions: parametric surfaces sampled on a grid, outlines spun about
 * Y, tubes swept along a path, and 2D signed-distance regions extruded along Z. AddTube is
 * AddSolidSurface given a circle around the path, with the path itself as the interior. The others
 * write vertices and quads to the Mesh directly, and every function appends to the mesh it is
 * given.
 */
#include "assets/gen/Shapes.h"

#include <map>

namespace gen {

void AddSolidSurface(Mesh& m, const Mesh::Surface& f, const Mesh::Surface& interior, int nu, int nv) {
  // One vertex index per grid point, row-major with nu + 1 per row, so each quad's corners can be
  // looked up by (i, j).
  std::vector<uint32_t> ids(static_cast<size_t>(nu + 1) * (nv + 1));
  // Central-difference step in parameter space; with the clamp to [2h, 1 - 2h], every sample at uc
  // ± h stays inside [h, 1 - h].
  const double h = 1e-4;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      double u = static_cast<double>(i) / nu, v = static_cast<double>(j) / nv;
      // Derivatives a little inside the edges, so poles and seams still give a direction.
      double uc = Clamp(u, 2 * h, 1 - 2 * h), vc = Clamp(v, 2 * h, 1 - 2 * h);
      Vec3 du = f(uc + h, vc) - f(uc - h, vc);
      Vec3 dv = f(uc, vc + h) - f(uc, vc - h);
      // The cross product of the u and v tangents is normal to the surface, but its sign depends
      // on the parameterisation, which the next step corrects.
      Vec3 n = Normalise(Cross(du, dv));
      Vec3 p = f(u, v);
      // Flips the normal when it points towards the interior point; e.g. for a sphere whose
      // interior function returns its centre, n always ends up along p minus the centre.
      if (Dot(n, p - interior(u, v)) < 0) n = -n;
      // The grid parameters u and v double as texture coordinates.
      ids[static_cast<size_t>(j) * (nu + 1) + i] = m.AddVertex({p, n, u, v});
    }
  auto id = [&](int i, int j) { return ids[static_cast<size_t>(j) * (nu + 1) + i]; };
  // Each cell becomes one quad with corners in the order (i,j), (i+1,j), (i+1,j+1), (i,j+1).
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) m.AddQuad(id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1));
}

void AddLathe(Mesh& m, const std::vector<std::vector<Point2>>& runs, int around,
              const std::function<double(double)>& vOf) {
  // Each run gets its own vertices, so a point shared by two runs is written twice with each run's
  // normal, which keeps the edge between them sharp.
  for (const auto& run : runs) {
    const size_t n = run.size();
    std::vector<std::vector<uint32_t>> ids(n, std::vector<uint32_t>(around + 1));
    for (size_t i = 0; i < n; ++i) {
      // The tangent spans the neighbours on either side; at a run's ends it uses the point itself,
      // e.g. for i = 0, a = run[0] and b = run[1].
      const Point2& a = run[i > 0 ? i - 1 : i];
      const Point2& b = run[i + 1 < n ? i + 1 : i];
      double tr = b.r - a.r, ty = b.y - a.y;
      double len = std::hypot(tr, ty);
      // Solid on the left of travel: the outward normal is the tangent turned clockwise.
      double nr = ty / len, ny = -tr / len;
      // k runs to around inclusive, so the seam at 2π has its own vertices with u = 4 rather than
      // wrapping back to u = 0.
      for (int k = 0; k <= around; ++k) {
        double ang = 2 * Pi * k / around;
        double c = std::cos(ang), s = std::sin(ang);
        Vec3 p{run[i].r * c, run[i].y, run[i].r * s};
        Vec3 nrm{nr * c, ny, nr * s};
        // Points on the axis share one normal whatever the angle.
        if (run[i].r < 1e-9) nrm = {0, ny > 0 ? 1.0 : -1.0, 0};
        // Four repeats round the pot keep the texture about square.
        ids[i][k] = m.AddVertex({p, nrm, 4.0 * k / around, vOf(run[i].y)});
      }
    }
    // One quad joins each pair of neighbouring outline points across each pair of neighbouring
    // angles.
    for (size_t i = 0; i + 1 < n; ++i)
      for (int k = 0; k < around; ++k) m.AddQuad(ids[i][k], ids[i][k + 1], ids[i + 1][k + 1], ids[i + 1][k]);
  }
}

void AddTube(Mesh& m, const std::function<Vec3(double)>& path, double radius, int along, int around,
             Vec3 up) {
  // Local frame at t: tangent by central difference with t clamped so the path is sampled only
  // within 0..1, side perpendicular to the tangent and up, normal perpendicular to both. The
  // path's tangent must not be parallel to up, or side has no direction.
  auto frame = [&](double t, Vec3& centre, Vec3& side, Vec3& normal) {
    const double h = 1e-4;
    double tc = Clamp(t, h, 1 - h);
    Vec3 tangent = Normalise(path(tc + h) - path(tc - h));
    side = Normalise(Cross(tangent, up));
    normal = Cross(side, tangent);
    centre = path(t);
  };
  AddSolidSurface(
      m,
      [&](double u, double v) {
        Vec3 c, s, n;
        frame(u, c, s, n);
        // v goes once round the circle, so v = 0 and v = 1 land on the same point as separate
        // vertices.
        double a = 2 * Pi * v;
        return c + s * (radius * std::cos(a)) + n * (radius * std::sin(a));
      },
      [&](double u, double) { return path(u); }, along, around);
}

namespace {
// A point where the outline crosses a cell edge, computed the same way from either cell.
struct Crossing { double x, y; };
}  // namespace

void AddExtrusion(Mesh& m, const Extrusion& e) {
  // ceil makes the grid cover the whole box; e.g. a width of 10 with cell 3 gives nx = 4, and the
  // grid reaches x0 + 12.
  const int nx = static_cast<int>(std::ceil((e.x1 - e.x0) / e.cell));
  const int ny = static_cast<int>(std::ceil((e.y1 - e.y0) / e.cell));
  // The field is sampled once per grid point, row-major, and each value is shared by the four
  // cells that meet there.
  std::vector<double> f(static_cast<size_t>(nx + 1) * (ny + 1));
  auto gx = [&](int i) { return e.x0 + i * e.cell; };
  auto gy = [&](int j) { return e.y0 + j * e.cell; };
  auto val = [&](int i, int j) -> double& { return f[static_cast<size_t>(j) * (nx + 1) + i]; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) val(i, j) = e.sdf(gx(i), gy(j));

  // Wall normal: the field's gradient by central differences over a twentieth of a cell,
  // normalised, so it points towards growing distance, out of the region. A flat field falls back
  // to +Y.
  auto gradient = [&](double x, double y) {
    const double h = e.cell * 0.05;
    double dx = e.sdf(x + h, y) - e.sdf(x - h, y);
    double dy = e.sdf(x, y + h) - e.sdf(x, y - h);
    double l = std::hypot(dx, dy);
    return l > 1e-12 ? Vec3{dx / l, dy / l, 0} : Vec3{0, 1, 0};
  };
  // With no uv function, u runs 0..1 across the box and v runs from 1 at y0 down to 0 at y1.
  auto uvAt = [&](double x, double y, double& u, double& v) {
    if (e.uv) e.uv(x, y, u, v);
    else { u = (x - e.x0) / (e.x1 - e.x0); v = 1 - (y - e.y0) / (e.y1 - e.y0); }
  };
  auto capVertex = [&](double x, double y, double z, double nz) {
    double u, v;
    uvAt(x, y, u, v);
    return m.AddVertex({{x, y, z}, {0, 0, nz}, u, v});
  };

  struct Corner { int i, j; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Corner c[4] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      bool in[4];
      int count = 0;
      // Cells with no corner inside (sdf < 0) emit nothing; cells with all four inside emit a full
      // square of cap.
      for (int k = 0; k < 4; ++k) count += (in[k] = val(c[k].i, c[k].j) < 0);
      if (count == 0) continue;
      // Polygon of the inside part of the cell; crossing points are tagged for the walls.
      std::vector<std::pair<Crossing, bool>> poly;
      // Walking the corners in order gives each inside corner plus one crossing on each edge whose
      // ends differ; e.g. with only corner 0 inside: corner 0, the crossing on edge 0–1, then the
      // crossing on edge 3–0.
      for (int k = 0; k < 4; ++k) {
        const Corner& a = c[k];
        const Corner& b = c[(k + 1) % 4];
        if (in[k]) poly.push_back({{gx(a.i), gy(a.j)}, false});
        if (in[k] != in[(k + 1) % 4]) {
          // Interpolate from the lower grid point to the higher one, so both cells agree bit for bit.
          bool swap = (b.j < a.j) || (b.j == a.j && b.i < a.i);
          const Corner& lo = swap ? b : a;
          const Corner& hi = swap ? a : b;
          double flo = val(lo.i, lo.j), fhi = val(hi.i, hi.j);
          // Zero of the linear interpolation between the two samples; their signs differ, so t
          // lies in 0..1. E.g. flo = -1, fhi = 3 gives t = 0.25.
          double t = flo / (flo - fhi);
          poly.push_back({{gx(lo.i) + (gx(hi.i) - gx(lo.i)) * t, gy(lo.j) + (gy(hi.j) - gy(lo.j)) * t}, true});
        }
      }
      // Each requested cap fans triangles out from the polygon's first point, at zFront facing -Z
      // and at zBack facing +Z.
      if (e.frontCap || e.backCap)
        for (int side = 0; side < 2; ++side) {
          if ((side == 0 && !e.frontCap) || (side == 1 && !e.backCap)) continue;
          double z = side == 0 ? e.zFront : e.zBack, nz = side == 0 ? -1 : 1;
          std::vector<uint32_t> ids;
          for (const auto& p : poly) ids.push_back(capVertex(p.first.x, p.first.y, z, nz));
          for (size_t k = 1; k + 1 < ids.size(); ++k) m.AddTriangle(ids[0], ids[k], ids[k + 1]);
        }
      // Walls along each pair of consecutive crossing points.
      for (size_t k = 0; k < poly.size(); ++k) {
        const auto& p = poly[k];
        const auto& q = poly[(k + 1) % poly.size()];
        // Walls run only between two consecutive crossings, which is where the outline passes
        // through the cell; an edge that touches an inside corner lies within the region.
        if (!p.second || !q.second) continue;
        Vec3 np = gradient(p.first.x, p.first.y), nq = gradient(q.first.x, q.first.y);
        double u, v;
        uvAt(p.first.x, p.first.y, u, v);
        // Wall vertices are separate from the cap vertices and carry the gradient normal, so the
        // rim between cap and wall stays sharp.
        uint32_t a = m.AddVertex({{p.first.x, p.first.y, e.zFront}, np, u, v});
        uint32_t b = m.AddVertex({{p.first.x, p.first.y, e.zBack}, np, u, v});
        uvAt(q.first.x, q.first.y, u, v);
        uint32_t cc = m.AddVertex({{q.first.x, q.first.y, e.zBack}, nq, u, v});
        uint32_t d = m.AddVertex({{q.first.x, q.first.y, e.zFront}, nq, u, v});
        m.AddQuad(a, b, cc, d);
      }
    }
}

// q is how far the point lies beyond the rectangle shrunk by radius. Outside, the distance is the
// length of q's positive part minus radius; inside, it is the larger (negative) component minus
// radius. Example: halfW = 5, halfH = 3, radius = 1 at (6, 0): qx = 2, qy = -2, giving 2 + 0 - 1 =
// 1.
double RoundedRectDistance(double x, double y, double halfW, double halfH, double radius) {
  double qx = std::fabs(x) - (halfW - radius), qy = std::fabs(y) - (halfH - radius);
  double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

}  // namespace gen
