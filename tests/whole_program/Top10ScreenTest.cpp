// The top-ten screen on the engine double and the ITop10 double, entered by clicking the menu's Top-10
// object in frame 2. Its k-th pass draws in frame k + 1 and reads the window event and Escape in frame
// k + 2 (frames are counted by I3D_EndScene).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/whole_program/CallTable.h"
#include "tests/harness/GameRun.h"
#include "tests/whole_program/MenuSceneCalls.h"

namespace {

// Clicks the menu's Top-10 object in frame 2, the pick returning the entity loaded from
// Data\top10.x while key 1 is held. The screen then runs inside that menu frame, so pass k reads
// its window event and Escape in frame k + 2.
const char* const kEnter = "frame 2 pick @Data\\top10.x\nframe 2 hold 1\n";

// The screen draws this text in place of the rows in three cases: when the download fails, when
// all ten rows are empty, and when there is no ITop10 library. Its lines end in "\n\r", as the
// rows do.
const std::string kErrorText =
    "Fehler, Top10 wurde nicht gefunden!\n\r\n\r"
    "Probleml\u00F6sungen:\n\r"
    " -Sie haben keine\n\r"
    "  Internetverbindung\n\r"
    " -Die Firewall blockiert\n\r"
    "  die Internetverbindung\n\r"
    " -Versuchen sie es erneut\n\r";

// These are the 32 calls that build the scene, in the order MatchCallTable checks them. A "=name"
// entry keeps that call's result in the match's labels, which is read back as labels["font"],
// ["flame"], ["hint"] or ["pot"]. I3D_CreateWaveMesh is the 18th entry, and FindVisit relies on
// that position.
const char* const kScene = R"(
I3D_CreateCamera|=camera
I3D_SetCamera|$camera
I3D_MoveEntity|$camera|100|30|0
I3D_SetFog|0xFF8C60FF|10|40
I3D_LoadTexture|Data\\Tex3.bmp|0|=groundTexture
I3D_CreateTerrain|Data\\tex5.bmp|$groundTexture|0|0|0|1|0.2|1|5|0|=terrain
I3D_EnableEntityFog|$terrain|1
I3D_SetCameraFar|100
I3D_LoadTexture|Data\\Burn.bmp|0|=fireTexture
I3D_MakeTextureTransparent|$fireTexture|0x00000000
I3D_CreateParticleSystem|0|0|0|$fireTexture|=flame
I3D_AddParticleSystemFadeOut|$flame|0|600
I3D_SetEntityMaterialType|$flame|12
I3D_SetParticleSystemLifeTime|$flame|800|1100
I3D_SetParticleSystemEmission|$flame|100|200
I3D_AddParticleSystemGravity|$flame|0|0.01|0|100
I3D_SetParticleMaxAngleDegree|$flame|360
I3D_CreateWaveMesh|Data\\Top10.x|0.3|200|3|=wave
I3D_MoveEntity|$wave|100|45|30
I3D_LoadTexture|Data\\Burn.bmp|0|=waveTexture
I3D_SetMaterialTexture|$wave|0|$waveTexture
I3D_CreateDirectionalLight|10|5|0|0|=light
I3D_SetLightDiffuseColor|$light|0x32323232
I3D_LoadMesh|Data\\topf.x|0|=pot
I3D_MoveEntity|$pot|105|25|15
I3D_ScaleEntity|$pot|0.5|0.5|0.5
I3D_LoadTexture|Data\\height.bmp|0|=potTexture
I3D_SetMaterialTexture|$pot|0|$potTexture
I3D_LoadSprite|Data\\Back.bmp|0|=hint
I3D_MakeSpriteTransparent|$hint|0xFFFF00FF
I3D_SetSpriteCenter|$hint|118|43
I3D_CreateFont|Comic Sans MS|20|1|0|=font
)";

// The first pass (n = 1) and the second, with nothing picked and nothing held.
const char* const kFirstTwoPasses = R"(
I3D_GetMouseX
I3D_GetMouseY
I3D_BeginSceneEx|1|1|0xFF8C60FF
I3D_RenderScene
I3D_DrawText2D|$font|47|120|$text|0xAF808080
I3D_DrawText2D|$font|50|117|$text|0xAF808080
I3D_DrawText2D|$font|52|122|$text|0xAF808080
I3D_DrawText2D|$font|48|118|$text|0xAF6C6C6C
I3D_DrawText2D|$font|50|120|$text|0x82FF8208
I3D_EndScene
I3D_WindowEvent
I3D_IsKeyPressed|27
I3D_GetMouseX
I3D_GetMouseY
I3D_BeginSceneEx|1|1|0xFF8C60FF
I3D_RenderScene
I3D_DrawText2D|$font|47|120|$text|0xAA808080
I3D_DrawText2D|$font|50|117|$text|0xAA808080
I3D_DrawText2D|$font|52|122|$text|0xAA808080
I3D_DrawText2D|$font|48|118|$text|0xAA6C6C6C
I3D_DrawText2D|$font|50|120|$text|0x83FF8C08
I3D_EndScene
)";

// Replaces every occurrence of from. The search resumes after the inserted text, so a replacement
// that contains from is not scanned again. Example: Replace("$font|$font", "$font", "7") gives
// "7|7".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Places one stay on the top-ten screen within result.engine.
struct Visit {
    size_t sceneStart = 0;  // first call of the scene (its camera)
    size_t leave = 0;       // the screen's closing I3D_FreeAllEntities
    // Holds the kScene match: end is the index just past the 32 scene calls, and labels holds the
    // captured handles.
    CallTableMatch scene;
};

// The first visit after the given call index: the scene that starts with a camera made in the screen.
Visit FindVisit(const GameResult& result, size_t from = 0) {
    Visit visit;
    // The wave mesh is looked for first because it is the first call in the scene that the menu
    // scene does not also make.
    size_t wave = FindCall(result.engine, "I3D_CreateWaveMesh", from);
    // The wave is the 18th call of kScene, so the scene's camera sits 17 calls earlier.
    visit.sceneStart = wave - 17;
    visit.scene = MatchCallTable(result.engine, visit.sceneStart, kScene);
    // The first I3D_FreeAllEntities after the scene start is the one the screen makes when it is
    // left.
    visit.leave = FindCall(result.engine, "I3D_FreeAllEntities", visit.sceneStart);
    return visit;
}


// Runs exactly one pass, because Escape is held in frame 3, the frame where pass 1 reads it. The
// close in frame 6 then ends the game after the menu is rebuilt. A null script leaves out the
// ITop10 library.
GameResult RunOneShortVisit(const char* top10Script) {
    GameRun run;
    run.EngineScript(std::string(kEnter) + "frame 3 hold 27\nframe 6 event 15\n");
    if (top10Script) run.Top10Script(top10Script);
    return run.Run();
}

}  // namespace

TEST(Top10Screen, DownloadsThenBuildsItsSceneCallByCallAndDrawsTheTableInTheGlow) {
    GameRun run;
    // Escape is held in frame 4, so pass 2 is the pass that reads it.
    run.EngineScript(std::string(kEnter) + "frame 4 hold 27\nframe 6 event 15\n");  // two passes
    run.Top10Script("download 1\nrow 0 Anna 500\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    // The menu's click shows the cursor, then the screen clears the menu scene before anything else.
    size_t click = FindCall(result.engine, "I3D_PickEntity", 0);
    // This is the click from kEnter.
    ASSERT_EQ(result.engine[click].frame, 2);
    // An empty difference means the calls from click + 1 onward match the table exactly.
    EXPECT_EQ(MatchCallTable(result.engine, click + 1, "I3D_ShowCursor|1\nI3D_FreeAllEntities\n").difference, "");

    Visit visit = FindVisit(result);
    // The offset of 3 is made up of the pick, I3D_ShowCursor and I3D_FreeAllEntities, after which
    // the camera comes.
    ASSERT_EQ(visit.sceneStart, click + 3) << "the 32 scene calls follow the clearing directly";
    ASSERT_EQ(visit.scene.difference, "");
    ASSERT_EQ(visit.scene.end - visit.sceneStart, 32u);

    // A row the double leaves unset is read as an empty name with 0 points, so it shows as " : 0".
    // All ten rows are always drawn.
    std::string rows = "Anna : 500\n\r";
    for (int row = 1; row < 10; ++row) rows += " : 0\n\r";
    // The table's placeholders are filled with the captured font handle and with the row text in
    // its logged form.
    std::string passes = Replace(kFirstTwoPasses, "$font", visit.scene.labels["font"]);
    passes = Replace(passes, "$text", Logged(rows));
    // The two passes must follow the scene directly. Each pass draws the same text five times at
    // small offsets, and its colours change from one pass to the next.
    CallTableMatch drawn = MatchCallTable(result.engine, visit.scene.end, passes);
    EXPECT_EQ(drawn.difference, "");
    // After pass 2 come the window event, the Escape test that returns true, and the screen's
    // clearing.
    EXPECT_EQ(MatchCallTable(result.engine, drawn.end, "I3D_WindowEvent\nI3D_IsKeyPressed|27\nI3D_FreeAllEntities\n")
                  .difference,
              "");

    // The download came before the scene and the rows were read once each way, in row order.
    ASSERT_EQ(result.top10.size(), 41u);
    EXPECT_EQ(result.top10[0].name, "ITop10_DownloadInternet");
    // The URL has the same length as kTop10TableUrl, which the startup test checks to be 42.
    EXPECT_EQ(result.top10[0].args[0].size(), 42u);
    EXPECT_EQ(result.top10[0].args[0].rfind("http://127.0.0.1", 0), 0u);
    for (int row = 0; row < 10; ++row) {
        const std::vector<std::string> expected = {"ITop10_GetName", "ITop10_GetPoints", "ITop10_GetName",
                                                   "ITop10_GetPoints"};
        for (int k = 0; k < 4; ++k) {
            // For example, row 2 with k = 3 is index 1 + 8 + 3 = 12, the second points read of
            // that row.
            const auto& call = result.top10[1 + 4 * row + k];
            EXPECT_EQ(call.name, expected[k]);
            EXPECT_EQ(call.args, std::vector<std::string>{std::to_string(row)});
        }
    }
}

struct TableCase {
    const char* name;
    const char* top10Script;  // nullptr: no ITop10 library at all
    std::string text;
};

// Gives gtest the case's name to show in failure output, instead of a dump of the struct's bytes.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class Top10Table : public ::testing::TestWithParam<TableCase> {};

// Every case runs the single-pass visit from RunOneShortVisit.
TEST_P(Top10Table, ShowsTheRowsOrTheErrorText) {
    const TableCase& c = GetParam();
    GameResult result = RunOneShortVisit(c.top10Script);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    auto texts = result.Calls("I3D_DrawText2D");
    // One pass draws the text five times, and all five copies carry the same string.
    ASSERT_EQ(texts.size(), 5u) << "one pass, five copies";
    // The fourth argument of I3D_DrawText2D is the text that was drawn.
    for (const auto& t : texts) EXPECT_EQ(t.args[3], Logged(c.text));
}

// Each case is named after its name field, so these names must be valid gtest identifiers. In the
// scripts, "-" stands for a row without a name. A row named "Null" with 0 points is still shown. A
// successful download with no rows gives the error text, not ten empty rows. The lowest int value
// is printed in full.
INSTANTIATE_TEST_SUITE_P(
    Cases, Top10Table,
    ::testing::Values(
        TableCase{"TenRows",
                  "row 0 Anna 9000\nrow 1 J\u00FCrgen 8000\nrow 2 Carla 7000\nrow 3 Dirk 6000\nrow 4 Eva 5000\n"
                  "row 5 Frank 4000\nrow 6 Gabi 3000\nrow 7 Hans 2000\nrow 8 Inge 1000\nrow 9 Jan 1\n",
                  "Anna : 9000\n\rJ\u00FCrgen : 8000\n\rCarla : 7000\n\rDirk : 6000\n\rEva : 5000\n\r"
                  "Frank : 4000\n\rGabi : 3000\n\rHans : 2000\n\rInge : 1000\n\rJan : 1\n\r"},
        TableCase{"ThreeFilledRows", "row 0 Anna 300\nrow 1 Bert 200\nrow 2 Carla 100\n",
                  "Anna : 300\n\rBert : 200\n\rCarla : 100\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r"},
        TableCase{"NameWithoutPointsAndPointsWithoutName", "row 0 Null 0\nrow 4 - 250\n",
                  "Null : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 250\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r"},
        TableCase{"OnlyAPointCountWithoutName", "row 9 - 7\n",
                  " : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 7\n\r"},
        TableCase{"NegativePoints", "row 0 Anna 10\nrow 1 Pech -42\nrow 2 - -2147483648\n",
                  "Anna : 10\n\rPech : -42\n\r : -2147483648\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r : 0\n\r"},
        TableCase{"FailedDownload", "download 0\nrow 0 Anna 10\n", kErrorText},
        TableCase{"TenEmptyRows", "download 1\n", kErrorText},
        TableCase{"NoLibrary", nullptr, kErrorText}),
    [](const auto& info) { return std::string(info.param.name); });

// After a failed download the screen makes only the download call: the row the script sets is
// never read.
TEST(Top10Screen, AFailedDownloadReadsNoRows) {
    GameResult result = RunOneShortVisit("download 0\nrow 0 Anna 10\n");
    // The single call is the download, and its result of "0" counts as a failure.
    ASSERT_EQ(result.top10.size(), 1u);
    EXPECT_EQ(result.top10[0].name, "ITop10_DownloadInternet");
    EXPECT_EQ(result.top10[0].result, "0");
}

// The mouse stays at 410,220 from frame 3 onward. In frame 6 the pick finds handle 0 at 1,2,3. In
// frames 7-11 it finds the pot at 105,25,15. Later picks find nothing. Escape in frame 18 is read
// by pass 16.
TEST(Top10Screen, PicksEveryFifthPassAndMovesItsFlameThere) {
    GameRun run;
    run.EngineScript(std::string(kEnter) +
                     "from 3 mouse 410 220\n"
                     "frame 6 pick 0 1 2 3\n"
                     "frames 7-11 pick @Data\\topf.x 105 25 15\n"
                     "frame 18 hold 27\n"
                     "frame 20 event 15\n");
    run.Top10Script("row 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);
    Visit visit = FindVisit(result);
    ASSERT_EQ(visit.scene.difference, "");

    // Passes 5, 10 and 15 draw in frames 6, 11 and 16.
    std::vector<int> frames;
    // Only the calls between the end of the scene and the screen's clearing are looked at, so the
    // menu's own picks are not counted.
    for (size_t i = visit.scene.end; i < visit.leave; ++i)
        if (result.engine[i].name == "I3D_PickEntity") {
            frames.push_back(result.engine[i].frame);
            // The pick uses the mouse position read just before it.
            EXPECT_EQ(result.engine[i].args, (std::vector<std::string>{"410", "220", "1"}));
            EXPECT_EQ(result.engine[i - 1].name, "I3D_GetMouseY");
            // The flame move comes four calls after each pick and before the next frame begins, so
            // it is only done on picking passes.
            EXPECT_EQ(result.engine[i + 4].name, "I3D_SetEntityPosition");
            EXPECT_EQ(result.engine[i + 5].name, "I3D_BeginSceneEx");
        }
    // Passes 5, 10 and 15 draw in frames 6, 11 and 16, following the rule that pass k draws in
    // frame k + 1.
    EXPECT_EQ(frames, (std::vector<int>{6, 11, 16}));
    auto moves = result.Calls("I3D_SetEntityPosition");
    std::vector<std::vector<std::string>> screenMoves;
    for (const auto& m : moves)
        if (m.args[0] == visit.scene.labels["flame"]) screenMoves.push_back(m.args);
    const std::string& flame = visit.scene.labels["flame"];
    // The flame goes to the picked point even when the pick found handle 0, as in pass 5. It
    // follows the pot in pass 10, and it goes to 0,0,0 in pass 15, when the pick hits nothing.
    EXPECT_EQ(screenMoves, (std::vector<std::vector<std::string>>{
                               {flame, "1", "2", "3"}, {flame, "105", "25", "15"}, {flame, "0", "0", "0"}}));
    // Escape in the 16th pass, then the rest of the menu's frame.
    EXPECT_EQ(result.CallsInFrame("I3D_BeginSceneEx", 18).size(), 1u);
    // The one scene begun in frame 18 is the menu's, drawn with its own clear colour rather than
    // the screen's.
    EXPECT_EQ(result.CallsInFrame("I3D_BeginSceneEx", 18)[0].args[2], "0x006464FF");
}

// Alphas of the hint's I3D_SetSpriteColor calls in one visit, with the frames they were drawn in.
std::vector<std::pair<int, int>> HintAlphas(const GameResult& result, const Visit& visit) {
    std::vector<std::pair<int, int>> alphas;
    for (size_t i = visit.scene.end; i < visit.leave; ++i) {
        const auto& c = result.engine[i];
        if (c.name != "I3D_SetSpriteColor") continue;
        EXPECT_EQ(c.args[0], visit.scene.labels.at("hint"));
        // The colour is written as "0x" followed by eight hex digits. The last six digits must be
        // FFFFFF, and digits 2-3 are the alpha: for example "0x14FFFFFF" gives 0x14 = 20.
        EXPECT_EQ(c.args[1].substr(4), "FFFFFF");
        // Each entry pairs the frame the call was made in with the alpha parsed from its colour.
        alphas.push_back({c.frame, std::stoi(c.args[1].substr(2, 2), nullptr, 16)});
    }
    return alphas;
}

// The key 1 held in frame 4 is seen by pass 2 and falls before any hint is drawn. The key 1 held
// in frames 71-73 falls after the hint has faded out. Neither may end the visit.
TEST(Top10Screen, TheHintFadesInAtThePotAndOutAwayFromItAndOnlyThenCountsAClick) {
    GameRun run;
    // The pot is picked from pass 5 (frame 6) to pass 45; the pick of pass 50 (frame 51) finds nothing.
    // Clicks while no hint is drawn (pass 3, passes 70-72) do nothing; Escape leaves after pass 75.
    run.EngineScript(std::string(kEnter) +
                     "from 3 mouse 300 320\n"
                     "from 3 pick @Data\\topf.x\n"
                     "from 51 pick 0\n"
                     "frame 4 hold 1\n"
                     "frames 71-73 hold 1\n"
                     "frame 77 hold 27\n"
                     "frame 79 event 15\n");
    run.Top10Script("row 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);
    Visit visit = FindVisit(result);
    ASSERT_EQ(visit.scene.difference, "");

    std::vector<int> expected;
    // The hint fades in by 5 per pass, starting in pass 6, the pass after the pick of pass 5 found
    // the pot.
    for (int alpha = 20; alpha <= 175; alpha += 5) expected.push_back(alpha);  // passes 6-37
    for (int cycle = 0; cycle < 4; ++cycle)
        for (int alpha : {180, 170, 175}) expected.push_back(alpha);  // passes 38-49
    // Once the pick of pass 50 finds nothing, the alpha drops by 10 per pass down to 15. The
    // result is 32 + 12 + 16 = 60 drawn hints.
    for (int alpha = 165; alpha >= 15; alpha -= 10) expected.push_back(alpha);  // passes 50-65

    auto alphas = HintAlphas(result, visit);
    ASSERT_EQ(alphas.size(), expected.size());
    for (size_t i = 0; i < alphas.size(); ++i) {
        // Entry i belongs to pass i + 6 and is drawn in frame i + 7.
        EXPECT_EQ(alphas[i].second, expected[i]) << "pass " << i + 6;
        EXPECT_EQ(alphas[i].first, int(i) + 7) << "drawn in pass " << i + 6;
    }
    // Each drawn hint sits at the mouse and asks for the button once; no other pass asks.
    size_t draws = 0, buttonTests = 0;
    // The draw count and the count of key 1 tests must both equal the number of hints, so the
    // button is only ever tested on a pass that draws the hint.
    for (size_t i = visit.scene.end; i < visit.leave; ++i) {
        const auto& c = result.engine[i];
        if (c.name == "I3D_DrawSprite2D") {
            ++draws;
            EXPECT_EQ(c.args, (std::vector<std::string>{visit.scene.labels["hint"], "300", "320"}));
            EXPECT_EQ(result.engine[i - 1].name, "I3D_SetSpriteColor");
            // The key 1 test falls between the sprite draw and I3D_EndScene.
            EXPECT_EQ(DescribeCall(result.engine[i + 1]).rfind("I3D_IsKeyPressed|1|", 0), 0u);
            EXPECT_EQ(result.engine[i + 2].name, "I3D_EndScene");
        }
        if (c.name == "I3D_IsKeyPressed" && c.args[0] == "1") ++buttonTests;
    }
    EXPECT_EQ(draws, expected.size());
    EXPECT_EQ(buttonTests, expected.size());
    // Left after pass 75 by Escape, not earlier by a click.
    EXPECT_EQ(result.engine[visit.leave].frame, 77);
    // The entry reads as name|argument|=result: Escape was pressed.
    EXPECT_EQ(DescribeCall(result.engine[visit.leave - 1]), "I3D_IsKeyPressed|27|=1");
}

TEST(Top10Screen, APickOfNothingIsNeverTakenForAPotWhoseMeshFailedToLoad) {
    GameRun run;
    // Both handles are 0: the pot's load fails and every pick hits nothing. Clicks in every pass; Escape
    // leaves after pass 28.
    run.EngineScript(std::string(kEnter) +
                     "missing Data\\topf.x\n"
                     "from 3 pick 0\n"
                     "from 3 hold 1\n"
                     "frame 30 hold 27\n"
                     "frame 32 event 15\n");
    run.Top10Script("row 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    Visit visit = FindVisit(result);
    ASSERT_EQ(visit.scene.difference, "");
    // This confirms that the pot handle was captured as 0.
    ASSERT_EQ(visit.scene.labels["pot"], "0");

    // No hint is ever drawn, so the held button is never tested.
    EXPECT_TRUE(HintAlphas(result, visit).empty());
    // Escape held in frame 30 is read by pass 28.
    EXPECT_EQ(result.engine[visit.leave].frame, 30) << "left by Escape, not by a click";
    EXPECT_EQ(DescribeCall(result.engine[visit.leave - 1]), "I3D_IsKeyPressed|27|=1");
}

TEST(Top10Screen, AClickWhileTheHintFadesOutStillLeaves) {
    GameRun run;
    // The pot is picked in passes 5-10; away from it from pass 15 the hint fades; a click in pass 18.
    run.EngineScript(std::string(kEnter) +
                     "frames 6-15 pick @Data\\topf.x\n"
                     "frame 19 hold 1\n"
                     "frame 22 event 15\n");
    run.Top10Script("row 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);
    Visit visit = FindVisit(result);
    ASSERT_EQ(visit.scene.difference, "");

    // The pot is picked in passes 5 and 10 (frames 6 and 11). The pick of pass 15 finds nothing,
    // so from pass 15 the alpha falls by 10, from 60 to 50.
    auto alphas = HintAlphas(result, visit);
    // In at 20, 25, ... until the pick of pass 15 finds nothing, then out by 10 per pass.
    const std::vector<std::pair<int, int>> expected = {{7, 20},  {8, 25},  {9, 30},  {10, 35}, {11, 40},
                                                       {12, 45}, {13, 50}, {14, 55}, {15, 60}, {16, 50},
                                                       {17, 40}, {18, 30}, {19, 20}};
    EXPECT_EQ(alphas, expected);
    // The click in pass 18 counts: the screen ends after it; the menu finishes that frame.
    EXPECT_EQ(result.engine[visit.leave].frame, 20);
    EXPECT_EQ(DescribeCall(result.engine[visit.leave - 2]), "I3D_WindowEvent|=0");
    EXPECT_EQ(DescribeCall(result.engine[visit.leave - 1]), "I3D_IsKeyPressed|27|=0");
}

TEST(Top10Screen, EscapeOrTheCloseEventLeavesAfterThePassAndTheMenuIsBuiltAgain) {
    // In each case pass 3 reads the exit in frame 5. The Escape cases close the window in frame 8,
    // after the menu is back. The Close cases end the game after frame 5. Two of the cases run
    // over the error text.
    const struct {
        const char* name;
        const char* script;
        const char* top10;
        const char* exitTest;  // the end of the third pass
        int lastFrame;         // the close also ends the menu after its frame
    } cases[] = {
        {"Escape", "frame 5 hold 27\nframe 8 event 15\n", "row 0 Anna 1\n",
         "I3D_WindowEvent|=0\nI3D_IsKeyPressed|27|=1\n", 8},
        {"Close", "frame 5 event 15\n", "row 0 Anna 1\n", "I3D_WindowEvent|=15\n", 5},
        {"EscapeOverTheErrorText", "frame 5 hold 27\nframe 8 event 15\n", nullptr,
         "I3D_WindowEvent|=0\nI3D_IsKeyPressed|27|=1\n", 8},
        {"CloseOverTheErrorText", "frame 5 event 15\n", "download 0\n", "I3D_WindowEvent|=15\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run;
        run.EngineScript(std::string(kEnter) + c.script);
        if (c.top10) run.Top10Script(c.top10);
        GameResult result = run.Run();
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        Visit visit = FindVisit(result);
        ASSERT_EQ(visit.scene.difference, "");

        size_t passes = 0;
        // Each I3D_EndScene in the screen's range marks one pass.
        for (size_t i = visit.scene.end; i < visit.leave; ++i) passes += result.engine[i].name == "I3D_EndScene";
        EXPECT_EQ(passes, 3u);
        std::string tail = std::string("I3D_EndScene\n") + c.exitTest + "I3D_FreeAllEntities\n";
        size_t lastEnd = visit.leave;
        while (result.engine[lastEnd].name != "I3D_EndScene") --lastEnd;
        // For the Close cases there is no Escape test in the tail, because the close event alone
        // leaves.
        EXPECT_EQ(MatchCallTable(result.engine, lastEnd, tail).difference, "");

        // The menu's scene follows at once, and then the rest of the menu frame of the click.
        CallTableMatch menu = MatchCallTable(result.engine, visit.leave + 1, kMenuSceneCalls);
        EXPECT_EQ(menu.difference, "");
        EXPECT_EQ(result.engine[menu.end].name, "I3D_WindowEvent");
        EXPECT_EQ(result.engine.back().frame, c.lastFrame);
        EXPECT_EQ(result.engine.back().name, "I3D_EndScene");
    }
}

TEST(Top10Screen, EveryVisitDownloadsAgainAndTheNewMenuSceneOpensItAgain) {
    GameRun run;
    // Visit 1 in frame 2, left after one pass; the menu goes on in frames 3-5; visit 2 through the new
    // scene's Top-10 object in frame 6, left after one pass.
    run.EngineScript(
        "frame 2 pick @Data\\top10.x\nframe 2 hold 1\nframe 3 hold 27\n"
        "frame 6 pick @Data\\top10.x\nframe 6 hold 1\nframe 7 hold 27\n"
        "frame 9 event 15\n");
    // The script gives one result per download: the first visit succeeds and the second fails.
    run.Top10Script("download 1 0\nrow 0 Anna 10\n");
    GameResult result = run.Run();
    ASSERT_EQ(result.exitCode, 0);

    Visit first = FindVisit(result);
    ASSERT_EQ(first.scene.difference, "");
    CallTableMatch menu = MatchCallTable(result.engine, first.leave + 1, kMenuSceneCalls);
    ASSERT_EQ(menu.difference, "");
    // The search starts at the end of the rebuilt menu, so the first visit's wave mesh is not
    // found again.
    Visit second = FindVisit(result, menu.end);
    ASSERT_EQ(second.scene.difference, "");
    ASSERT_EQ(result.engine[second.sceneStart].frame, 6);
    // The three calls before the camera are the pick, I3D_ShowCursor and I3D_FreeAllEntities.
    EXPECT_EQ(result.engine[second.sceneStart - 3].name, "I3D_PickEntity");
    // The click must hit the Top-10 object of the rebuilt menu, not a handle kept from the first
    // menu scene.
    EXPECT_EQ(result.engine[second.sceneStart - 3].result, menu.labels["top10"]) << "the new scene's object";

    auto downloads = result.Top10Calls("ITop10_DownloadInternet");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].args, downloads[1].args);
    auto texts = result.Calls("I3D_DrawText2D");
    // There are ten texts, five copies for each of the two one-pass visits. Index 5 is the first
    // text of the second visit.
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].args[3].rfind("Anna : 10", 0), 0u);
    EXPECT_EQ(texts[5].args[3], Logged(kErrorText));
    EXPECT_EQ(texts[5].args[0], second.scene.labels["font"]);

    EXPECT_EQ(MatchCallTable(result.engine, second.leave + 1, kMenuSceneCalls).difference, "");
    // The close event in frame 9 ends the game after the menu has been rebuilt a second time.
    EXPECT_EQ(result.engine.back().frame, 9);
}
