// The engine's 3D part in a real window: rendering, picking, files, parents, the first-person camera,
// key state, frames without clearing, immediate quads and handles.
#include <gtest/gtest.h>

#include "platform/i3d/tests/EngineTestKit.h"

using kit::Near;
using kit::Rgb;

namespace {

const char16_t kTitle[] = u"Tolm\u00B4s Skarvel3D  V. 1.2";
const char kTitleLatin1[] = "Tolm\xB4s Skarvel3D  V. 1.2";
constexpr uint32_t kFog = 0xFF6464FF;
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0};

// The test's own connection to the X server, as the user's mouse and keyboard.
kit::Screen& X() {
    static kit::Screen screen;
    return screen;
}
unsigned long TheWindow() { return X().FindWindow(kTitleLatin1); }

class Scene3D : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
        static bool opened = false;
        if (!opened) {
            ASSERT_EQ(I3D_CreateContext(800, 600, 256, kTitle), 1);
            opened = true;
        }
        I3D_FreeAllEntities();
        I3D_SetFrameLimit(30000);
        I3D_SetFog(kFog, 1000.0f, 2000.0f);
        I3D_SetCamera(I3D_CreateCamera());
        // Lights the faces that look at the camera.
        I3D_CreateDirectionalLight(0, 0, 0, 0);
        kit::WriteBmp("Data/Red.bmp", 16, 16, kRed);
        kit::WriteBmp("Data/Green.bmp", 16, 16, kGreen);
        kit::WriteBoxMesh("Data/box.x", 1.0f);
    }

    // A box of half-size 1 at (x, y, z) with a texture.
    Handle Box(float x, float y, float z, const char* texture = "Data\\Red.bmp") {
        const Handle box = I3D_LoadMesh("Data\\box.x", 0);
        I3D_SetMaterialTexture(box, 0, I3D_LoadTexture(texture, 0));
        I3D_MoveEntity(box, x, y, z);
        return box;
    }

    kit::GameFolder folder;
};

bool Reddish(Rgb c) { return c.r > 150 && c.g < 80 && c.b < 80; }
bool Greenish(Rgb c) { return c.g > 150 && c.r < 80 && c.b < 80; }

TEST_F(Scene3D, RendersMeshesAndShowsTheFogColourWhereNothingStands) {
    Box(0, 0, 5);
    kit::Frame(kFog);
    const kit::Image shot = kit::Screenshot();
    ASSERT_EQ(shot.Width(), 800);
    ASSERT_EQ(shot.Height(), 600);
    EXPECT_TRUE(Reddish(shot.At(400, 300))) << shot.At(400, 300);
    EXPECT_TRUE(Near(shot.At(5, 5), kit::FromArgb(kFog))) << shot.At(5, 5);
    EXPECT_TRUE(Near(shot.At(795, 595), kit::FromArgb(kFog))) << shot.At(795, 595);

    // PNG by name, and for a name without a known image type.
    for (const char* name : {"shot.png", "shot"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(I3D_SaveScreenShot(name), 1);
        std::ifstream png(name, std::ios::binary);
        char head[24] = {};
        png.read(head, sizeof head);
        EXPECT_EQ(std::string(head + 1, 3), "PNG");
        EXPECT_EQ((uint8_t(head[18]) << 8) | uint8_t(head[19]), 800);
        EXPECT_EQ((uint8_t(head[22]) << 8) | uint8_t(head[23]), 600);
    }
}

TEST_F(Scene3D, PickFindsTheNearestVisibleMeshAndItsSurfacePoint) {
    const Handle front = Box(0, 0, 10);
    const Handle back = Box(0, 0, 20);
    I3D_SetCameraFar(100.0f);

    EXPECT_EQ(I3D_PickEntity(400, 300, 1), front);
    EXPECT_NEAR(I3D_PickX(), 0.0f, 0.01f);
    EXPECT_NEAR(I3D_PickY(), 0.0f, 0.01f);
    EXPECT_NEAR(I3D_PickZ(), 9.0f, 0.01f);

    // 30 pixels right of the centre: on the front face, right of its middle.
    EXPECT_EQ(I3D_PickEntity(430, 300, 1), front);
    EXPECT_NEAR(I3D_PickZ(), 9.0f, 0.01f);
    EXPECT_GT(I3D_PickX(), 0.3f);
    EXPECT_LT(I3D_PickX(), 1.0f);

    I3D_EnableEntity(front, 0);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), back);
    EXPECT_NEAR(I3D_PickZ(), 19.0f, 0.01f);
    I3D_EnableEntity(front, 1);

    // A miss gives 0 and the point where the ray meets the far plane.
    EXPECT_EQ(I3D_PickEntity(10, 10, 1), 0);
    EXPECT_NEAR(I3D_PickZ(), 100.0f, 0.1f);
    EXPECT_LT(I3D_PickX(), -50.0f);
    EXPECT_GT(I3D_PickY(), 40.0f);
}

TEST_F(Scene3D, FilesAreFoundWithoutRegardToCaseAndWithBackslashes) {
    kit::WriteBmp("Data/Tex5.bmp", 16, 16, kGreen);
    kit::WriteBoxMesh("Data/top10.x", 1.0f);

    const Handle texture = I3D_LoadTexture("Data\\tex5.bmp", 0);
    EXPECT_NE(texture, 0);
    EXPECT_EQ(I3D_LoadTexture("DATA\\TEX5.BMP", 0), texture) << "one file, one texture";
    const Handle mesh = I3D_LoadMesh("Data\\Top10.x", 0);
    I3D_SetMaterialTexture(mesh, 0, texture);
    I3D_MoveEntity(mesh, 0, 0, 5);

    EXPECT_EQ(I3D_PickEntity(400, 300, 1), mesh) << "the real mesh, not a stand-in";
    kit::Frame(kFog);
    const Rgb centre = kit::Screenshot().At(400, 300);
    EXPECT_TRUE(Greenish(centre)) << centre;
}

TEST_F(Scene3D, MissingFilesGiveUsableHandlesThatDrawNothingAndOneMessageEach) {
    testing::internal::CaptureStderr();
    const Handle mesh = I3D_LoadMesh("Data\\Missing.x", 0);
    const Handle again = I3D_LoadMesh("Data\\Missing.x", 0);
    const Handle texture = I3D_LoadTexture("Data\\Missing.bmp", 0);
    const Handle terrain = I3D_CreateTerrain("Data\\nomap.bmp", texture, 0, 0, 0, 1, 1, 1, 5, 0);
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_NE(mesh, 0);
    EXPECT_NE(again, 0);
    EXPECT_NE(texture, 0);
    EXPECT_NE(terrain, 0);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = messages.find(what); at != std::string::npos; at = messages.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Data/Missing.x"), 1u) << messages;
    EXPECT_EQ(count("Data/Missing.bmp"), 1u) << messages;
    EXPECT_EQ(count("Data/nomap.bmp"), 1u) << messages;

    // It moves, turns, parents and draws nothing.
    I3D_MoveEntity(mesh, 1, 2, 3);
    I3D_ScaleEntity(mesh, 2, 2, 2);
    I3D_RotateEntity(mesh, 0, 90, 0);
    I3D_SetMaterialTexture(mesh, 0, texture);
    I3D_SetEntityMaterialType(mesh, 12);
    I3D_EnableEntityFog(mesh, 1);
    const Handle child = Box(0, 0, 5);
    I3D_SetEntityParent(mesh, child);
    EXPECT_FLOAT_EQ(I3D_EntityX(mesh), 1.0f);
    EXPECT_FLOAT_EQ(I3D_EntityYaw(mesh), 90.0f);
    I3D_StartDrawQuad3D();
    I3D_DrawQuad3D(texture, -1, 1, 5, 1, 1, 5, -1, -1, 5, 1, -1, 5);
    I3D_StopDrawQuad3D();
    kit::Frame(kFog);
    I3D_SetEntityParent(0, child);
    I3D_SetEntityPosition(child, 0, 0, 30);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), child);

    // A particle system whose image is missing shows nothing, not bare squares.
    I3D_EnableEntity(child, 0);
    const Handle sparks = I3D_CreateParticleSystem(0, 0, 10, texture);
    I3D_SetParticleSystemEmission(sparks, 200, 200);
    I3D_SetParticleSystemParticleSize(sparks, 3, 3);
    I3D_SetEntityMaterialType(sparks, 12);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) kit::Frame(kFog);
    const kit::Image shot = kit::Screenshot();
    EXPECT_EQ(kit::Count(shot, {300, 200, 500, 400}, kit::NearTo(kit::FromArgb(kFog), 2)), 200 * 200);
}

TEST_F(Scene3D, ChildFollowsItsParentsMovesAndTurnsKeepingItsOffset) {
    const Handle parent = I3D_LoadMesh("Data\\absent.x", 0);  // a stand-in: moves but draws nothing
    const Handle child = Box(0, 0, 10);
    I3D_SetEntityParent(parent, child);
    EXPECT_FLOAT_EQ(I3D_EntityZ(child), 10.0f) << "the offset stays as it was";
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), child);

    I3D_MoveEntity(parent, 0, 0, 5);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), child);
    EXPECT_NEAR(I3D_PickZ(), 14.0f, 0.01f);

    // A quarter turn of the parent swings the child from straight ahead to the right.
    I3D_RotateEntity(parent, 0, 90, 0);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), 0);
    const Handle camera = I3D_CreateCamera();
    I3D_SetCamera(camera);
    I3D_RotateEntity(camera, 0, 90, 0);
    I3D_MoveEntity(camera, 0, 0, 5);  // along its own turned axis: to (5, 0, 0)
    EXPECT_FLOAT_EQ(I3D_EntityX(camera), 5.0f);
    EXPECT_NEAR(I3D_EntityZ(camera), 0.0f, 1e-4f);
    I3D_SetEntityPosition(camera, 0, 0, 5);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), child);
    EXPECT_NEAR(I3D_PickX(), 9.0f, 0.01f);

    // A child of the camera rides in front of it wherever it flies.
    const Handle rider = Box(0, 0, 30, "Data\\Green.bmp");
    I3D_SetEntityParent(camera, rider);
    I3D_MoveEntity(camera, 0, 0, 100);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), rider);
    EXPECT_NEAR(I3D_PickX(), 100.0f + 30.0f - 1.0f, 0.01f);
}

TEST_F(Scene3D, FirstPersonCameraTurnsWithTheMouseAndNeverJumps) {
    const Handle camera = I3D_CreateFPSCameraEx(100.0f, 0, 0, 0, 0);
    I3D_SetCamera(camera);
    kit::Frame(kFog);  // takes the pointer to the centre
    EXPECT_FLOAT_EQ(I3D_EntityYaw(camera), 0.0f);

    // The pointer as the server has it, once the camera's move back to the centre has arrived there; then a
    // move of the test's own, and frames until the camera has seen it.
    auto centred = [] { return I3D_GetMouseX() == 400 && I3D_GetMouseY() == 300; };
    auto turned = [&](float (*angle)(Handle)) {
        return kit::WaitUntil([&] {
            kit::Frame(kFog);
            return angle(camera) != 0.0f;
        });
    };
    // 80 pixels of an 800-pixel window at 100 degrees per width: 10 degrees.
    ASSERT_TRUE(kit::WaitUntil(centred));
    X().MovePointer(TheWindow(), 480, 300);
    EXPECT_TRUE(turned(I3D_EntityYaw));
    EXPECT_NEAR(I3D_EntityYaw(camera), 10.0f, 0.01f);
    ASSERT_TRUE(kit::WaitUntil(centred));
    X().MovePointer(TheWindow(), 400, 240);
    EXPECT_TRUE(turned(I3D_EntityPitch));
    EXPECT_NEAR(I3D_EntityPitch(camera), -10.0f, 0.01f);
    EXPECT_NEAR(I3D_EntityYaw(camera), 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(I3D_EntityRoll(camera), 0.0f);

    // After a cursor change the pointer comes back to the centre without turning the camera.
    X().MovePointer(TheWindow(), 750, 50);
    I3D_ShowCursor(0);
    kit::Frame(kFog);
    EXPECT_NEAR(I3D_EntityYaw(camera), 10.0f, 0.01f);
    EXPECT_NEAR(I3D_EntityPitch(camera), -10.0f, 0.01f);

    // Angles read back signed, and set ones are used as they are: the flight's turn limits.
    I3D_SetEntityRotation(camera, 60.0f, -70.0f, 0.0f);
    EXPECT_FLOAT_EQ(I3D_EntityPitch(camera), 60.0f);
    EXPECT_FLOAT_EQ(I3D_EntityYaw(camera), -70.0f);
    I3D_SetEntityRotation(camera, 45.0f, -45.0f, 0.0f);
    const Handle target = Box(0, 0, 0);
    I3D_SetEntityPosition(camera, 0, 0, 0);
    I3D_SetEntityRotation(camera, 0, 90.0f, 0);
    I3D_SetEntityPosition(target, 10, 0, 0);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), target) << "the camera looks where it is turned";
    I3D_ShowCursor(1);
}

TEST_F(Scene3D, KeyStateIsReadAtTheMomentOfTheCall) {
    // Whatever happens, no key stays down for the tests that follow.
    const char* const keys[] = {"p", "q", "Up", "Down", "Escape", "c"};
    auto releaseAll = [&] {
        for (const char* key : keys) X().KeyUp(key);
        X().Button(1, false);
        X().Button(3, false);
    };
    struct Release {
        std::function<void()> release;
        ~Release() { release(); }
    } release{releaseAll};
    releaseAll();
    EXPECT_EQ(I3D_IsKeyPressed(80), 0);
    struct Case {
        const char* key;
        int vk;
    };
    for (const Case& c : {Case{"p", 80}, Case{"Up", 38}, Case{"Down", 40}, Case{"Escape", 27}, Case{"c", 67}}) {
        SCOPED_TRACE(c.key);
        X().KeyDown(c.key);
        // No event processing between the calls: the state comes from the X server itself.
        EXPECT_EQ(I3D_IsKeyPressed(c.vk), 1);
        EXPECT_EQ(I3D_IsKeyPressed(c.vk), 1);
        X().KeyUp(c.key);
        EXPECT_EQ(I3D_IsKeyPressed(c.vk), 0);
    }
    X().MovePointer(TheWindow(), 400, 300);
    X().Button(1, true);
    EXPECT_EQ(I3D_IsKeyPressed(1), 1);
    X().Button(1, false);
    EXPECT_EQ(I3D_IsKeyPressed(1), 0);

    // A click or key stroke quicker than a frame counts once, when the frame's events have come in.
    const struct {
        const char* name;
        std::function<void()> stroke;
        int vk;
    } strokes[] = {{"click 3", [] { X().Click(3); }, 2}, {"key q", [] { X().Key("q"); }, 81}};
    for (const auto& c : strokes) {
        SCOPED_TRACE(c.name);
        c.stroke();
        EXPECT_EQ(I3D_IsKeyPressed(c.vk), 0) << "not held, and not yet seen";
        int seen = 0;
        EXPECT_TRUE(kit::WaitUntil([&] {
            I3D_WindowEvent();
            return (seen = I3D_IsKeyPressed(c.vk)) != 0;
        }));
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(I3D_IsKeyPressed(c.vk), 0) << "once";
    }

    // A press the program saw held is not reported again once let go: a quick tap of P must not end the
    // pause it starts.
    auto pump = [] {
        for (int i = 0; i < 5; ++i) {
            I3D_WindowEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    X().KeyDown("p");
    EXPECT_EQ(I3D_IsKeyPressed(80), 1);
    pump();
    X().KeyUp("p");
    pump();
    EXPECT_EQ(I3D_IsKeyPressed(80), 0);
    EXPECT_EQ(I3D_IsKeyPressed(0), 0);
    EXPECT_EQ(I3D_IsKeyPressed(100000), 0);
    EXPECT_EQ(I3D_IsKeyPressed(-5), 0);
}

TEST_F(Scene3D, FrameWithoutClearingShowsTheLastImage) {
    kit::Frame(0xFFFF0000);
    kit::Frame(0xFF0000FF, false);
    EXPECT_TRUE(Near(kit::Screenshot().At(100, 100), kRed));

    // The scene draws over the kept image; the pause screen's frozen flight.
    Box(0, 0, 5, "Data\\Green.bmp");
    kit::Frame(0xFF0000FF, false);
    kit::Frame(0xFF0000FF, false);
    const kit::Image shot = kit::Screenshot();
    EXPECT_TRUE(Near(shot.At(100, 100), kRed)) << shot.At(100, 100);
    EXPECT_TRUE(Greenish(shot.At(400, 300))) << shot.At(400, 300);
}

TEST_F(Scene3D, QuadsAreDrawnInTheSceneDepthTestedAndFogged) {
    const Handle red = I3D_LoadTexture("Data\\Red.bmp", 0);
    // A wall across the view at depth z, half as wide as it is far.
    auto wall = [&](float z) {
        const float h = z / 2;
        I3D_DrawQuad3D(red, -h, h, z, h, h, z, -h, -h, z, h, -h, z);
    };
    Box(0, 0, 5, "Data\\Green.bmp");
    int shots = 0;
    auto frame = [&](float z, bool fog) {
        I3D_WindowEvent();
        I3D_BeginSceneEx(1, 1, kFog);
        I3D_StartDrawQuad3D();
        I3D_SetDynamicMaterialFlag(10, fog ? 1 : 0);
        wall(z);
        I3D_StopDrawQuad3D();
        I3D_RenderScene();
        I3D_EndScene();
        return kit::Screenshot("quads" + std::to_string(++shots) + ".bmp");
    };
    kit::Image shot = frame(10.0f, false);
    EXPECT_TRUE(Greenish(shot.At(400, 300))) << "the box stands in front of the wall: " << shot.At(400, 300);
    EXPECT_TRUE(Reddish(shot.At(600, 300))) << shot.At(600, 300);

    I3D_SetFog(kFog, 5.0f, 20.0f);
    shot = frame(19.5f, true);
    EXPECT_TRUE(Near(shot.At(600, 150), kit::FromArgb(kFog), 30)) << shot.At(600, 150);
    shot = frame(19.5f, false);
    EXPECT_TRUE(Reddish(shot.At(600, 150))) << shot.At(600, 150);

    // Quads belong to the frame that drew them.
    kit::Frame(kFog);
    EXPECT_TRUE(Near(kit::Screenshot().At(600, 150), kit::FromArgb(kFog)));
}

TEST_F(Scene3D, HandlesAreNeverReusedAndStaleOnesDoNothing) {
    const Handle texture = I3D_LoadTexture("Data\\Red.bmp", 0);
    const Handle box = Box(0, 0, 10);
    const Handle light = I3D_CreateSpotLight(0, 0, 0, 100.0f, 0xFFFFFFFF);
    I3D_FreeAllEntities();
    I3D_SetCamera(I3D_CreateCamera());
    const Handle next = I3D_LoadMesh("Data\\box.x", 0);
    EXPECT_GT(next, box);
    EXPECT_GT(next, light);

    // Stale handles: nothing moves, nothing is picked, nothing crashes.
    I3D_SetEntityPosition(box, 0, 0, 10);
    I3D_MoveEntity(box, 1, 1, 1);
    EXPECT_EQ(I3D_EntityX(box), 0.0f);
    EXPECT_EQ(I3D_SetLightOuterCone(light, 50.0f), 0.0f);
    I3D_SetEntityParent(box, next);
    I3D_SetEntityParent(next, box);
    I3D_AddParticleSystemGravity(box, 0, 1, 0, 100);
    I3D_SetEntityPosition(next, 0, 0, 10);
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), next);

    // Textures outlive the scene: the same file gives the same, still usable texture.
    EXPECT_EQ(I3D_LoadTexture("Data\\Red.bmp", 0), texture);
    I3D_SetMaterialTexture(next, 0, texture);
    I3D_SetEntityPosition(next, 0, 0, 5);
    I3D_CreateDirectionalLight(0, 0, 0, 0);
    kit::Frame(kFog);
    EXPECT_TRUE(Reddish(kit::Screenshot().At(400, 300)));
}

TEST_F(Scene3D, WaveMeshDrawsAndIsPicked) {
    const Handle wave = I3D_CreateWaveMesh("Data\\BOX.x", 0.3f, 200.0f, 3.0f);
    ASSERT_NE(wave, 0);
    I3D_MoveEntity(wave, 0, 0, 10);
    I3D_SetMaterialTexture(wave, 0, I3D_LoadTexture("Data\\Red.bmp", 0));
    EXPECT_EQ(I3D_PickEntity(400, 300, 1), wave);
    EXPECT_NEAR(I3D_PickZ(), 9.0f, 0.01f);
    for (int i = 0; i < 5; ++i) kit::Frame(kFog);
    const Rgb centre = kit::Screenshot().At(400, 300);
    EXPECT_TRUE(Reddish(centre)) << centre;
}

TEST_F(Scene3D, WindowCarriesTheProgramsTitle) {
    EXPECT_EQ(X().NetWmName(TheWindow()), "Tolm\xC2\xB4s Skarvel3D  V. 1.2");
}

// The calls of the menu scene with their arguments: everything draws, nothing breaks.
TEST_F(Scene3D, MenuLikeSceneWithTerrainParticlesAndRouteDraws) {
    kit::WriteBmp("Data/Burn.bmp", 32, 32, [](int x, int y) {
        const int d = std::abs(x - 16) + std::abs(y - 16);
        const int v = std::max(0, 255 - d * 16);
        return Rgb{v, v / 2, 0};
    });
    kit::WriteBmp("Data/Tex5.bmp", 65, 65, [](int x, int y) { return Rgb{x * 3, 120, y * 3}; });
    I3D_FreeAllEntities();
    const Handle plane = Box(0, 0, 0);
    I3D_ScaleEntity(plane, 0.2f, 0.2f, 0.2f);
    const Handle burn = I3D_LoadTexture("Data\\Burn.bmp", 0);
    I3D_MakeTextureTransparent(burn, 0);
    const Handle flame = I3D_CreateParticleSystem(0, 0, 0, burn);
    I3D_AddParticleSystemFadeOut(flame, 0, 600);
    I3D_SetEntityMaterialType(flame, 12);
    I3D_SetParticleSystemLifeTime(flame, 800, 1100);
    I3D_SetParticleSystemEmission(flame, 100, 200);
    I3D_AddParticleSystemGravity(flame, 0.0f, 0.01f, 0.0f, 100);
    I3D_SetParticleMaxAngleDegree(flame, 360);
    I3D_SetCamera(I3D_CreateCamera());
    const Handle light = I3D_CreateSpotLight(0, 0, 0, 2000.0f, 0xFF808080);
    I3D_SetLightInnerCone(light, 10.0f);
    I3D_SetLightOuterCone(light, 20.0f);
    I3D_SetLightAmbientColor(light, 0xFF404040);
    I3D_MoveEntity(light, 0, 0, -100.0f);
    I3D_SetFog(kFog, 10.0f, 40.0f);
    const Handle terrain =
        I3D_CreateTerrain("Data\\tex5.bmp", I3D_LoadTexture("Data\\Tex5.bmp", 0), -40, -40, 0, 1, 0.2f, 1, 5, 0);
    I3D_EnableEntityFog(terrain, 1);
    I3D_SetCameraFar(100.0f);
    const Handle band = I3D_CreateParticleSystem(0, -5, 5, burn);
    I3D_SetParticleSystemLifeTime(band, 600, 4000);
    I3D_SetParticleSystemColors(band, 0xFF0A0A0A, 0xFFE48080);
    I3D_SetParticleSystemBox(band, -5, -1, -1, 5, 1, 1);
    I3D_SetParticleMaxAngleDegree(band, 360);
    I3D_SetParticleSystemDirection(band, 0.001f, 0.001f, 0.001f);
    I3D_SetParticleSystemEmission(band, 10, 10);
    I3D_SetParticleSystemParticleSize(band, 5, 5);
    I3D_AddParticleSystemFadeOut(band, 0, 1000);
    I3D_AddParticleSystemGravity(band, 0, 0.05f, 0, 2000);
    I3D_SetEntityMaterialType(band, 12);
    I3D_MoveEntity(band, 0, 0, 0);
    I3D_SetEntityParent(plane, band);
    I3D_RotateEntity(plane, 0, 90, 0);
    float route[] = {-60, 0, 60, 30, 30, 50, 50, 20, 40};
    I3D_AddEntityFlyRouteAnimator(plane, route, 3, 0.15f, 5.0f);
    std::fill(std::begin(route), std::end(route), 1e9f);  // the program frees the block at once

    // The plane is off along its route once a frame has run; the pick below the centre hits the terrain.
    kit::Frame(kFog);
    EXPECT_EQ(I3D_PickEntity(400, 590, 1), terrain);
    EXPECT_LT(I3D_PickY(), -20.0f);
    I3D_SetEntityPosition(flame, 0, 0, 10);

    // Frames until the plane is off along its route and the flame draws at the centre.
    kit::Image shot;
    auto fog = [&] { return kit::Count(shot, {300, 200, 500, 400}, kit::NearTo(kit::FromArgb(kFog), 6)); };
    EXPECT_TRUE(kit::WaitUntil([&] {
        kit::Frame(kFog);
        shot = kit::Screenshot("menu.bmp");
        return std::abs(I3D_EntityX(plane)) + std::abs(I3D_EntityZ(plane)) > 10.0f && fog() < 200 * 200;
    }));
    // On the route: the tight spline swings wide of its points, but not to the freed block's values.
    EXPECT_LT(std::abs(I3D_EntityX(plane)), 300.0f);
    EXPECT_LT(std::abs(I3D_EntityY(plane)), 300.0f);
    EXPECT_LT(std::abs(I3D_EntityZ(plane)), 300.0f);
    EXPECT_GT(std::abs(I3D_EntityX(plane)) + std::abs(I3D_EntityZ(plane)), 10.0f) << "the plane left the origin";
    EXPECT_LT(fog(), 200 * 200) << "the flame at the centre draws";
    EXPECT_LT(kit::Count(shot, {0, 500, 800, 600}, kit::NearTo(kit::FromArgb(kFog), 6)), 800 * 100) << "terrain below";
}

// A distant texture shows the average of its texels, whichever way it was made. The stripes are one texel
// wide on an odd size (257), where taking single texels for the smaller levels gives one colour only.
TEST_F(Scene3D, DistantTexturesShowTheAverageOfTheirTexels) {
    enum class Way { File, NamedByMesh, ColourKeyed };
    struct Case {
        const char* name;
        Way way;
        bool (*expected)(Rgb);
    };
    auto mixed = [](Rgb c) { return c.r > 70 && c.r < 190 && c.g > 70 && c.g < 190 && c.b < 60; };
    // The key cuts the red stripes out: what stays is green, however far away.
    auto green = [](Rgb c) { return c.g > 150 && c.r < 60 && c.b < 60; };
    const Case cases[] = {{"Stripes1.bmp", Way::File, mixed},
                          {"Stripes2.bmp", Way::NamedByMesh, mixed},
                          {"Stripes3.bmp", Way::ColourKeyed, green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        I3D_FreeAllEntities();
        I3D_SetCamera(I3D_CreateCamera());
        I3D_CreateDirectionalLight(0, 0, 0, 0);
        const std::string file = std::string("Data\\") + c.name;
        kit::WriteBmp(std::string("Data/") + c.name, 257, 257, [](int x, int) { return x % 2 ? kGreen : kRed; });
        Handle box = 0;
        if (c.way == Way::NamedByMesh) {
            const std::string mesh = std::string("Data/named-") + c.name + ".x";
            kit::WriteBoxMesh(mesh, 1.0f, c.name);
            box = I3D_LoadMesh(mesh.c_str(), 0);
        } else {
            const Handle texture = I3D_LoadTexture(file.c_str(), 0);
            if (c.way == Way::ColourKeyed) I3D_MakeTextureTransparent(texture, 0xFFFF0000);
            box = I3D_LoadMesh("Data\\box.x", 0);
            I3D_SetMaterialTexture(box, 0, texture);
        }
        // About 14 pixels wide: a level some 16 times smaller than the image.
        I3D_MoveEntity(box, 0, 0, 60);
        kit::Frame(kFog);
        const Rgb centre = kit::Screenshot().At(400, 300);
        EXPECT_TRUE(c.expected(centre)) << centre;
    }
}

}  // namespace
