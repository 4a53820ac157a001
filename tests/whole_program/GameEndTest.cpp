// The end of a flight on the engine double and the ITop10 double: the frame-rate rule, the offer to the
// online table with its boxes and library calls, and the way back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/GameRun.h"

namespace {

using Args = std::vector<std::string>;

// The menu's plane is clicked in frame 3 and the flight's first pass ends in that frame. Held outside the
// tunnel from the start, the plane never moves, keeps 0 points and loses its last life in frame 895.
const std::string kClickPlane = "frame 3 pick @Data\\Chip.x\nframe 3 hold 1\n";
const std::string kLoseAllLives = kClickPlane + "from 3 pin 1000 0\n";
// Flown straight for a while first, the plane passes rings before it is held outside.
const std::string kScoreThenLoseAllLives = kClickPlane + "from 150 pin 1000 0\n";
const std::string kRunLimit = "quads summary\nmaxframes 1400\n";

// As the doubles log them: text in UTF-8 with line ends escaped.
const std::string kScoreTooLow = "Es reicht leider nicht f\u00FCr die Online Top10\\n\\rversuche es nocheinmal";
const std::string kTooFewFrames =
    "Es kann leider nicht in die Online Top10 eingetragen werden,\\n\\r da sie zu wenig FPS hatten.\\n\\r"
    "versuche es nocheinmal";
const Args kNameBox = {"Du hast 0 Punkte erziehlt", "Du kannst dich in die Online Top10 eintragen", "Name"};

std::string Title(int points) { return "Du hast " + std::to_string(points) + " Punkte erziehlt"; }
Args Message(const std::string& text, int points = 0) { return {Title(points), text, "1"}; }
Args Question(const std::string& reason, int points = 0) {
    return {Title(points),
            "Es trat ein fehler beim Uploaden der Top10 auf.\\n\\r(" + reason +
                ")\\n\\rM\u00F6chten sie es nocheinmalversuchen?",
            "2"};
}

struct Ending {
    GameResult result;
    int frame = -1;  // the frame after the flight's last pass: the game end and the menu's return
    std::vector<Args> boxes;        // message and input boxes of the game end: title, text, style / default
    std::vector<std::string> kinds;  // "MsgBox" or "InputBox", same order
    std::vector<std::string> top10;  // library calls as "name arg arg ..."
};

// Flies, lets the flight end, and collects what its end did.
Ending Fly(const std::string& engineScript, const std::string* top10Script) {
    GameRun run;
    run.EngineScript(kRunLimit + engineScript);
    if (top10Script) run.Top10Script(*top10Script);
    Ending e;
    e.result = run.Run();
    EXPECT_FALSE(e.result.timedOut);
    EXPECT_EQ(e.result.exitCode, 0) << e.result.stderrText;
    auto tunnels = e.result.Calls("I3D_StopDrawQuad3D");
    if (tunnels.empty()) {
        ADD_FAILURE() << "no flight";
        return e;
    }
    e.frame = tunnels.back().frame + 1;
    for (const auto& c : e.result.engine) {
        if (c.frame != e.frame || (c.name != "I3D_MsgBox" && c.name != "I3D_InputBox")) continue;
        e.kinds.push_back(c.name.substr(4));
        e.boxes.push_back(c.args);
    }
    for (const auto& c : e.result.top10) {
        std::string line = c.name.substr(7);  // without "ITop10_"
        for (const auto& a : c.args) line += " " + a;
        e.top10.push_back(line);
    }
    return e;
}
Ending Fly(const std::string& engineScript, const std::string& top10Script) {
    return Fly(engineScript, &top10Script);
}

// Whatever happened, the frame limit is 30 again first thing, the boxes follow, and the menu's scene is
// built again in the same frame.
void ExpectBackInMenu(const Ending& e) {
    auto limits = e.result.Calls("I3D_SetFrameLimit");
    ASSERT_FALSE(limits.empty());
    EXPECT_EQ(limits.back().args, Args{"30"});
    EXPECT_EQ(limits.back().frame, e.frame);
    std::vector<std::string> order;
    for (const auto& c : e.result.engine) {
        if (c.frame != e.frame) continue;
        if (c.name == "I3D_SetFrameLimit" || c.name == "I3D_FreeAllEntities") order.push_back(c.name);
        if (c.name == "I3D_MsgBox" || c.name == "I3D_InputBox") order.push_back("box");
    }
    std::vector<std::string> expected = {"I3D_SetFrameLimit"};
    expected.insert(expected.end(), e.boxes.size(), "box");
    expected.push_back("I3D_FreeAllEntities");
    EXPECT_EQ(order, expected);
}

// The service texts the library got: the same first text throughout.
Args ServiceTexts(const GameResult& result) {
    auto uploads = result.Top10Calls("ITop10_UploadInternet");
    return uploads.empty() ? Args{} : uploads[0].args;
}

}  // namespace

TEST(GameEnd, FirstEntryOfACleanFlightGoesThroughWithoutAConfirmation) {
    Ending e = Fly(kLoseAllLives + "inputbox Pilot\n", "row 9 Zehnter -1\n");
    ExpectBackInMenu(e);
    EXPECT_EQ(e.kinds, (std::vector<std::string>{"InputBox"}));
    EXPECT_EQ(e.boxes, (std::vector<Args>{kNameBox}));
    Args texts = ServiceTexts(e.result);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_FALSE(texts[0].empty());
    EXPECT_EQ(e.top10, (std::vector<std::string>{"DownloadInternet " + texts[0], "GetPoints 9",
                                                 "DownloadInternet " + texts[0], "AddEntry Pilot 0",
                                                 "UploadInternet " + texts[0] + " " + texts[1] + " " + texts[2]}));
}

TEST(GameEnd, TheScoreMustBeatTenthPlace) {
    Ending equal = Fly(kLoseAllLives, "row 9 Zehnter 0\n");
    ExpectBackInMenu(equal);
    EXPECT_EQ(equal.boxes, (std::vector<Args>{Message(kScoreTooLow)}));
    EXPECT_EQ(equal.top10.size(), 2u);

    Ending oneMore = Fly(kLoseAllLives, "row 9 Zehnter -1\n");
    EXPECT_EQ(oneMore.boxes, (std::vector<Args>{kNameBox}));
    EXPECT_EQ(oneMore.top10.size(), 5u);
}

TEST(GameEnd, RefusedUploadShowsTheReasonAndIsRetriedWhileThePlayerSaysYesWithTheNameCutAndFiltered) {
    Ending e = Fly(kLoseAllLives +
                       "inputbox Arschloch und Sauhund xyz\n"
                       "inputbox Dummkopf\n"
                       "inputbox Kuhglocke\n"
                       "msgbox 2\nmsgbox 2\n",
                   "row 9 Zehnter -1\nupload 0 0 1\nreason Server belegt\n");
    ExpectBackInMenu(e);
    EXPECT_EQ(e.boxes, (std::vector<Args>{kNameBox, Question("Server belegt"), kNameBox, Question("Server belegt"),
                                          kNameBox}));
    std::vector<std::string> entries;
    for (const auto& c : e.result.Top10Calls("ITop10_AddEntry")) entries.push_back(c.args[0]);
    EXPECT_EQ(entries, (std::vector<std::string>{"********* und ***hun", "****kopf", "***glocke"}));
    EXPECT_EQ(e.result.Top10Calls("ITop10_UploadInternet").size(), 3u);
    EXPECT_EQ(e.result.Top10Calls("ITop10_UploadResult").size(), 2u);
}

TEST(GameEnd, ARetryWhoseDownloadFailsAsksAgainWithoutTheBlank) {
    Ending e = Fly(kLoseAllLives + "inputbox Pilot\nmsgbox 2\nmsgbox 0\n",
                   "row 9 Zehnter -1\ndownload 1 1 0\nupload 0\nreason Zeit abgelaufen\n");
    ExpectBackInMenu(e);
    EXPECT_EQ(e.boxes, (std::vector<Args>{kNameBox, Question("Zeit abgelaufen"), Question("Keine Internetverbindung")}));
    // The second question was answered "no": nothing more is tried.
    EXPECT_EQ(e.result.Top10Calls("ITop10_DownloadInternet").size(), 3u);
}

TEST(GameEnd, FlightsThatAreNotOfferedToTheTable) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<Args> boxes;
    } cases[] = {
        {"ended by Escape", kLoseAllLives + "frame 40 hold 27\n", {}},
        {"marked by a cheat", kLoseAllLives + "frame 5 hold 67\ninputbox openthrottle\n", {}},
        {"201 slow frames", kLoseAllLives + "frames 3-203 fps 27\n", {Message(kTooFewFrames)}},
        {"ended by Escape after 201 slow frames", kLoseAllLives + "frames 3-203 fps 20\nframe 210 hold 27\n",
         {Message(kTooFewFrames)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ending e = Fly(c.script, "row 9 Zehnter -1\n");
        ExpectBackInMenu(e);
        EXPECT_EQ(e.boxes, c.boxes);
        EXPECT_TRUE(e.top10.empty());
    }
}

TEST(GameEnd, TwoHundredSlowFramesAreStillOffered) {
    Ending e = Fly(kLoseAllLives + "frames 3-202 fps 27\n", "row 9 Zehnter -1\n");
    int slow = 0;
    for (const auto& c : e.result.Calls("I3D_GetFPS")) slow += std::stoi(c.result) < 28;
    EXPECT_EQ(slow, 200);
    EXPECT_EQ(e.boxes, (std::vector<Args>{kNameBox}));
    EXPECT_EQ(e.top10.size(), 5u);
}

TEST(GameEnd, WithoutTheLibraryAScoreMeetsTheConnectionQuestion) {
    Ending e = Fly(kScoreThenLoseAllLives + "msgbox 2\n", nullptr);
    ExpectBackInMenu(e);
    // The title carries the points the flight showed last.
    std::string shown;
    for (const auto& c : e.result.Calls("I3D_DrawText2D"))
        if (c.args[3].rfind("Points: ", 0) == 0) shown = c.args[3].substr(8);
    ASSERT_FALSE(shown.empty());
    int points = std::stoi(shown);
    ASSERT_GT(points, 0);
    EXPECT_EQ(e.boxes, (std::vector<Args>{Question("Keine Internet verbindung", points),
                                          Question("Keine Internetverbindung", points)}));

    Ending none = Fly(kLoseAllLives, nullptr);
    EXPECT_EQ(none.boxes, (std::vector<Args>{Message(kScoreTooLow)}));
}
