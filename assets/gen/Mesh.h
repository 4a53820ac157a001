// Triangle meshes of the data generator and their DirectX text (.x) encoding.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/gen/Common.h"

namespace gen {

struct Material {
  std::string name;
  double r, g, b;            // diffuse
  double power = 20;         // specular exponent, 0 = matt
  double specular = 0.25;    // grey level of the highlight
  double emissive = 0.3;     // share of the diffuse colour that glows by itself, so dim scenes stay readable
  std::string texture;       // file name beside the mesh, empty for none
};

struct Vertex {
  Vec3 p, n;
  double u = 0, v = 0;
};

class Mesh {
 public:
  // Selects the group of faces with this material (by name), making it when new; later Add* calls
  // go into it.
  void Use(const Material& m);
  // Adds a vertex to the current group; identical vertices are shared.
  uint32_t AddVertex(const Vertex& v);
  // Adds a triangle. Its winding is turned so that it faces along its vertices' normals.
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
  }

  // A parametric surface over u, v in 0..1 (see AddSolidSurface in Shapes.h).
  using Surface = std::function<Vec3(double u, double v)>;

  // Moves every vertex by -centre of the bounding box, so the mesh is centred on its origin.
  void Centre();
  void Bounds(Vec3& lo, Vec3& hi) const;
  size_t TriangleCount() const;

  std::string EncodeX(const std::string& meshName) const;

 private:
  struct Group {
    Material material;
    std::vector<Vertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::map<std::array<int64_t, 8>, uint32_t> index;
  };
  std::vector<Group> groups_;
  size_t current_ = 0;
};

}  // namespace gen
