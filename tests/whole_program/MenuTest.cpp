// The main menu on the engine double: its scene, its frame and what the clicks do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/whole_program/CallTable.h"
#include "tests/harness/GameRun.h"
#include "tests/whole_program/MenuSceneCalls.h"

namespace {

// The first menu frame: nothing held, no pick yet (the first is in the fifth frame).
const char* const kFirstMenuFrame = R"(
I3D_GetMouseX|=x
I3D_GetMouseY|=y
I3D_IsKeyPressed|1
I3D_WindowEvent
I3D_BeginSceneEx|1|1|0x006464FF
I3D_RenderScene
I3D_DrawSprite2D|$logo|500|0
I3D_DrawText2DEx|$font|14|-10|1|9.9|0|Skarvel 3D|0x80808080
I3D_DrawText2DEx|$font|10|-6|1|9.9|0|Skarvel 3D|0x80808080
I3D_DrawText2DEx|$font|14|-6|1|9.9|0|Skarvel 3D|0x80808080
I3D_DrawText2DEx|$font|10|-10|1|9.9|0|Skarvel 3D|0xC8FF0000
I3D_DrawText2DEx|$font|801|550|0.3|0.3|0|Um das Spiel zu starten, klicken Sie auf das Flugzeug!|0x80808080
I3D_DrawText2DEx|$font|797|554|0.3|0.3|0|Um das Spiel zu starten, klicken Sie auf das Flugzeug!|0x80808080
I3D_DrawText2DEx|$font|801|554|0.3|0.3|0|Um das Spiel zu starten, klicken Sie auf das Flugzeug!|0x80808080
I3D_DrawText2DEx|$font|797|550|0.3|0.3|0|Um das Spiel zu starten, klicken Sie auf das Flugzeug!|0xC8FF0000
I3D_EndScene
)";

// The red copy of the hint line is the last 0.3-scaled text of each frame.
std::vector<RecordedCall> RedHintLine(const GameResult& result) {
    std::vector<RecordedCall> red;
    for (const auto& c : result.Calls("I3D_DrawText2DEx"))
        if (c.args[3] == "0.3" && c.args[7] == "0xC8FF0000") red.push_back(c);
    return red;
}
std::vector<RecordedCall> RedTitle(const GameResult& result) {
    std::vector<RecordedCall> red;
    for (const auto& c : result.Calls("I3D_DrawText2DEx"))
        if (c.args[6] == "Skarvel 3D" && c.args[7] == "0xC8FF0000") red.push_back(c);
    return red;
}

// The index of the first call recorded in this frame.
size_t FirstCallOfFrame(const GameResult& result, int frame) {
    for (size_t i = 0; i < result.engine.size(); ++i)
        if (result.engine[i].frame == frame) return i;
    return result.engine.size();
}

}  // namespace

TEST(MenuScene, IsBuiltCallByCallAndTheFirstFrameDrawsOverIt) {
    GameRun run;
    run.EngineScript("frame 0 event 15\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    size_t start = FindCall(result.engine, "I3D_FreeAllEntities");
    CallTableMatch scene = MatchCallTable(result.engine, start, kMenuSceneCalls);
    ASSERT_EQ(scene.difference, "");
    // The loop starts right after the scene; its first frame draws with the scene's font and logo.
    std::string frame = kFirstMenuFrame;
    for (const char* label : {"font", "logo"}) {
        std::string from = std::string("$") + label;
        for (size_t at = frame.find(from); at != std::string::npos; at = frame.find(from))
            frame.replace(at, from.size(), scene.labels[label]);
    }
    CallTableMatch first = MatchCallTable(result.engine, scene.end, frame);
    EXPECT_EQ(first.difference, "");
    EXPECT_EQ(first.end, result.engine.size()) << "the close event ends the program after the frame";
}

TEST(MainMenu, HintLineScrollsLeftAndComesBackAndTheTitleSettles) {
    GameRun run;
    run.EngineScript("maxframes 540\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);

    auto red = RedHintLine(result);
    ASSERT_EQ(red.size(), 541u);
    // 797 down to -799 in steps of 3 is 533 frames; then it starts again at 800.
    for (int frame = 0; frame <= 532; ++frame) {
        ASSERT_EQ(red[frame].frame, frame);
        ASSERT_EQ(red[frame].args[1], std::to_string(797 - 3 * frame)) << "frame " << frame;
        ASSERT_EQ(red[frame].args[2], "550");
    }
    EXPECT_EQ(red[532].args[1], "-799");
    EXPECT_EQ(red[533].args[1], "800");
    EXPECT_EQ(red[534].args[1], "797");
    EXPECT_EQ(red[540].args[1], "779");

    auto title = RedTitle(result);
    ASSERT_EQ(title.size(), 541u);
    EXPECT_EQ(title[0].args[4], "9.9");
    EXPECT_EQ(title[1].args[4], "9.8");
    EXPECT_GT(AsFloat(title[89].args[4]), 1.0f) << "the 90th frame is still stretched a little";
    for (int frame = 90; frame <= 540; ++frame) ASSERT_EQ(title[frame].args[4], "1") << "frame " << frame;
    for (const auto& call : title) ASSERT_EQ(call.args[3], "1");
}

TEST(MainMenu, PicksUnderThePointerEveryFifthFrameAndMovesTheFlameThere) {
    GameRun run;
    run.EngineScript(
        "from 0 mouse 100 200\n"
        "frames 5-9 mouse 300 400\n"
        "frame 4 pick @Data\\top10.x -5 -5 10\n"
        "frame 9 pick 0 1.5 -2.25 100\n"  // nothing hit: the flame still goes to the reported point
        "frames 10-14 pick 777 3 4 5\n"
        "maxframes 16\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);

    size_t start = FindCall(result.engine, "I3D_FreeAllEntities");
    CallTableMatch scene = MatchCallTable(result.engine, start, kMenuSceneCalls);
    ASSERT_EQ(scene.difference, "");
    const std::string flame = scene.labels["flame"];

    auto picks = result.Calls("I3D_PickEntity");
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0].frame, 4);
    EXPECT_EQ(picks[1].frame, 9);
    EXPECT_EQ(picks[2].frame, 14);

    struct Expected {
        int frame;
        const char* table;
    };
    const Expected expected[] = {
        {4, "I3D_PickEntity|100|200|1\nI3D_PickX\nI3D_PickY\nI3D_PickZ\nI3D_SetEntityPosition|F|-5|-5|10\n"},
        {9, "I3D_PickEntity|300|400|1\nI3D_PickX\nI3D_PickY\nI3D_PickZ\nI3D_SetEntityPosition|F|1.5|-2.25|100\n"},
        {14, "I3D_PickEntity|100|200|1\nI3D_PickX\nI3D_PickY\nI3D_PickZ\nI3D_SetEntityPosition|F|3|4|5\n"},
    };
    for (const auto& e : expected) {
        std::string table = e.table;
        table.replace(table.find("|F|"), 3, "|" + flame + "|");
        size_t at = FindCall(result.engine, "I3D_PickEntity", FirstCallOfFrame(result, e.frame));
        EXPECT_EQ(MatchCallTable(result.engine, at, table).difference, "") << "frame " << e.frame;
    }
    // The pick comes after the mouse is read and before the click test.
    size_t frame4 = FirstCallOfFrame(result, 4);
    EXPECT_EQ(result.engine[frame4 + 1].name, "I3D_GetMouseY");
    EXPECT_EQ(result.engine[frame4 + 2].name, "I3D_PickEntity");
    EXPECT_EQ(result.engine[frame4 + 7].name, "I3D_IsKeyPressed");
    EXPECT_EQ(result.Calls("I3D_SetEntityPosition").size(), 3u);
}

TEST(MainMenu, AHeldButtonPicksInEveryFrameWithoutMovingTheFlame) {
    GameRun run;
    run.EngineScript(
        "from 0 mouse 640 100\n"
        "from 0 pick 0 7 8 9\n"  // the sky: nothing to act on
        "frames 6-10 hold 1\n"
        "maxframes 13\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);

    for (int frame = 0; frame <= 12; ++frame) {
        size_t expectedPicks = (frame >= 6 && frame <= 10 ? 1 : 0) + (frame % 5 == 4 ? 1 : 0);
        auto picks = result.CallsInFrame("I3D_PickEntity", frame);
        EXPECT_EQ(picks.size(), expectedPicks) << "frame " << frame;
        for (const auto& p : picks) EXPECT_EQ(p.args, (std::vector<std::string>{"640", "100", "1"}));
        // Only the pointer pick reads the point and moves the flame.
        EXPECT_EQ(result.CallsInFrame("I3D_SetEntityPosition", frame).size(), frame % 5 == 4 ? 1u : 0u);
        EXPECT_EQ(result.CallsInFrame("I3D_PickX", frame).size(), frame % 5 == 4 ? 1u : 0u);
    }
    // A click on nothing leaves the scene alone.
    EXPECT_EQ(result.Calls("I3D_FreeAllEntities").size(), 1u);
    EXPECT_EQ(result.Calls("I3D_ShowCursor").size(), 1u);
}

// What follows the click's own pick in the frame, for each thing under the pointer.
struct ClickCase {
    const char* name;
    const char* target;
    const char* nextCall;  // the call right after the click's pick
    bool endsAfterTheFrame;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class MenuClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(MenuClick, ActsOnTheObjectUnderThePointer) {
    const ClickCase& c = GetParam();
    GameRun run;
    // Escape afterwards ends a flight or leaves the top-ten screen, and does nothing in the menu.
    run.EngineScript(std::string("frame 7 pick ") + c.target +
                     "\nframe 7 hold 1\nframes 8-30 hold 27\nmaxframes 40\n");
    run.Top10Script("download 0\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    auto clickPicks = result.CallsInFrame("I3D_PickEntity", 7);
    ASSERT_EQ(clickPicks.size(), 1u);
    size_t pick = FindCall(result.engine, "I3D_PickEntity", FirstCallOfFrame(result, 7));
    ASSERT_EQ(result.engine[pick - 1].name, "I3D_IsKeyPressed");
    EXPECT_EQ(DescribeCall(result.engine[pick + 1]), c.nextCall);
    if (c.endsAfterTheFrame) {
        EXPECT_EQ(result.engine.back().name, "I3D_EndScene");
        EXPECT_EQ(result.engine.back().frame, 7);
    } else {
        EXPECT_GT(result.engine.back().frame, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MenuClick,
    ::testing::Values(ClickCase{"Plane", "@Data\\Chip.x", "I3D_ShowCursor|0", false},
                      ClickCase{"Pot", "@Data\\topf.x", "I3D_WindowEvent|=0", true},
                      ClickCase{"Top10Object", "@Data\\top10.x", "I3D_ShowCursor|1", false},
                      ClickCase{"Sky", "0", "I3D_WindowEvent|=0", false},
                      ClickCase{"Terrain", "11", "I3D_WindowEvent|=0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainMenu, AClickOnThePlaneRunsTheFlightAndBuildsTheMenuAgain) {
    GameRun run;
    run.EngineScript("frame 7 pick @Data\\Chip.x\nframe 7 hold 1\nframes 8-30 hold 27\nmaxframes 40\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;

    size_t pick = FindCall(result.engine, "I3D_PickEntity", FirstCallOfFrame(result, 7));
    ASSERT_EQ(DescribeCall(result.engine[pick + 1]), "I3D_ShowCursor|0");
    // The last scene built (after the flight's own) is the menu's, with the cursor shown again.
    size_t rebuilt = pick;
    for (size_t i = pick; i < result.engine.size(); ++i)
        if (result.engine[i].name == "I3D_FreeAllEntities") rebuilt = i;
    ASSERT_GT(rebuilt, pick);
    size_t mouse = FindCall(result.engine, "I3D_WindowEvent", rebuilt);
    CallTableMatch scene = MatchCallTable(result.engine, rebuilt, kMenuSceneCalls);
    EXPECT_EQ(scene.difference, "");
    EXPECT_EQ(scene.end, mouse) << "the rest of the click's frame follows the new scene";
}

TEST(MainMenu, AButtonStillHeldWhenAFlightReturnsPicksAgainInTheNextMenuFrame) {
    GameRun run;
    // The button is held from the click on the plane on; Escape ends the flight after its first pass.
    run.EngineScript("frame 7 pick @Data\\Chip.x\nframes 7-12 hold 1 27\nfrom 8 pick 0\nmaxframes 30\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    ASSERT_EQ(result.Calls("I3D_CreateFPSCameraEx").size(), 1u);

    // The menu scene built after the flight, then the rest of the click's frame up to its I3D_EndScene.
    size_t rebuilt = 0;
    for (size_t i = 0; i < result.engine.size(); ++i)
        if (result.engine[i].name == "I3D_FreeAllEntities") rebuilt = i;
    CallTableMatch scene = MatchCallTable(result.engine, rebuilt, kMenuSceneCalls);
    ASSERT_EQ(scene.difference, "");
    size_t frameEnd = FindCall(result.engine, "I3D_EndScene", scene.end);
    ASSERT_LT(frameEnd, result.engine.size());
    // The next frame reads the mouse, finds the button down and picks at once.
    EXPECT_EQ(MatchCallTable(result.engine, frameEnd + 1,
                             "I3D_GetMouseX|=0\nI3D_GetMouseY|=0\nI3D_IsKeyPressed|1|=1\nI3D_PickEntity|0|0|1|=0\n")
                  .difference,
              "");
}

TEST(MainMenu, EndsWithExitCodeZeroAfterTheFrameOfTheCloseOrThePotClick) {
    const struct {
        const char* script;
        int lastFrame;
    } cases[] = {
        {"frame 6 event 15\n", 6},
        {"frame 3 pick @Data\\topf.x\nframe 3 hold 1\n", 3},
        {"from 12 pick @Data\\topf.x\nfrom 12 hold 1\n", 12},  // held on: the first frame already ends it
        {"frame 14 pick @Data\\topf.x\nframe 14 hold 1\n", 14},  // also in a pointer-pick frame
        // A pick of nothing is not taken for a pot whose mesh failed to load (both 0).
        {"missing Data\\topf.x\nframe 3 pick 0\nframe 3 hold 1\nframe 6 event 15\n", 6},
    };
    for (const auto& c : cases) {
        GameRun run;
        run.EngineScript(c.script);
        GameResult result = run.Run();
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << c.script;
        ASSERT_FALSE(result.engine.empty());
        EXPECT_EQ(result.engine.back().name, "I3D_EndScene") << c.script;
        EXPECT_EQ(result.engine.back().frame, c.lastFrame) << c.script;
        // The frame is drawn whole: title and hint line are there.
        EXPECT_EQ(result.CallsInFrame("I3D_DrawText2DEx", c.lastFrame).size(), 8u) << c.script;
    }
}

TEST(MainMenu, KeepsItsStateAcrossARebuiltScene) {
    GameRun run;
    // Menu frames 0-11; the top-ten screen draws its passes in frames 12-14 and is left with Escape after the third; the
    // click's menu frame ends in frame 15. A click on the first scene's pot then does nothing; a click on
    // the new pot ends the program.
    run.EngineScript(
        "frame 12 pick @Data\\top10.x\n"
        "frame 12 hold 1\n"
        "frame 15 hold 27\n"
        "frame 20 pick 3\n"
        "frame 20 hold 1\n"
        "frame 25 pick @Data\\topf.x\n"
        "frame 25 hold 1\n");
    run.Top10Script("download 1\nrow 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);

    size_t start = FindCall(result.engine, "I3D_FreeAllEntities");
    CallTableMatch first = MatchCallTable(result.engine, start, kMenuSceneCalls);
    ASSERT_EQ(first.difference, "");
    ASSERT_EQ(first.labels["pot"], "3") << "frame 20 clicks the first scene's pot by its number";

    size_t visitEnd = FindCall(result.engine, "I3D_FreeAllEntities", FirstCallOfFrame(result, 15));
    CallTableMatch second = MatchCallTable(result.engine, visitEnd + 1, kMenuSceneCalls);
    ASSERT_EQ(second.difference, "");
    EXPECT_EQ(second.labels.size(), first.labels.size());
    EXPECT_NE(second.labels["pot"], first.labels["pot"]);

    EXPECT_EQ(result.engine.back().frame, 25);
    // 25 menu frames: 0-11, the click's frame (ended in 15), 16-25. None started anything over.
    auto red = RedHintLine(result);
    auto title = RedTitle(result);
    ASSERT_EQ(red.size(), 23u);
    ASSERT_EQ(title.size(), 23u);
    for (size_t i = 0; i < red.size(); ++i) {
        EXPECT_EQ(red[i].args[1], std::to_string(797 - 3 * int(i))) << "menu frame " << i;
        EXPECT_NEAR(AsFloat(title[i].args[4]), 9.9f - 0.1f * float(i), 1e-4f) << "menu frame " << i;
        EXPECT_EQ(red[i].args[0], i < 12 ? first.labels["font"] : second.labels["font"]);
    }
    // Pointer picks in the 5th, 10th, ... menu frame: frames 4 and 9, then 17 and 22 (the 15th and 20th);
    // the flame moved is the one of the scene standing at the time.
    std::vector<std::pair<int, std::string>> moves;
    for (const auto& c : result.Calls("I3D_SetEntityPosition")) moves.push_back({c.frame, c.args[0]});
    const std::vector<std::pair<int, std::string>> expectedMoves = {
        {4, first.labels["flame"]}, {9, first.labels["flame"]}, {17, second.labels["flame"]},
        {22, second.labels["flame"]}};
    std::vector<std::pair<int, std::string>> menuMoves;
    for (const auto& m : moves)
        if (m.first < 12 || m.first > 14) menuMoves.push_back(m);
    EXPECT_EQ(menuMoves, expectedMoves);
}
