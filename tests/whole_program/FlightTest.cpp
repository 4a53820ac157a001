// Flights started by a click on the menu's plane, played on the engine double.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/GameRun.h"

namespace {
// The menu's plane is clicked in frame 3; the flight's first pass ends that frame. A pass tests Escape
// after its frame has ended, so Escape held in frame N ends the flight whose last frame is N - 1, and the
// menu is built again in frame N.
constexpr int kFlightStart = 3;
const std::string kClickPlane = "frame 3 pick @Data\\Chip.x\nframe 3 hold 1\n";

using Args = std::vector<std::string>;

struct Flight {
    std::string camera, plane, light, sprite, smallFont, largeFont;
};

// The handles the flight's set-up got back, read from the calls that made them.
Flight FlightHandles(const GameResult& result, int frame) {
    Flight f;
    f.camera = result.CallsInFrame("I3D_CreateFPSCameraEx", frame).at(0).result;
    for (const auto& c : result.CallsInFrame("I3D_LoadMesh", frame))
        if (c.args[0] == "Data\\\\Chip.x") f.plane = c.result;
    f.light = result.CallsInFrame("I3D_CreateSpotLight", frame).at(0).result;
    f.sprite = result.CallsInFrame("I3D_LoadSprite", frame).at(0).result;
    auto fonts = result.CallsInFrame("I3D_CreateFont", frame);
    f.smallFont = fonts.at(0).result;
    f.largeFont = fonts.at(1).result;
    return f;
}

std::vector<std::string> NamesInFrame(const GameResult& result, int frame) {
    std::vector<std::string> names;
    for (const auto& c : result.engine)
        if (c.frame == frame && c.name != "idle") names.push_back(c.name);
    return names;
}

// Frames in which the flight drew its tunnel.
std::vector<int> TunnelFrames(const GameResult& result) {
    std::vector<int> frames;
    for (const auto& c : result.Calls("I3D_StopDrawQuad3D")) frames.push_back(c.frame);
    return frames;
}

int LifeIcons(const GameResult& result, const Flight& f, int frame) {
    int icons = 0;
    for (const auto& c : result.CallsInFrame("I3D_DrawSprite2D", frame)) icons += c.args[0] == f.sprite;
    return icons;
}

bool MovedCamera(const GameResult& result, const Flight& f, int frame) {
    for (const auto& c : result.CallsInFrame("I3D_MoveEntity", frame))
        if (c.args[0] == f.camera) return true;
    return false;
}

// The menu's scene is built again in this frame: cleared, its plane loaded and the cursor shown.
void ExpectMenuBuiltIn(const GameResult& result, int frame) {
    EXPECT_EQ(result.CallsInFrame("I3D_FreeAllEntities", frame).size(), 1u);
    auto meshes = result.CallsInFrame("I3D_LoadMesh", frame);
    ASSERT_FALSE(meshes.empty());
    EXPECT_EQ(meshes[0].args, (Args{"Data\\\\Chip.x", "0"}));
    auto cursor = result.CallsInFrame("I3D_ShowCursor", frame);
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor[0].args, Args{"1"});
}
}  // namespace

TEST(Flight, FromTheClickOnThePlaneToEscapeAndBackToTheMenu) {
    GameRun run;
    run.EngineScript("quads summary\n" + kClickPlane +
                     "frame 12 turn 0 60\n"
                     "frame 40 hold 27\n"
                     "maxframes 60\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    // The click: cursor hidden, then the set-up, call by call.
    size_t at = 0;
    while (at < result.engine.size() &&
           !(result.engine[at].frame == kFlightStart && result.engine[at].name == "I3D_ShowCursor"))
        ++at;
    ASSERT_LT(at, result.engine.size());
    EXPECT_EQ(result.engine[at].args, Args{"0"});
    Flight f = FlightHandles(result, kFlightStart);
    std::string tex[5];
    for (int i = 0; i < 5; ++i) tex[i] = result.CallsInFrame("I3D_LoadTexture", kFlightStart).at(i).result;
    std::vector<std::pair<std::string, Args>> expected = {
        {"I3D_FreeAllEntities", {}},
        {"I3D_CreateFPSCameraEx", {"100", "0", "0", "0", "0"}},
        {"I3D_SetCamera", {f.camera}},
        {"I3D_LoadTexture", {"Data\\\\Tex1.bmp", "0"}},
        {"I3D_LoadTexture", {"Data\\\\Tex2.bmp", "0"}},
        {"I3D_LoadTexture", {"Data\\\\Tex3.bmp", "0"}},
        {"I3D_LoadTexture", {"Data\\\\Tex4.bmp", "0"}},
        {"I3D_LoadTexture", {"Data\\\\Tex5.bmp", "0"}},
        {"I3D_LoadMesh", {"Data\\\\Chip.x", "0"}},
        {"I3D_ScaleEntity", {f.plane, "0.1", "0.1", "0.1"}},
        {"I3D_MoveEntity", {f.plane, "0", "0", "30"}},
        {"I3D_RotateEntity", {f.plane, "0", "90", "0"}},
        {"I3D_SetEntityParent", {f.camera, f.plane}},
        {"I3D_LoadSprite", {"Data\\\\1.bmp", "0"}},
        {"I3D_MakeSpriteTransparent", {f.sprite, "0xFF000000"}},
        {"I3D_CreateFont", {"Arial", "20", "1", "0"}},
        {"I3D_CreateFont", {"Arial", "70", "1", "0"}},
        {"I3D_CreateSpotLight", {"0", "0", "0", "1000", "0xFF808080"}},
        {"I3D_SetLightInnerCone", {f.light, "10"}},
        {"I3D_SetLightOuterCone", {f.light, "20"}},
        {"I3D_SetLightAmbientColor", {f.light, "0xFF404040"}},
        {"I3D_MoveEntity", {f.light, "0", "0", "-100"}},
        {"I3D_SetEntityParent", {f.camera, f.light}},
    };
    for (int ring = 0; ring <= 100; ++ring) expected.push_back({"I3D_EntityZ", {f.camera}});
    expected.push_back({"I3D_SetFog", {"0x008080FF", "20", "800"}});
    expected.push_back({"I3D_GetFPS", {}});  // the first pass begins
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_LT(at + 1 + i, result.engine.size());
        const RecordedCall& call = result.engine[at + 1 + i];
        ASSERT_EQ(call.name, expected[i].first) << "call " << i;
        EXPECT_EQ(call.args, expected[i].second) << call.name;
    }

    // The first pass does not move forward; later ones do.
    std::vector<RecordedCall> cameraMoves;
    for (const auto& c : result.Calls("I3D_MoveEntity"))
        if (c.args[0] == f.camera) cameraMoves.push_back(c);
    ASSERT_GE(cameraMoves.size(), 2u);
    EXPECT_EQ(cameraMoves[0].args, (Args{f.camera, "0", "0", "0"}));
    EXPECT_EQ(cameraMoves[0].frame, kFlightStart);
    EXPECT_TRUE(std::any_of(cameraMoves.begin(), cameraMoves.end(),
                            [](const RecordedCall& c) { return AsFloat(c.args[3]) > 0.0f; }));

    // One tunnel of 1029 quads per pass, from the first pass to the one that saw Escape.
    auto stops = result.Calls("I3D_StopDrawQuad3D");
    ASSERT_EQ(stops.size(), 37u);
    for (size_t i = 0; i < stops.size(); ++i) {
        EXPECT_EQ(stops[i].frame, kFlightStart + int(i));
        EXPECT_EQ(stops[i].args, Args{"1029"});
    }

    // A frame of the flight in the order of the pass, with the 2D display after the scene.
    auto names = NamesInFrame(result, 20);
    auto find = [&names](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "I3D_IsKeyPressed");  // the previous pass's Escape test
    EXPECT_EQ(names[1], "I3D_GetFPS");
    EXPECT_LT(find("I3D_WindowEvent"), find("I3D_BeginSceneEx"));
    EXPECT_LT(find("I3D_BeginSceneEx"), find("I3D_StartDrawQuad3D"));
    EXPECT_LT(find("I3D_StopDrawQuad3D"), find("I3D_RenderScene"));
    EXPECT_LT(find("I3D_RenderScene"), find("I3D_DrawSprite2D"));
    EXPECT_EQ(names.back(), "I3D_EndScene");
    EXPECT_EQ(result.CallsInFrame("I3D_BeginSceneEx", 20).at(0).args, (Args{"1", "1", "0x008080FF"}));
    // The first pass always shows all ten lives: a crash is answered only in the next pass.
    std::vector<Args> expectedDisplay;
    for (int x = 10; x <= 199; x += 21) expectedDisplay.push_back({f.sprite, std::to_string(x), "10"});
    std::vector<Args> display;
    for (const auto& c : result.CallsInFrame("I3D_DrawSprite2D", kFlightStart)) display.push_back(c.args);
    EXPECT_EQ(display, expectedDisplay);
    auto text = result.CallsInFrame("I3D_DrawText2D", kFlightStart);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].args, (Args{f.smallFont, "10", "30", "Points: 0", "0xB2808080"}));

    // Turned 60 degrees to one side by the mouse, the camera is brought back to 45 in the next pass.
    auto turns = result.CallsInFrame("I3D_SetEntityRotation", 13);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].args, (Args{f.camera, "0", "45", "0"}));

    // Escape ends the flight after its frame; the menu music's frame limit is back and the menu rebuilt.
    EXPECT_EQ(TunnelFrames(result).back(), 39);
    auto limits = result.Calls("I3D_SetFrameLimit");
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[1].frame, 40);
    EXPECT_EQ(limits[1].args, Args{"30"});
    ExpectMenuBuiltIn(result, 40);
}

TEST(Flight, PointsRiseOneRingAtATimeAndACheatShowsItsBanner) {
    GameRun run;
    run.EngineScript("quads summary\n" + kClickPlane +
                     "frame 5 hold 67\n"
                     "frame 6 hold 67\n"
                     "inputbox zest\n"
                     "inputbox HandsFree\n"
                     "from 7 hold 38\n"
                     "frame 300 hold 27\n"
                     "maxframes 320\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    Flight f = FlightHandles(result, kFlightStart);

    auto box = result.Calls("I3D_InputBox");
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].frame, 5);
    EXPECT_EQ(box[0].args, (Args{"Cheats", "Hier kannst du Cheats eingeben", ""}));

    std::vector<RecordedCall> banners, points;
    for (const auto& c : result.Calls("I3D_DrawText2D"))
        (c.args[3] == "Cheater" ? banners : points).push_back(c);
    // The second code restarts the fade.
    ASSERT_EQ(banners.size(), 1u + 255u);
    EXPECT_EQ(banners[0].frame, 5);
    EXPECT_EQ(banners[0].args, (Args{f.largeFont, "225", "262.5", "Cheater", "0xFEFF0000"}));
    EXPECT_EQ(banners[1].frame, 6);
    EXPECT_EQ(banners[1].args[4], "0xFEFF0000");
    EXPECT_EQ(banners[2].args[4], "0xFDFF0000");
    EXPECT_EQ(banners.back().frame, 6 + 254);
    EXPECT_EQ(banners.back().args[4], "0x00FF0000");

    // Lives are held at ten, and the score climbs by at most one ring per pass.
    int last = 0;
    bool saw57 = false;
    for (const auto& c : points) {
        int value = std::stoi(c.args[3].substr(8));
        EXPECT_EQ(c.args[3], "Points: " + std::to_string(value));
        EXPECT_GE(value, last);
        EXPECT_LE(value, last + 1);
        last = value;
        saw57 = saw57 || c.args[3] == "Points: 57";
        if (c.frame >= 5) {
            EXPECT_EQ(LifeIcons(result, f, c.frame), 10) << c.frame;
        }
    }
    EXPECT_TRUE(saw57);
}

TEST(Flight, PauseHoldsUntilPIsReleasedPressedAgainAndReleasedThenTheCheatBoxOpens) {
    GameRun run;
    run.EngineScript("quads summary\n" + kClickPlane +
                     "frames 20-22 hold 80\n"
                     "frames 30-31 hold 80\n"
                     "frame 32 hold 67\n"
                     "inputbox zest\n"
                     "frame 40 hold 27\n"
                     "maxframes 60\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    Flight f = FlightHandles(result, kFlightStart);

    // Frames 20 to 29 are pause frames drawn over the last image; 30 and 31 wait for P to be let go.
    for (int frame = 20; frame <= 29; ++frame) {
        SCOPED_TRACE(frame);
        auto begin = result.CallsInFrame("I3D_BeginSceneEx", frame);
        ASSERT_EQ(begin.size(), 1u);
        EXPECT_EQ(begin[0].args, (Args{"0", "0", "0x008080FF"}));
        auto text = result.CallsInFrame("I3D_DrawText2D", frame);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].args, (Args{f.largeFont, "225", "262.5", "Pause", "0x80FF0000"}));
        EXPECT_TRUE(result.CallsInFrame("I3D_DrawSprite2D", frame).empty());
        EXPECT_TRUE(result.CallsInFrame("I3D_StartDrawQuad3D", frame).empty());
    }
    for (int frame = 21; frame <= 31; ++frame) {
        EXPECT_FALSE(MovedCamera(result, f, frame)) << frame;
        EXPECT_TRUE(result.CallsInFrame("I3D_GetFPS", frame).empty()) << frame;
    }
    for (int frame = 30; frame <= 31; ++frame)
        for (const auto& name : NamesInFrame(result, frame)) EXPECT_EQ(name, "I3D_IsKeyPressed") << frame;
    EXPECT_EQ(result.CallsInFrame("I3D_GetFPS", 20).size(), 1u);  // the pass that paused had begun

    // The pass that paused goes on in frame 32: the cheat box, then its frame of the flight.
    auto names = NamesInFrame(result, 32);
    auto box = std::find(names.begin(), names.end(), "I3D_InputBox");
    auto tunnel = std::find(names.begin(), names.end(), "I3D_StopDrawQuad3D");
    ASSERT_NE(box, names.end());
    EXPECT_LT(box, tunnel);
    EXPECT_EQ(TunnelFrames(result), ([] {
                  std::vector<int> frames;
                  for (int frame = kFlightStart; frame <= 19; ++frame) frames.push_back(frame);
                  for (int frame = 32; frame <= 39; ++frame) frames.push_back(frame);
                  return frames;
              })());
    EXPECT_EQ(result.CallsInFrame("I3D_DrawText2D", 32).back().args[3], "Cheater");
}

TEST(Flight, ACameraKeptOutsideTheTunnelLosesALifeThenOneEvery99PassesUntilNoneIsLeft) {
    GameRun run;
    run.EngineScript("quads summary\n" + kClickPlane +
                     "from 3 pin 1000 0\n"
                     "maxframes 1000\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    Flight f = FlightHandles(result, kFlightStart);

    // Found outside in the first pass, answered from the second on; the protection lasts 99 passes.
    constexpr int kLastPass = 4 + 99 * 9;
    std::vector<int> frames = TunnelFrames(result);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), kFlightStart);
    EXPECT_EQ(frames.back(), kLastPass);
    EXPECT_EQ(frames.size(), size_t(kLastPass - kFlightStart + 1));
    for (int frame = kFlightStart; frame <= kLastPass; ++frame) {
        int lost = frame < 4 ? 0 : 1 + (frame - 4) / 99;
        ASSERT_EQ(LifeIcons(result, f, frame), 10 - lost) << frame;
        if (frame >= 4) {
            ASSERT_FALSE(MovedCamera(result, f, frame)) << frame;  // a crash stops the plane
        }
    }
    // The plane blinks after a lost life.
    std::vector<std::string> blinks;
    for (const auto& c : result.Calls("I3D_EnableEntity"))
        if (c.frame >= 4 && c.frame < 9) blinks.push_back(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(blinks, (std::vector<std::string>{f.plane + " 1", f.plane + " 0"}));  // at 98 and 96

    ExpectMenuBuiltIn(result, kLastPass + 1);
}

TEST(Flight, EveryFlightStartsWithANewTunnelTenLivesAndNoPoints) {
    GameRun run;
    run.EngineScript(kClickPlane +
                     "frame 10 hold 27\n"
                     "frame 20 pick @Data\\Chip.x\n"
                     "frame 20 hold 1\n"
                     "frame 25 hold 27\n"
                     "maxframes 30\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    ASSERT_EQ(result.Calls("I3D_CreateFPSCameraEx").size(), 2u);

    std::vector<std::vector<std::string>> tunnels;
    for (int frame : {kFlightStart, 20}) {
        Flight f = FlightHandles(result, frame);
        EXPECT_EQ(LifeIcons(result, f, frame), 10);
        EXPECT_EQ(result.CallsInFrame("I3D_DrawText2D", frame).at(0).args[3], "Points: 0");
        auto quads = result.CallsInFrame("I3D_DrawQuad3D", frame);
        ASSERT_EQ(quads.size(), 1029u);
        std::vector<std::string> corners;
        for (const auto& q : quads) corners.insert(corners.end(), q.args.begin() + 1, q.args.end());
        tunnels.push_back(corners);
    }
    EXPECT_NE(tunnels[0], tunnels[1]);
    ExpectMenuBuiltIn(result, 10);
    ExpectMenuBuiltIn(result, 25);
}

TEST(Flight, ClosingTheWindowDuringAPauseEndsTheFlightAndTheProgram) {
    GameRun run;
    run.EngineScript("quads summary\n" + kClickPlane +
                     "from 10 hold 80\n"
                     "maxframes 30\n");
    GameResult result = run.Run(30);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    // The pause frame 30 sees the close; its pass draws frame 31 and ends the flight.
    EXPECT_EQ(TunnelFrames(result).back(), 31);
    ExpectMenuBuiltIn(result, 32);
}
