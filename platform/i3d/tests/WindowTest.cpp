// The engine's window in situations that each need a process of their own: the window closed by the
// window system, a renderer whose back buffer is lost at the swap, and the software renderer.
#include <gtest/gtest.h>

#include "platform/i3d/tests/EngineTestKit.h"

using kit::Rgb;

namespace {

constexpr uint32_t kSky = 0xFF6464FF;

// Each test opens the process's one window with its own settings; run alone (as CTest does).
bool OpenWindow(const char16_t* title) {
    static bool used = false;
    if (used) return false;
    used = true;
    return I3D_CreateContext(800, 600, 256, title) == 1;
}

#define OPEN_OR_SKIP(title)                                                      \
    if (!std::getenv("DISPLAY")) GTEST_FAIL() << "these tests need an X display"; \
    if (!OpenWindow(title)) GTEST_SKIP() << "needs a process of its own"

void BoxScene() {
    kit::WriteBmp("Data/Green.bmp", 16, 16, Rgb{0, 255, 0});
    kit::WriteBoxMesh("Data/box.x", 1.0f);
    I3D_SetCamera(I3D_CreateCamera());
    I3D_CreateDirectionalLight(0, 0, 0, 0);
    const Handle box = I3D_LoadMesh("Data\\box.x", 0);
    I3D_SetMaterialTexture(box, 0, I3D_LoadTexture("Data\\Green.bmp", 0));
    I3D_SetEntityPosition(box, 0, 0, 5);
}

bool Greenish(Rgb c) { return c.g > 150 && c.r < 80 && c.b < 80; }

TEST(Window, CloseFromTheWindowSystemIsEvent15FromThenOn) {
    kit::GameFolder folder;
    OPEN_OR_SKIP(u"Close me");
    BoxScene();
    kit::Frame(kSky);
    EXPECT_EQ(I3D_WindowEvent(), 0);
    kit::Screen x;
    ASSERT_TRUE(x.Close(x.FindWindow("Close me")));
    ASSERT_TRUE(kit::WaitUntil([] { return I3D_WindowEvent() == 15; })) << "the close request did not arrive";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(I3D_WindowEvent(), 15);

    // The program's loops still finish their frame: nothing may break.
    kit::Frame(kSky);
    I3D_StartDrawQuad3D();
    I3D_DrawQuad3D(0, -1, 1, 5, 1, 1, 5, -1, -1, 5, 1, -1, 5);
    I3D_StopDrawQuad3D();
    I3D_BeginSceneEx(0, 0, kSky);
    I3D_RenderScene();
    I3D_EndScene();
    I3D_PickEntity(400, 300, 1);
    I3D_IsKeyPressed(80);
    I3D_FreeAllEntities();
    EXPECT_NE(I3D_LoadMesh("Data\\box.x", 0), 0);
    EXPECT_EQ(I3D_WindowEvent(), 15);
}

TEST(Window, FrameWithoutClearingKeepsTheLastImageWhenTheSwapLosesIt) {
    kit::GameFolder folder;
    ::setenv("I3D_KEEP_FRAME", "copy", 1);
    OPEN_OR_SKIP(u"Copy mode");
    kit::Frame(0xFFFF0000);
    kit::Frame(0xFF0000FF, false);
    EXPECT_TRUE(kit::Near(kit::Screenshot().At(100, 100), Rgb{255, 0, 0}));
    BoxScene();
    kit::Frame(0xFF0000FF, false);
    kit::Frame(0xFF0000FF, false);
    const kit::Image shot = kit::Screenshot();
    EXPECT_TRUE(kit::Near(shot.At(100, 100), Rgb{255, 0, 0})) << shot.At(100, 100);
    EXPECT_TRUE(Greenish(shot.At(400, 300))) << shot.At(400, 300);
    // A frame that clears does clear.
    kit::Frame(0xFF0000FF);
    EXPECT_TRUE(kit::Near(kit::Screenshot().At(100, 100), Rgb{0, 0, 255}));
}

TEST(Window, SoftwareRendererDrawsPicksAndReadsKeys) {
    kit::GameFolder folder;
    ::setenv("I3D_DRIVER", "software", 1);
    OPEN_OR_SKIP(u"Software");
    BoxScene();
    kit::Frame(kSky);
    const kit::Image shot = kit::Screenshot();
    EXPECT_TRUE(Greenish(shot.At(400, 300))) << shot.At(400, 300);
    EXPECT_TRUE(kit::Near(shot.At(10, 10), kit::FromArgb(kSky))) << shot.At(10, 10);
    EXPECT_NE(I3D_PickEntity(400, 300, 1), 0);
    kit::Screen x;
    EXPECT_EQ(x.NetWmName(x.FindWindow("Software")), "Software") << "the window was found and titled";
    struct Release {
        kit::Screen& x;
        ~Release() { x.KeyUp("Escape"); }
    } release{x};
    x.KeyDown("Escape");
    EXPECT_EQ(I3D_IsKeyPressed(27), 1);
    x.KeyUp("Escape");
    EXPECT_EQ(I3D_IsKeyPressed(27), 0);
}

}  // namespace
