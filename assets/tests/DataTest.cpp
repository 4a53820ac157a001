// Checks the generated Data folder: meshes as Irrlicht loads them, images, songs, and that a second
// run of the generator writes the same bytes.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <sys/wait.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace {

// The data folder under test, given by the build as a macro.
const std::string kData = SKARVEL_GAME_DATA_DIR;

std::string DataPath(const std::string& name) { return kData + "/" + name; }

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file comes back as an empty vector, so the size assertions in the
  // tests report it instead of crashing.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// One null device for all tests: loaders and the terrain need no window.
class Irr : public ::testing::Test {
 protected:
  // gtest calls this once for each test suite built on the fixture (MeshTest, ImageTest and the
  // TEST_F suite Irr). Each suite therefore gets its own null device, which is dropped after that
  // suite's last test.
  static void SetUpTestSuite() {
    device_ = createDevice(video::EDT_NULL);
    ASSERT_NE(device_, nullptr);
    // Only errors are logged, so the loaders' progress messages stay out of the test output.
    device_->getLogger()->setLogLevel(ELL_ERROR);
  }
  static void TearDownTestSuite() {
    if (device_) device_->drop();
    device_ = nullptr;
  }
  static scene::ISceneManager* Scene() { return device_->getSceneManager(); }
  static video::IVideoDriver* Driver() { return device_->getVideoDriver(); }
  static IrrlichtDevice* device_;
};
IrrlichtDevice* Irr::device_ = nullptr;

// ---------------------------------------------------------------------------------------------
// Meshes

struct MeshStats {
  core::aabbox3df box;
  core::vector3df highest;             // vertex with the largest y
  // facingWrong counts triangles whose winding disagrees with their vertex normals; see Measure.
  size_t triangles = 0, facingWrong = 0;
  double frontArea = 0, backArea = 0;  // area of faces turned to -Z and to +Z
  double widestEdge = 0;               // largest reach of one triangle edge along X
  bool unitNormals = true;
};

// Walks every buffer of the mesh. It records the highest vertex and whether every normal has unit
// length, then goes triangle by triangle. The cross product of two edges gives the normal implied
// by the winding, and its length is twice the area. That normal is compared with the sum of the
// three vertex normals, and the area is split by direction.
MeshStats Measure(scene::IMesh* mesh) {
  MeshStats s;
  s.box = mesh->getBoundingBox();
  // Starts far below any real vertex so the first vertex replaces it.
  s.highest = core::vector3df(0, -1e9f, 0);
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    scene::IMeshBuffer* buf = mesh->getMeshBuffer(b);
    const u16* idx = buf->getIndices();
    for (u32 v = 0; v < buf->getVertexCount(); ++v) {
      if (buf->getPosition(v).Y > s.highest.Y) s.highest = buf->getPosition(v);
      if (std::fabs(buf->getNormal(v).getLength() - 1.0f) > 0.01f) s.unitNormals = false;
    }
    // The i + 2 bound stops at the last full triangle; a trailing one or two indices are ignored.
    for (u32 i = 0; i + 2 < buf->getIndexCount(); i += 3) {
      core::vector3df a = buf->getPosition(idx[i]), c1 = buf->getPosition(idx[i + 1]), c2 = buf->getPosition(idx[i + 2]);
      core::vector3df face = (c1 - a).crossProduct(c2 - a);
      core::vector3df n = buf->getNormal(idx[i]) + buf->getNormal(idx[i + 1]) + buf->getNormal(idx[i + 2]);
      ++s.triangles;
      // A zero-area triangle gives a zero face vector and a dot product of 0, so it is counted as
      // wrong too.
      if (face.dotProduct(n) <= 0) ++s.facingWrong;
      double area = face.getLength() / 2;
      core::vector3df unit = face;
      unit.normalize();
      // 0.7 is close to cos 45°, about 0.707, so only faces within about 45 degrees of the Z axis
      // count toward either area.
      if (unit.Z < -0.7f) s.frontArea += area;
      if (unit.Z > 0.7f) s.backArea += area;
      // Tracks the longest X span of any edge, which PlaqueFacesMinusZAndIsFineEnoughToRipple
      // checks.
      for (auto [p, q] : {std::pair{a, c1}, std::pair{c1, c2}, std::pair{c2, a}})
        s.widestEdge = std::max(s.widestEdge, static_cast<double>(std::fabs(p.X - q.X)));
    }
  }
  return s;
}

struct MeshCase {
  const char* file;
  // Bounds on the full size of the bounding box along each axis, from MaxEdge - MinEdge, not on
  // its half-size.
  float minX, maxX, minY, maxY, minZ, maxZ;  // allowed extents
};

// Makes gtest print the file name instead of the raw bytes of the struct.
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.file; }

class MeshTest : public Irr, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshTest, LoadsCentredWithTheStatedSizeAndFacesOutwards) {
  const MeshCase& c = GetParam();
  std::vector<unsigned char> bytes = ReadAll(DataPath(c.file));
  ASSERT_GE(bytes.size(), 16u);
  // The 16-byte header of a DirectX .x file: the magic "xof", version 0303, text format, 32-bit
  // floats.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "xof 0303txt 0032");

  scene::IAnimatedMesh* mesh = Scene()->getMesh(DataPath(c.file).c_str());
  ASSERT_NE(mesh, nullptr) << c.file;
  // Frame 0 of the animated mesh: these files are static, so it holds all their geometry.
  MeshStats s = Measure(mesh->getMesh(0));
  core::vector3df e = s.box.getExtent(), centre = s.box.getCenter();
  EXPECT_GE(e.X, c.minX); EXPECT_LE(e.X, c.maxX);
  EXPECT_GE(e.Y, c.minY); EXPECT_LE(e.Y, c.maxY);
  EXPECT_GE(e.Z, c.minZ); EXPECT_LE(e.Z, c.maxZ);
  // The centre must lie within 1% of the box diagonal. For a Chip box of about 60 x 20 x 60 the
  // diagonal is about 87.2, so the centre may be at most about 0.87 units from the origin.
  EXPECT_LT(centre.getLength(), 0.01f * e.getLength()) << "not centred on the origin";
  // More than one mesh buffer is required.
  EXPECT_GT(mesh->getMesh(0)->getMeshBufferCount(), 1u) << "expected several coloured materials";
  EXPECT_TRUE(s.unitNormals);
  // Back faces are culled: a triangle wound against its normals would vanish from view.
  EXPECT_EQ(s.facingWrong, 0u) << "of " << s.triangles;
}

INSTANTIATE_TEST_SUITE_P(Data, MeshTest,
                         ::testing::Values(MeshCase{"Chip.x", 57, 63, 15, 30, 55, 65},
                                           MeshCase{"topf.x", 9.5f, 10.5f, 6, 8, 7, 8.5f},
                                           MeshCase{"top10.x", 9.8f, 10.2f, 4, 5, 0.8f, 1.2f}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           // Drops the extension, so "Chip.x" becomes the test name Chip; gtest
                           // does not accept dots in names.
                           return n.substr(0, n.find('.'));
                         });

TEST_F(Irr, PlaneFliesNoseFirstTowardsMinusXWithItsFinUp) {
  scene::IAnimatedMesh* mesh = Scene()->getMesh(DataPath("Chip.x").c_str());
  ASSERT_NE(mesh, nullptr);
  MeshStats s = Measure(mesh->getMesh(0));
  // The fin is the highest point and stands at the tail, towards +X.
  EXPECT_GT(s.highest.X, 10.f);
  // Together with the X check above, this puts the highest vertex above and behind the centre,
  // which the centred-box test has placed at the origin.
  EXPECT_GT(s.highest.Y, 0.f);
  // The wings reach out along Z: the plane is wider across Z than it is tall.
  EXPECT_GT(s.box.getExtent().Z, 2 * s.box.getExtent().Y);
  // The propeller spins about X at the nose: at the front end the plane is round in Y and Z.
  std::vector<core::vector3df> nose;
  for (u32 b = 0; b < mesh->getMesh(0)->getMeshBufferCount(); ++b) {
    scene::IMeshBuffer* buf = mesh->getMesh(0)->getMeshBuffer(b);
    for (u32 v = 0; v < buf->getVertexCount(); ++v)
      if (buf->getPosition(v).X < s.box.MinEdge.X + 4) nose.push_back(buf->getPosition(v));
  }
  ASSERT_FALSE(nose.empty());
  float reach = 0;
  // hypot(Y, Z) is the distance from the X axis. Since the mesh is centred, this is the radius
  // around the axis the propeller would turn about.
  for (const auto& p : nose) reach = std::max(reach, std::hypot(p.Y, p.Z));
  EXPECT_GT(reach, 7.f) << "no propeller at the -X end";
}

TEST_F(Irr, PotHasItsHandlesAlongX) {
  scene::IAnimatedMesh* mesh = Scene()->getMesh(DataPath("topf.x").c_str());
  ASSERT_NE(mesh, nullptr);
  core::vector3df e = mesh->getBoundingBox().getExtent();
  // With the allowed extents (X 9.5 to 10.5, Z 7 to 8.5), this requires X to beat Z by more than
  // 1.5 units, for example 10 against at most 8.4.
  EXPECT_GT(e.X, e.Z + 1.5f);
}

TEST_F(Irr, PlaqueFacesMinusZAndIsFineEnoughToRipple) {
  scene::IAnimatedMesh* mesh = Scene()->getMesh(DataPath("top10.x").c_str());
  ASSERT_NE(mesh, nullptr);
  MeshStats s = Measure(mesh->getMesh(0));
  // The raised letters and frame add to the face that looks along -Z.
  EXPECT_GT(s.frontArea, s.backArea * 1.1);
  // A wave surface lifts each vertex by its X: edges reaching far along X would stay straight.
  EXPECT_LT(s.widestEdge, 0.5);
  // A plaque about 10 units wide whose edges span under 0.5 along X has at least 20 steps across.
  // The triangle floor also keeps the surface dense.
  EXPECT_GT(s.triangles, 5000u);
}

// ---------------------------------------------------------------------------------------------
// Terrain: the texture that doubles as the height map, in both scenes' placements.

struct Region {
  float x0, x1, z0, z1;
};

// Samples the terrain's height on a 1-unit grid over the region, edges included, and returns the
// highest sample. The grid is in world X and Z, so the node's position has to be accounted for by
// the caller's region.
float HighestGround(scene::ITerrainSceneNode* t, Region r) {
  float top = -1e9f;
  for (float z = r.z0; z <= r.z1; z += 1)
    for (float x = r.x0; x <= r.x1; x += 1) top = std::max(top, t->getHeight(x, z));
  return top;
}

TEST_F(Irr, TerrainStaysBelowBothScenesAndRisesFurtherOff) {
  // The vertical scale of 0.2 shrinks the height map's values to a fifth; X and Z keep one unit
  // per pixel.
  const core::vector3df scale(1, 0.2f, 1);
  auto terrain = [&](core::vector3df at) {
    // Arguments as the preview tool uses them: at most 5 levels of detail, 17-vertex patches and
    // no smoothing. The heights checked here are therefore the ones drawn there.
    return Scene()->addTerrainSceneNode(DataPath("Tex5.bmp").c_str(), 0, -1, at, core::vector3df(0, 0, 0), scale,
                                        video::SColor(255, 255, 255, 255), 5, scene::ETPS_17, 0);
  };
  // Main menu: terrain at (-40, -40, 0), camera at the origin looking along +Z, far plane 100.
  scene::ITerrainSceneNode* menu = terrain(core::vector3df(-40, -40, 0));
  ASSERT_NE(menu, nullptr);
  // The 257-pixel height map spans 256 units at scale 1.
  EXPECT_NEAR(menu->getBoundingBox().getExtent().X, 256, 0.5);
  // Heights are in world units: with the terrain placed at y = -40, staying below -5 means the
  // scaled height map stays under 35 there.
  EXPECT_LT(HighestGround(menu, {-40, 100, 0, 100}), -5.f) << "ground rises into the menu's view";
  EXPECT_LT(HighestGround(menu, {-10, 13, 5, 15}), -9.f) << "ground reaches the high-score object";
  EXPECT_LT(HighestGround(menu, {4, 12, 6, 14}), -9.f) << "ground reaches the exit object";
  EXPECT_LT(HighestGround(menu, {-40, 60, 35, 65}), -5.f) << "ground reaches the plane's route";
  // This one is a lower bound: somewhere in this band the ground must rise above -25 (15 above the
  // terrain's base) so the menu shows hills.
  EXPECT_GT(HighestGround(menu, {-30, 30, 20, 40}), -25.f) << "no hills in sight of the menu";
  // Table screen: terrain at the origin, camera at (100, 30, 0); the pot at (105, 25, 15).
  scene::ITerrainSceneNode* table = terrain(core::vector3df(0, 0, 0));
  ASSERT_NE(table, nullptr);
  // The table camera sits at height 30, so ground under 29 across this band never reaches it.
  EXPECT_LT(HighestGround(table, {40, 160, 0, 100}), 29.f) << "ground rises to the table camera";
  EXPECT_LT(HighestGround(table, {100, 110, 10, 20}), 21.f) << "ground reaches the pot";
  EXPECT_LT(HighestGround(table, {80, 120, 0, 10}), 15.f);
  EXPECT_GT(HighestGround(table, {70, 130, 25, 40}), 12.f) << "no hills in sight of the table screen";
  // The scene manager is shared across the suite, so the nodes are removed before the next test.
  menu->remove();
  table->remove();
}

// ---------------------------------------------------------------------------------------------
// Images

struct ImageCase {
  const char* file;
  int width, height;
  // When keyR is -1, keyG and keyB are not read.
  int keyR, keyG, keyB;  // colour made transparent, -1 when none
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.file; }

class ImageTest : public Irr, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageTest, HasItsSizeAndKeyColour) {
  const ImageCase& c = GetParam();
  const std::string path = DataPath(c.file);
  std::vector<unsigned char> bytes = ReadAll(path);
  // 54 bytes is a BMP's file header (14) plus its info header (40); a shorter file cannot hold any
  // pixels.
  ASSERT_GT(bytes.size(), 54u);
  if (std::string(c.file).find(".bmp") != std::string::npos) {
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Bytes 28 and 29 of a BMP hold its bits per pixel, little-endian.
    EXPECT_EQ(bytes[28] | (bytes[29] << 8), 24) << "not a 24-bit bitmap";
  } else {
    // A PNG file starts with one byte followed by the letters "PNG".
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  }
  video::IImage* img = Driver()->createImageFromFile(path.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(static_cast<int>(img->getDimension().Width), c.width);
  EXPECT_EQ(static_cast<int>(img->getDimension().Height), c.height);
  if (c.keyR >= 0) {
    const video::SColor key(255, c.keyR, c.keyG, c.keyB);
    // SColor::color is 32-bit ARGB; masking with 0xFFFFFF compares only red, green and blue,
    // whatever alpha the loader gave the pixel.
    auto isKey = [&](u32 x, u32 y) { return (img->getPixel(x, y).color & 0xFFFFFF) == (key.color & 0xFFFFFF); };
    const u32 w = img->getDimension().Width, h = img->getDimension().Height;
    EXPECT_TRUE(isKey(0, 0) && isKey(w - 1, 0) && isKey(0, h - 1) && isKey(w - 1, h - 1)) << "corners not see-through";
    EXPECT_FALSE(isKey(w / 2, h / 2)) << "middle is see-through";
    // A picture, not a border: a fair share of it shows.
    u32 shown = 0;
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) shown += !isKey(x, y);
    // More than a sixth of the pixels must be other than the key. For Back.bmp, 236 x 86 = 20296
    // pixels, so more than 3382.
    EXPECT_GT(shown, w * h / 6);
  }
  img->drop();
}

INSTANTIATE_TEST_SUITE_P(Data, ImageTest,
                         ::testing::Values(ImageCase{"Tex1.bmp", 256, 256, -1, 0, 0}, ImageCase{"Tex2.bmp", 256, 256, -1, 0, 0},
                                           ImageCase{"Tex3.bmp", 256, 256, -1, 0, 0}, ImageCase{"Tex4.bmp", 256, 256, -1, 0, 0},
                                           ImageCase{"Tex5.bmp", 257, 257, -1, 0, 0}, ImageCase{"Burn.bmp", 64, 64, 0, 0, 0},
                                           ImageCase{"1.bmp", 18, 18, 0, 0, 0}, ImageCase{"height.bmp", 128, 128, -1, 0, 0},
                                           ImageCase{"Back.bmp", 236, 86, 255, 0, 255},
                                           ImageCase{"Tolmarwerk.png", 300, 100, 255, 0, 255}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           // "Tex1.bmp" becomes "Tex1_bmp", keeping the two Tex5 files apart from
                           // each other in name and the dot out of the test name.
                           return n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1);
                         });

TEST_F(Irr, TunnelTexturesTileAndLookDifferent) {
  std::vector<video::SColorf> means;
  for (int i = 1; i <= 5; ++i) {
    video::IImage* img = Driver()->createImageFromFile(DataPath("Tex" + std::to_string(i) + ".bmp").c_str());
    ASSERT_NE(img, nullptr);
    const int w = static_cast<int>(img->getDimension().Width), h = static_cast<int>(img->getDimension().Height);
    // 257 pixels repeat their first column and row; 256 wrap straight round.
    const int period = w == 257 ? 256 : w;
    auto diff = [&](int x0, int y0, int x1, int y1) {
      video::SColor a = img->getPixel(x0, y0), b = img->getPixel(x1, y1);
      return std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) +
             std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) +
             std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()));
    };
    // The step from the last column to the first is no bigger than the steps between neighbours
    // inside; a seam would stand out.
    double across = 0, down = 0, inside = 0, insideDown = 0;
    for (int k = 0; k < period; ++k) {
      across += diff(period - 1, k, period % w, k);
      down += diff(k, period - 1, k, period % h);
    }
    // For each pair of adjacent columns (and rows), the colour differences are summed down the
    // whole line. The largest such sum is the reference the wrap-around step is measured against.
    for (int m = 0; m + 1 < period; ++m) {
      double col = 0, row = 0;
      for (int k = 0; k < period; ++k) {
        col += diff(m, k, m + 1, k);
        row += diff(k, m, k, m + 1);
      }
      inside = std::max(inside, col);
      insideDown = std::max(insideDown, row);
    }
    // The seam sum may be at most 1.25 times the roughest step inside the picture.
    EXPECT_LE(across, 1.25 * inside) << "Tex" << i << " shows a seam left to right";
    EXPECT_LE(down, 1.25 * insideDown) << "Tex" << i << " shows a seam top to bottom";
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        video::SColor p = img->getPixel(x, y);
        r += p.getRed(); g += p.getGreen(); b += p.getBlue();
      }
    // Dividing by pixel count times 255 puts each mean channel in 0..1.
    const double n = static_cast<double>(w) * h * 255;
    means.emplace_back(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
    img->drop();
  }
  // Each texture has a colour of its own, so the change every hundred points shows.
  for (size_t i = 0; i < means.size(); ++i)
    for (size_t j = i + 1; j < means.size(); ++j) {
      // The sum of the three channel differences, between 0 and 3, must exceed 0.1 for every pair
      // of the five textures.
      double d = std::fabs(means[i].r - means[j].r) + std::fabs(means[i].g - means[j].g) + std::fabs(means[i].b - means[j].b);
      EXPECT_GT(d, 0.1) << "Tex" << i + 1 << " and Tex" << j + 1 << " look alike";
    }
}

TEST_F(Irr, DesktopIconIsSquareWithSeeThroughCorners) {
  // SKARVEL_ICON is the icon's path, given by the build as a macro.
  video::IImage* img = Driver()->createImageFromFile(SKARVEL_ICON);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->getDimension(), core::dimension2du(256, 256));
  EXPECT_EQ(img->getPixel(0, 0).getAlpha(), 0u);
  EXPECT_EQ(img->getPixel(128, 128).getAlpha(), 255u);
  img->drop();
}

// ---------------------------------------------------------------------------------------------
// Songs

struct Decoded {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

Decoded Decode(const std::string& path) {
  Decoded d;
  OggVorbis_File vf;
  // If the file cannot be opened, an empty result with rate 0 comes back, and the rate assertion
  // in the test fails on it.
  if (ov_fopen(path.c_str(), &vf) != 0) return d;
  vorbis_info* info = ov_info(&vf, -1);
  d.rate = info->rate;
  d.channels = info->channels;
  std::vector<char> buf(4096);
  int section = 0;
  for (;;) {
    // Asks libvorbisfile for little-endian (0), 16-bit (2), signed (1) samples, interleaved by
    // channel.
    long got = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section);
    if (got == 0) break;
    // A negative result is a decoding error or hole. It is skipped and reading goes on; 0 marks
    // the end of the stream.
    if (got < 0) continue;
    for (long i = 0; i + 1 < got; i += 2) {
      int16_t s = static_cast<int16_t>(static_cast<unsigned char>(buf[i]) | (static_cast<unsigned char>(buf[i + 1]) << 8));
      // Dividing by 32768 maps the 16-bit range onto -1..1.
      d.samples.push_back(s / 32768.0f);
    }
  }
  ov_clear(&vf);
  return d;
}

class SongTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SongTest, DecodesToAStereoLoopThatJoinsWithoutAJump) {
  Decoded d = Decode(DataPath(GetParam()));
  ASSERT_EQ(d.rate, 44100);
  ASSERT_EQ(d.channels, 2);
  // Two interleaved samples make one stereo frame.
  const size_t frames = d.samples.size() / 2;
  const double seconds = static_cast<double>(frames) / d.rate;
  // At 44100 Hz, 60 to 120 seconds is 2,646,000 to 5,292,000 frames.
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);

  double sum = 0, peak = 0;
  for (float s : d.samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, static_cast<double>(std::fabs(s)));
  }
  // The mean square of all samples in decibels relative to full scale; for example -18 dB is an
  // RMS of about 0.126.
  double rmsDb = 10 * std::log10(sum / d.samples.size());
  EXPECT_GT(rmsDb, -26.0) << "too quiet";
  EXPECT_LT(rmsDb, -8.0) << "too loud";
  EXPECT_LT(peak, 0.999) << "clips";

  // The seam: the step from the last sample to the first is an ordinary step of the song, and
  // there is no silence on either side of it.
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float> steps;
    for (size_t i = 1; i < frames; ++i) steps.push_back(std::fabs(d.samples[i * 2 + ch] - d.samples[(i - 1) * 2 + ch]));
    // nth_element places the 99th-percentile step at that index without sorting the whole vector.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const float usual = steps[steps.size() * 99 / 100];
    // The loop joins the last frame back to the first, so that step must be no larger than 99% of
    // the song's own steps.
    const float seam = std::fabs(d.samples[ch] - d.samples[(frames - 1) * 2 + ch]);
    EXPECT_LE(seam, usual) << "channel " << ch << " jumps at the loop point";
  }
  auto rmsOf = [&](size_t from, size_t count) {
    double s = 0;
    for (size_t i = from; i < from + count; ++i) s += static_cast<double>(d.samples[i]) * d.samples[i];
    // The 1e-20 keeps log10 finite on pure silence, which then reads as -200 dB.
    return 10 * std::log10(s / count + 1e-20);
  };
  // 441 frames are 10 ms at 44100 Hz; times 2 channels, 882 samples.
  const size_t tenMs = 441 * 2;
  EXPECT_GT(rmsOf(0, tenMs), -45.0) << "silence at the start";
  EXPECT_GT(rmsOf(d.samples.size() - tenMs, tenMs), -45.0) << "silence at the end";
}

INSTANTIATE_TEST_SUITE_P(Data, SongTest, ::testing::Values("5.ogg", "4.ogg"),
                         [](const auto& info) { return std::string(info.param[0] == '5' ? "Menu" : "Flight"); });

// ---------------------------------------------------------------------------------------------
// Determinism

TEST(Generator, ASecondRunWritesTheSameBytes) {
  // The process id keeps parallel runs of the test from sharing a directory. Anything left from an
  // earlier run is removed first.
  fs::path dir = fs::temp_directory_path() / ("skarvel-assets-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string cmd = std::string("\"") + SKARVEL_ASSETGEN + "\" \"" + dir.string() + "\"";
  // Runs the generator with no file names, which writes every file except the desktop icon.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(kData)) {
    const std::string name = entry.path().filename().string();
    if (!fs::exists(dir / name)) continue;  // other parts of the build also place files here
    ++files;
    EXPECT_TRUE(ReadAll(entry.path().string()) == ReadAll((dir / name).string())) << name << " differs";
  }
  // The generator's table has 16 entries; without the icon a full run writes 15, and all 15 must
  // match the data folder.
  EXPECT_EQ(files, 15u);
  size_t made = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++made;
  // Exactly 15 entries in the fresh directory also means no ".part" file was left behind.
  EXPECT_EQ(made, 15u);
  fs::remove_all(dir);
}

TEST(Generator, RefusesAnUnknownFileName) {
  std::string cmd = std::string("\"") + SKARVEL_ASSETGEN + "\" \"" + fs::temp_directory_path().string() +
                    "\" NoSuch.bmp 2>/dev/null";
  const int status = std::system(cmd.c_str());
  // Since names are checked before anything is written, this run leaves the temporary directory as
  // it was. A crash would fail WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "a refusal, not a crash: " << status;
}

}  // namespace
