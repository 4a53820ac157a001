// Renders the generated data the way the game's scenes place it, for looking at by eye:
//   assets_preview DATA_DIR OUT.ppm mesh FILE [YAW PITCH [DISTANCE]]
//   assets_preview DATA_DIR OUT.ppm menu | top10 [MS] | flight N | images
// Needs an X display (Xvfb will do). Reads the back buffer before it is shown, since Irrlicht's
// own screenshot comes out black on Mesa's software renderer.
#include <GL/gl.h>
#include <irrlicht.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The window size; SaveBackBuffer reads exactly this many pixels.
const u32 W = 800, H = 600;

// Waits for rendering to finish, reads the back buffer as tightly packed RGB, and writes it as a
// binary PPM (P6). If the file cannot be opened it returns without a word.
void SaveBackBuffer(const char* path) {
  std::vector<unsigned char> px(W * H * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%u %u\n255\n", W, H);
  // OpenGL returns rows bottom-up, so they are written from the last to the first to come out
  // upright.
  for (int y = H - 1; y >= 0; --y) std::fwrite(&px[static_cast<size_t>(y) * W * 3], 1, W * 3, f);
  std::fclose(f);
}

// Adds a grey spot light with a 2000-unit radius, a 10° inner and 20° outer cone, and a
// quarter-strength ambient term, aimed along dir.
scene::ILightSceneNode* Spot(scene::ISceneManager* smgr, core::vector3df pos, core::vector3df dir) {
  scene::ILightSceneNode* light = smgr->addLightSceneNode(0, pos, video::SColorf(0.5f, 0.5f, 0.5f), 2000.f);
  video::SLight& data = light->getLightData();
  data.Type = video::ELT_SPOT;
  data.Direction = dir;
  data.InnerCone = 10.f;
  data.OuterCone = 20.f;
  data.Falloff = 2.f;
  data.AmbientColor = video::SColorf(0.25f, 0.25f, 0.25f);
  // Irrlicht derives a linear falloff from the radius (1 / radius), which makes a light with a
  // large range far too bright nearby; keep the light's strength constant instead.
  data.Attenuation = core::vector3df(1.f, 0.f, 0.f);
  // The light node takes its direction from its rotation, so the rotation is set to point along
  // dir as well.
  light->setRotation(dir.getHorizontalAngle());
  return light;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR OUT.ppm mesh FILE [YAW PITCH] | menu | top10 [MS] | flight N | images\n", argv[0]);
    return 2;
  }
  // The data directory gets a trailing slash so path() can append file names directly.
  const std::string data = std::string(argv[1]) + "/", out = argv[2], mode = argv[3];
  // OpenGL, 800 x 600, 32-bit colour, windowed, no stencil buffer, no vsync, no event receiver.
  IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2d<u32>(W, H), 32, false, false, false, 0);
  if (!device) return 1;
  video::IVideoDriver* driver = device->getVideoDriver();
  scene::ISceneManager* smgr = device->getSceneManager();
  auto path = [&](const char* name) { return io::path((data + name).c_str()); };
  video::SColor clear(255, 60, 60, 70);
  // 2D images drawn over the 3D scene each frame at the given pixel positions.
  std::vector<std::pair<video::ITexture*, core::position2di>> sprites;
  // Milliseconds; the timer is fixed to this value each frame, so animated nodes look the same on
  // every run. Only top10 takes it from the command line.
  u32 time = 1000;

  if (mode == "mesh" && argc >= 5) {
    scene::IAnimatedMesh* mesh = smgr->getMesh(path(argv[4]));
    if (!mesh) return 1;
    scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh->getMesh(0));
    // Angles in degrees: 30° yaw and 20° pitch by default.
    float yaw = argc > 5 ? std::stof(argv[5]) : 30.f, pitch = argc > 6 ? std::stof(argv[6]) : 20.f;
    core::aabbox3df box = mesh->getBoundingBox();
    // The camera distance is a multiple of the box diagonal, 0.75 by default; for a diagonal of
    // 100 the eye sits 75 units away.
    float r = box.getExtent().getLength() * (argc > 7 ? std::stof(argv[7]) : 0.75f);
    // The eye starts straight down -Z from the origin, is tilted by the pitch, then swung round by
    // the yaw.
    core::vector3df eye(0, 0, -r);
    eye.rotateYZBy(-pitch);
    eye.rotateXZBy(-yaw);
    smgr->addCameraSceneNode(0, eye, box.getCenter());
    // The light sits beside and above the eye, with a radius of four times the camera distance.
    smgr->addLightSceneNode(0, eye + core::vector3df(-r, r, 0), video::SColorf(0.9f, 0.9f, 0.9f), r * 4);
    smgr->setAmbientLight(video::SColorf(0.25f, 0.25f, 0.25f));
    node->setMaterialFlag(video::EMF_LIGHTING, true);
  } else if (mode == "menu") {
    clear = video::SColor(255, 100, 100, 255);
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(0, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    // The same far plane as TerrainStaysBelowBothScenesAndRisesFurtherOff assumes for the menu.
    cam->setFarValue(100.f);
    scene::IMeshSceneNode* plane = smgr->addMeshSceneNode(smgr->getMesh(path("Chip.x"))->getMesh(0));
    plane->setScale(core::vector3df(0.2f, 0.2f, 0.2f));
    plane->setRotation(core::vector3df(0, 90, 0));
    plane->setPosition(core::vector3df(10, 14, 45));
    scene::IMeshSceneNode* pot = smgr->addMeshSceneNode(smgr->getMesh(path("topf.x"))->getMesh(0));
    pot->setScale(core::vector3df(0.3f, 0.3f, 0.3f));
    pot->setPosition(core::vector3df(8, -6, 10));
    scene::IMeshSceneNode* top = smgr->addMeshSceneNode(smgr->getMesh(path("top10.x"))->getMesh(0));
    top->setScale(core::vector3df(0.5f, 0.5f, 0.5f));
    top->setPosition(core::vector3df(-5, -5, 10));
    Spot(smgr, core::vector3df(0, 0, -100), core::vector3df(0, 0, 1));
    // Linear fog from 10 to 40 units, per pixel, not range-based; the density argument has no
    // effect on linear fog.
    driver->setFog(video::SColor(255, 100, 100, 255), video::EFT_FOG_LINEAR, 10.f, 40.f, 0.01f, true, false);
    scene::ITerrainSceneNode* terrain = smgr->addTerrainSceneNode(
        path("Tex5.bmp"), 0, -1, core::vector3df(-40, -40, 0), core::vector3df(0, 0, 0), core::vector3df(1, 0.2f, 1),
        video::SColor(255, 255, 255, 255), 5, scene::ETPS_17, 0);
    // The menu's terrain is drawn with its own height map as the texture.
    terrain->setMaterialTexture(0, driver->getTexture(path("Tex5.bmp")));
    terrain->setMaterialFlag(video::EMF_FOG_ENABLE, true);
    // Unlit, so the texture's colours show as they are.
    terrain->setMaterialFlag(video::EMF_LIGHTING, false);
    video::ITexture* logo = driver->getTexture(path("Tolmarwerk.png"));
    // Magenta pixels of the logo become transparent.
    driver->makeColorKeyTexture(logo, video::SColor(255, 255, 0, 255));
    sprites.push_back({logo, {500, 0}});
  } else if (mode == "top10") {
    if (argc > 4) time = static_cast<u32>(std::stoul(argv[4]));
    clear = video::SColor(255, 140, 96, 255);
    // The same camera and far plane as the table placement in the terrain test.
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(0, core::vector3df(100, 30, 0), core::vector3df(100, 30, 100));
    cam->setFarValue(100.f);
    driver->setFog(clear, video::EFT_FOG_LINEAR, 10.f, 40.f, 0.01f, true, false);
    scene::ITerrainSceneNode* terrain = smgr->addTerrainSceneNode(
        path("Tex5.bmp"), 0, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 0.2f, 1),
        video::SColor(255, 255, 255, 255), 5, scene::ETPS_17, 0);
    terrain->setMaterialTexture(0, driver->getTexture(path("Tex3.bmp")));
    terrain->setMaterialFlag(video::EMF_FOG_ENABLE, true);
    terrain->setMaterialFlag(video::EMF_LIGHTING, false);
    // The plaque mesh is rippled by a water-surface node with wave height 0.3, speed 200 and wave
    // length 3.
    scene::ISceneNode* wave = smgr->addWaterSurfaceSceneNode(smgr->getMesh(path("top10.x"))->getMesh(0), 0.3f, 200.f, 3.f);
    wave->setPosition(core::vector3df(100, 45, 30));
    wave->setMaterialTexture(0, driver->getTexture(path("Burn.bmp")));
    scene::ILightSceneNode* sun = smgr->addLightSceneNode(0, core::vector3df(10, 5, 0), video::SColorf(0.2f, 0.2f, 0.2f));
    sun->getLightData().Type = video::ELT_DIRECTIONAL;
    scene::IMeshSceneNode* pot = smgr->addMeshSceneNode(smgr->getMesh(path("topf.x"))->getMesh(0));
    pot->setPosition(core::vector3df(105, 25, 15));
    pot->setScale(core::vector3df(0.5f, 0.5f, 0.5f));
    pot->setMaterialTexture(0, driver->getTexture(path("height.bmp")));
    video::ITexture* back = driver->getTexture(path("Back.bmp"));
    driver->makeColorKeyTexture(back, video::SColor(255, 255, 0, 255));
    // Back.bmp is 236 x 86, so subtracting half of each (118 and 43) centres it on pixel (520,
    // 300).
    sprites.push_back({back, {520 - 118, 300 - 43}});
  } else if (mode == "flight" && argc >= 5) {
    // Alpha 0, unlike the other modes' opaque clear colours; it is also the fog colour below.
    clear = video::SColor(0, 128, 128, 255);
    std::string texName = std::string("Tex") + argv[4] + ".bmp";
    video::ITexture* tex = driver->getTexture(path(texName.c_str()));
    scene::ICameraSceneNode* cam = smgr->addCameraSceneNode(0, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    cam->setFarValue(3000.f);
    driver->setFog(clear, video::EFT_FOG_LINEAR, 20.f, 800.f, 0.01f, true, false);
    // A tunnel like the game's: rings of 21 points, 30 units apart, one texture per quad.
    scene::SMeshBuffer* buf = new scene::SMeshBuffer();
    unsigned seed = 7;
    // A fixed-seed linear congruential generator, so each run builds the same tunnel. (seed >> 16)
    // % 1001 gives 0..1000, and scaling and shifting that gives -5.00..5.00 in steps of 0.01.
    auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return ((seed >> 16) % 1001) / 100.0f - 5.0f; };
    std::vector<core::vector3df> rings[60];
    float wx = 0, wy = 0;
    for (int i = 0; i < 60; ++i) {
      // The radius swings between 80 and 120 along the tunnel.
      float r = 100 + std::sin(i / 3.0f) * 20;
      wx += rnd() * 2; wy += rnd() * 2;
      for (int j = 0; j < 21; ++j) {
        // For j from 0 to 20 the angle runs from 0.3 to 6.3 radians, just past a full turn (about
        // 6.283).
        float a = 0.3f * (j + 1);
        // Rings are 30 units apart starting at z = -30, so the first one lies behind the camera.
        rings[i].push_back(core::vector3df(wx + std::cos(a) * r + rnd(), wy + std::sin(a) * r + rnd(), (i - 1) * 30.f + rnd()));
      }
      // Repeating the first point gives 22 points per ring, so quad j = 20 closes the ring.
      rings[i].push_back(rings[i][0]);
    }
    // 59 ring pairs times 21 quads is 1239 quads, or 4956 vertices, well within the 16-bit index
    // range.
    for (int i = 0; i < 59; ++i)
      for (int j = 0; j < 21; ++j) {
        core::vector3df v[4] = {rings[i + 1][j], rings[i + 1][j + 1], rings[i][j], rings[i][j + 1]};
        // One flat normal per quad, taken from its first triangle.
        core::vector3df n = (v[1] - v[0]).crossProduct(v[2] - v[0]).normalize();
        u16 base = static_cast<u16>(buf->Vertices.size());
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k)
          buf->Vertices.push_back(video::S3DVertex(v[k], n, video::SColor(255, 255, 255, 255), core::vector2df(uv[k][0], uv[k][1])));
        // Two triangles per quad, (0, 1, 2) and (2, 1, 3), sharing the diagonal from vertex 1 to
        // 2.
        const u16 idx[6] = {0, 1, 2, 2, 1, 3};
        for (u16 k : idx) buf->Indices.push_back(static_cast<u16>(base + k));
      }
    buf->recalculateBoundingBox();
    buf->Material.setTexture(0, tex);
    // With culling off, the tunnel's inside shows whichever way the quads are wound.
    buf->Material.BackfaceCulling = false;
    buf->Material.FogEnable = true;
    scene::SMesh* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buf);
    mesh->recalculateBoundingBox();
    smgr->addMeshSceneNode(mesh);
    // Parented to the camera, so the plane stays 30 units ahead of it in camera space.
    scene::IMeshSceneNode* plane = smgr->addMeshSceneNode(smgr->getMesh(path("Chip.x"))->getMesh(0), cam);
    plane->setScale(core::vector3df(0.1f, 0.1f, 0.1f));
    plane->setRotation(core::vector3df(0, 90, 0));
    plane->setPosition(core::vector3df(0, 0, 30));
    Spot(smgr, core::vector3df(0, 0, -100), core::vector3df(0, 0, 1));
    video::ITexture* life = driver->getTexture(path("1.bmp"));
    driver->makeColorKeyTexture(life, video::SColor(255, 0, 0, 0));
    // Ten 18-pixel hearts placed 21 pixels apart, leaving a 3-pixel gap.
    for (int n = 0; n < 10; ++n) sprites.push_back({life, {10 + 21 * n, 10}});
  } else if (mode == "images") {
    clear = video::SColor(255, 100, 100, 255);
    const char* names[] = {"Tex1.bmp", "Tex2.bmp", "Tex3.bmp", "Tex4.bmp", "Tex5.bmp", "Burn.bmp", "height.bmp"};
    int x = 0, y = 0;
    for (const char* n : names) {
      sprites.push_back({driver->getTexture(path(n)), {x, y}});
      x += 260;
      // Positions run 0, 260, 520; the next step reaches 780, which wraps to a new row 262 pixels
      // down, so three images fit per row with room for the 257-pixel Tex5.
      if (x > 600) { x = 0; y += 262; }
    }
    video::ITexture* back = driver->getTexture(path("Back.bmp"));
    driver->makeColorKeyTexture(back, video::SColor(255, 255, 0, 255));
    sprites.push_back({back, {540, 300}});
    video::ITexture* logo = driver->getTexture(path("Tolmarwerk.png"));
    driver->makeColorKeyTexture(logo, video::SColor(255, 255, 0, 255));
    sprites.push_back({logo, {500, 420}});
    video::ITexture* life = driver->getTexture(path("1.bmp"));
    driver->makeColorKeyTexture(life, video::SColor(255, 0, 0, 0));
    for (int n = 0; n < 10; ++n) sprites.push_back({life, {520 + 21 * n, 560}});
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }

  // Scaled meshes need their normals renormalised, or the lighting saturates.
  std::vector<scene::ISceneNode*> todo = {smgr->getRootSceneNode()};
  while (!todo.empty()) {
    scene::ISceneNode* n = todo.back();
    todo.pop_back();
    // Applied to every node in the scene graph, found by walking it with an explicit stack from
    // the root.
    n->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
    for (scene::ISceneNode* c : n->getChildren()) todo.push_back(c);
  }

  // Three frames are drawn and the third is saved. If the window closes first, no file is written.
  for (int frame = 0; frame < 3 && device->run(); ++frame) {
    device->getTimer()->setTime(time);
    driver->beginScene(true, true, clear);
    smgr->drawAll();
    for (auto& s : sprites) {
      // A texture that failed to load is left out instead of drawn.
      if (!s.first) continue;
      core::dimension2du size = s.first->getOriginalSize();
      // The final true makes the draw use the texture's alpha, so colour-keyed pixels stay
      // see-through.
      driver->draw2DImage(s.first, s.second, core::recti(0, 0, size.Width, size.Height), 0,
                          video::SColor(255, 255, 255, 255), true);
    }
    // Read before endScene, whose buffer swap would leave the back buffer undefined.
    if (frame == 2) SaveBackBuffer(out.c_str());
    driver->endScene();
  }
  device->drop();
  return 0;
}
