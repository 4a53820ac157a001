// Building blocks for the meshes: lathed outlines, swept tubes, extruded 2D regions.
#pragma once
#include <functional>
#include <vector>

#include "assets/gen/Mesh.h"

namespace gen {

// A parametric surface sampled on a (nu + 1) x (nv + 1) grid of u, v in 0..1; normals come from the
// surface's derivatives and point away from interior(u, v), a point inside the solid.
void AddSolidSurface(Mesh& m, const Mesh::Surface& f, const Mesh::Surface& interior, int nu, int nv);

// Turns an outline in the (radius, height) plane about the Y axis. Each run is one smooth stretch
// of the outline; runs meet at sharp edges. Travel each run with the solid on its left.
// u runs around (0..1), v is the height mapped through vOf(y).
struct Point2 { double r, y; };
void AddLathe(Mesh& m, const std::vector<std::vector<Point2>>& runs, int around,
              const std::function<double(double)>& vOf);

// A tube of the given radius along a path (t in 0..1); open ends.
void AddTube(Mesh& m, const std::function<Vec3(double)>& path, double radius, int along, int around,
             Vec3 up = {0, 1, 0});

// Extrudes the region where sdf(x, y) < 0 along Z, between zFront (the cap there faces -Z) and
// zBack (its cap faces +Z), sampled on square cells. Caps are optional; the walls follow the
// region's outline with normals from the field's gradient.
struct Extrusion {
  std::function<double(double, double)> sdf;
  double x0, y0, x1, y1, cell;
  double zFront, zBack;
  bool frontCap = true, backCap = true;
  std::function<void(double x, double y, double& u, double& v)> uv;
};
void AddExtrusion(Mesh& m, const Extrusion& e);

// Smooth outline of a rounded rectangle: signed distance, negative inside.
double RoundedRectDistance(double x, double y, double halfW, double halfH, double radius);

}  // namespace gen
