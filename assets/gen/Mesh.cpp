/*
 * Stores triangles in one group per material, and encodes them as DirectX text. Use selects the
 * current group, AddVertex deduplicates inside that group, and AddTriangle takes indices local to
 * it, so Use must come first and indices must come from the same group. EncodeX concatenates the
 * groups, shifting face indices by the vertex counts of earlier groups.
 */
#include "assets/gen/Mesh.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace gen {

// Matching is by name only, so a later material with the same name but other values reuses the
// first group and its values.
void Mesh::Use(const Material& m) {
  // Faces of one material share a group, so the mesh loads as one buffer per material.
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i].material.name == m.name) {
      current_ = i;
      return;
    }
  groups_.push_back(Group{m, {}, {}, {}});
  current_ = groups_.size() - 1;
}

uint32_t Mesh::AddVertex(const Vertex& v) {
  if (groups_.empty()) throw std::logic_error("mesh vertex added before a material");
  Group& g = groups_[current_];
  // Key on the values as they will be written, so vertices that print alike are one vertex.
  auto q = [](double d) { return static_cast<int64_t>(std::llround(d * 1e6)); };
  std::array<int64_t, 8> key = {q(v.p.x), q(v.p.y), q(v.p.z), q(v.n.x), q(v.n.y), q(v.n.z), q(v.u), q(v.v)};
  auto it = g.index.find(key);
  // The index returned is local to the current group.
  if (it != g.index.end()) return it->second;
  uint32_t id = static_cast<uint32_t>(g.vertices.size());
  g.vertices.push_back(v);
  g.index.emplace(key, id);
  return id;
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  // Indices must come from AddVertex on this same current group.
  Group& g = groups_[current_];
  // Triangles with a repeated index, or with zero area, are dropped.
  if (a == b || b == c || a == c) return;
  const Vertex &va = g.vertices[a], &vb = g.vertices[b], &vc = g.vertices[c];
  // Clockwise seen from the front: (b - a) x (c - a) points out of the face.
  Vec3 face = Cross(vb.p - va.p, vc.p - va.p);
  if (Length(face) < 1e-12) return;
  Vec3 n = va.n + vb.n + vc.n;
  // If the face normal points against the summed vertex normals, swapping b and c reverses the
  // winding.
  if (Dot(face, n) < 0) std::swap(b, c);
  g.triangles.push_back({a, b, c});
}

void Mesh::Bounds(Vec3& lo, Vec3& hi) const {
  // With no vertices the box stays inverted, with lo at 1e30 and hi at -1e30.
  lo = {1e30, 1e30, 1e30};
  hi = {-1e30, -1e30, -1e30};
  for (const Group& g : groups_)
    for (const Vertex& v : g.vertices) {
      lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
      hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
    }
}

void Mesh::Centre() {
  Vec3 lo, hi;
  Bounds(lo, hi);
  // Only positions move: an x range of -2..6 has centre 2 and becomes -4..4.
  Vec3 c = (lo + hi) * 0.5;
  for (Group& g : groups_)
    for (Vertex& v : g.vertices) v.p = v.p - c;
}

size_t Mesh::TriangleCount() const {
  size_t n = 0;
  for (const Group& g : groups_) n += g.triangles.size();
  return n;
}

namespace {
// The format attribute lets GCC and Clang check the arguments against the format string.
void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  // Formats into a fixed 256-byte buffer, then appends the count vsnprintf returns.
  int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  out.append(buf, static_cast<size_t>(n));
}
// Prints -0.000000 as 0.000000 so the text does not depend on the sign of tiny values.
double Tidy(double v) { return std::fabs(v) < 5e-7 ? 0.0 : v; }
}  // namespace

std::string Mesh::EncodeX(const std::string& meshName) const {
  std::string out = "xof 0303txt 0032\n\n";
  size_t nv = 0, nf = 0;
  for (const Group& g : groups_) {
    nv += g.vertices.size();
    nf += g.triangles.size();
  }
  // The last flag spans all groups, so only the final vertex of the whole mesh ends its list with
  // ';' instead of ','.
  auto forEachVertex = [&](auto&& fn) {
    size_t k = 0;
    for (const Group& g : groups_)
      for (const Vertex& v : g.vertices) fn(v, ++k == nv);
  };
  auto writeFaces = [&]() {
    Append(out, "  %zu;\n", nf);
    size_t base = 0, k = 0;
    for (const Group& g : groups_) {
      for (const auto& t : g.triangles)
        Append(out, "  3;%zu,%zu,%zu;%s\n", base + t[0], base + t[1], base + t[2], ++k == nf ? ";" : ",");
      base += g.vertices.size();
    }
  };

  Append(out, "Mesh %s {\n  %zu;\n", meshName.c_str(), nv);
  forEachVertex([&](const Vertex& v, bool last) {
    Append(out, "  %.5f;%.5f;%.5f;%s\n", Tidy(v.p.x), Tidy(v.p.y), Tidy(v.p.z), last ? ";" : ",");
  });
  writeFaces();

  Append(out, "\n  MeshNormals {\n  %zu;\n", nv);
  forEachVertex([&](const Vertex& v, bool last) {
    Append(out, "  %.5f;%.5f;%.5f;%s\n", Tidy(v.n.x), Tidy(v.n.y), Tidy(v.n.z), last ? ";" : ",");
  });
  // Normals are stored per vertex with the same indices, so the face list is written again
  // unchanged.
  writeFaces();
  out += "  }\n";

  Append(out, "\n  MeshTextureCoords {\n  %zu;\n", nv);
  forEachVertex([&](const Vertex& v, bool last) {
    Append(out, "  %.5f;%.5f;%s\n", Tidy(v.u), Tidy(v.v), last ? ";" : ",");
  });
  out += "  }\n";

  // Material count, face count, then each face's group index, in the same order writeFaces uses.
  Append(out, "\n  MeshMaterialList {\n  %zu;\n  %zu;\n", groups_.size(), nf);
  {
    size_t k = 0;
    for (size_t gi = 0; gi < groups_.size(); ++gi)
      for (size_t t = 0; t < groups_[gi].triangles.size(); ++t)
        Append(out, "  %zu%s\n", gi, ++k == nf ? ";" : ",");
  }
  for (const Group& g : groups_) {
    const Material& m = g.material;
    Append(out, "\n  Material %s {\n", m.name.c_str());
    // Diffuse colour with alpha 1, then the specular power, the grey specular colour, and an
    // emissive colour equal to diffuse times emissive.
    Append(out, "    %.6f;%.6f;%.6f;1.000000;;\n", m.r, m.g, m.b);
    Append(out, "    %.6f;\n", m.power);
    Append(out, "    %.6f;%.6f;%.6f;;\n", m.specular, m.specular, m.specular);
    Append(out, "    %.6f;%.6f;%.6f;;\n", m.r * m.emissive, m.g * m.emissive, m.b * m.emissive);
    if (!m.texture.empty()) Append(out, "    TextureFilename {\n      \"%s\";\n    }\n", m.texture.c_str());
    out += "  }\n";
  }
  // Closes MeshMaterialList, then Mesh.
  out += "  }\n}\n";
  return out;
}

}  // namespace gen
