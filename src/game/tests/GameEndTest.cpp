// The game end against the engine double in this program and a scripted ITop10 library (entry points
// exported by this test program, found by name like the real library's).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/support/CodePage.h"
#include "src/engine/Engine.h"
#include "tests/engine_double/InProcessEngine.h"
#include "src/game/GameEnd.h"
#include "src/sound/Sound.h"
#include "src/sound/tests/SoundFixtures.h"
#include "src/sound/SoundOutput.h"
#include "src/highscore/Top10Calls.h"

namespace {

// Every call the game end makes, engine and library alike, in order, one text each.
std::vector<std::string> Calls;

// Scripts one game end: the library's results and the double's box answers. SetUp resets it before
// each test, and End moves the box answers into the double.
struct Script {
    // Next returns these in turn and then keeps repeating the final one. So {1, 1, 0} answers 1,
    // 1, then 0 for every later download.
    std::deque<int32_t> downloads;  // the last one repeats
    // FakeGetPoints returns this only for row 9; every other row gets 1000.
    int32_t tenthPoints = 0;
    std::deque<int32_t> addEntries;  // the last one repeats
    std::deque<int32_t> uploads;     // the last one repeats
    std::string reason;
    std::deque<int32_t> msgBoxAnswers;        // the engine double's answers; empty: "OK", or "Nein" to a question
    std::deque<std::u16string> inputAnswers;  // empty: ""
};
// Read by the exported C functions below, which take no context argument.
Script Play;

// Pops only while more than one result remains. So {0, 0, 1} yields 0, 0, 1, 1, …, and an empty
// queue yields otherwise every time.
int32_t Next(std::deque<int32_t>& results, int32_t otherwise) {
    if (results.empty()) return otherwise;
    int32_t result = results.front();
    if (results.size() > 1) results.pop_front();
    return result;
}

// A recorded text argument as the program's 8-bit text.
std::string Text(const std::string& recorded) {
    // Unescapes the recorded text, then converts UTF-8 to UTF-16 to Windows-1252. That way "ä"
    // compares as the single byte 0xE4 that the expected texts use.
    return Utf16ToWin1252(doubles::Utf8ToUtf16(doubles::UnescapeText(recorded)));
}

// The engine's side of the log: the boxes and the frame limit; any other call shows by its name.
void RecordEngineCall(const RecordedCall& call) {
    // MsgBox logs its third argument first (1 or 2 in the expectations), then both texts. InputBox
    // logs all three texts.
    const auto& a = call.args;
    if (call.name == "I3D_SetFrameLimit")
        Calls.push_back("SetFrameLimit " + a[0]);
    else if (call.name == "I3D_MsgBox")
        Calls.push_back("MsgBox " + a[2] + " " + Text(a[0]) + " | " + Text(a[1]));
    else if (call.name == "I3D_InputBox")
        Calls.push_back("InputBox " + Text(a[0]) + " | " + Text(a[1]) + " | " + Text(a[2]));
    else
        Calls.push_back(call.name);
}
// A std::function, so a test can wrap RecordEngineCall and react to a call. SetUp puts the plain
// recorder back.
std::function<void(const RecordedCall&)> WatchEngine = RecordEngineCall;

// Runs the game end on a fresh engine double that answers the boxes as Play says.
void End(const FlightOutcome& outcome) {
    // The double is installed first, then hooked and scripted, so no script or hook from an
    // earlier End carries over.
    engine_double::InstallInProcess();
    engine_double::OnEachCall(WatchEngine);
    for (int32_t answer : Play.msgBoxAnswers) engine_double::AddScript("msgbox " + std::to_string(answer));
    for (const std::u16string& name : Play.inputAnswers) engine_double::AddScript("inputbox " + Utf16ToUtf8(name));
    // Emptied, so a second End in the same test scripts no box answers unless the test sets new
    // ones.
    Play.msgBoxAnswers.clear();
    Play.inputAnswers.clear();
    RunGameEnd(outcome);
}

}  // namespace

// The library side. The program's own calls carry the entry points' names, so the stand-ins get their
// exported names by label.
#define EXPORTED_AS(name) __asm__(name) __attribute__((visibility("default"), used))
extern "C" {
// The asm labels give these functions the library's exported names, so looking them up by name in
// the program's own handle finds them.
int32_t FakeDownload(const char*) EXPORTED_AS("ITop10_DownloadInternet");
int32_t FakeGetPoints(int32_t) EXPORTED_AS("ITop10_GetPoints");
int32_t FakeAddEntry(const char*, int32_t) EXPORTED_AS("ITop10_AddEntry");
int32_t FakeUpload(const char*, const char*, const char*) EXPORTED_AS("ITop10_UploadInternet");
const char* FakeUploadResult() EXPORTED_AS("ITop10_UploadResult");

int32_t FakeDownload(const char* text) {
    Calls.push_back(std::string("Download ") + text);
    return Next(Play.downloads, 1);
}
int32_t FakeGetPoints(int32_t row) {
    Calls.push_back("GetPoints " + std::to_string(row));
    // Only row 9 is ever asked in the expectations; the score has to beat it.
    return row == 9 ? Play.tenthPoints : 1000;
}
int32_t FakeAddEntry(const char* name, int32_t points) {
    Calls.push_back(std::string("AddEntry ") + name + " " + std::to_string(points));
    return Next(Play.addEntries, 1);
}
int32_t FakeUpload(const char* a, const char* b, const char* c) {
    Calls.push_back(std::string("Upload ") + a + " " + b + " " + c);
    return Next(Play.uploads, 1);
}
const char* FakeUploadResult() {
    Calls.push_back("UploadResult");
    // The pointer refers into Play.reason and is valid only while that string is unchanged.
    return Play.reason.c_str();
}
}

namespace {

// The expected log lines. T1, T2 and T3 are the service texts SetUp installs.
const std::string kFrameLimit = "SetFrameLimit 30";
const std::string kDownload = "Download T1";
const std::string kTenth = "GetPoints 9";
const std::string kUpload = "Upload T1 T2 T3";
const std::string kScoreTooLow =
    "Es reicht leider nicht f\xFCr die Online Top10\n\rversuche es nocheinmal";
const std::string kLowFps =
    "Es kann leider nicht in die Online Top10 eingetragen werden,\n\r da sie zu wenig FPS hatten.\n\r"
    "versuche es nocheinmal";

// The name prompt as logged: its three texts joined by " | ".
std::string NameBox(int points) {
    return "InputBox Du hast " + std::to_string(points) +
           " Punkte erziehlt | Du kannst dich in die Online Top10 eintragen | Name";
}
std::string Message(int points, const std::string& text) {
    return "MsgBox 1 Du hast " + std::to_string(points) + " Punkte erziehlt | " + text;
}
// A type-2 box that shows the library's reason in parentheses. In these tests an answer of 2 leads
// to a retry.
std::string Question(int points, const std::string& reason) {
    return "MsgBox 2 Du hast " + std::to_string(points) +
           " Punkte erziehlt | Es trat ein fehler beim Uploaden der Top10 auf.\n\r(" + reason +
           ")\n\rM\xF6" "chten sie es nocheinmalversuchen?";
}

class GameEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Calls.clear();
        Play = Script{};
        WatchEngine = RecordEngineCall;
        // This program itself plays the library: its exported ITop10_ functions are found by name.
        Top10Library = dlopen(nullptr, RTLD_NOW);
        Top10ServiceText1 = "T1";
        Top10ServiceText2 = "T2";
        Top10ServiceText3 = "T3";
    }
    void TearDown() override {
        // Some tests close and clear the handle themselves, hence the check.
        if (Top10Library) dlclose(Top10Library);
        Top10Library = nullptr;
    }
    // A flight that lost all its lives without a cheat.
    static void EndCleanFlight(int32_t points) { End(FlightOutcome{points, 0, 0, false}); }
};

using Log = std::vector<std::string>;

// A second download comes before AddEntry, and a successful upload ends the run without any
// message.
TEST_F(GameEnd, SuccessfulFirstEntryCallsTheLibraryInOrderAndConfirmsNothing) {
    Play.tenthPoints = 40;
    Play.inputAnswers = {u"Pilot"};
    EndCleanFlight(57);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, NameBox(57), kDownload, "AddEntry Pilot 57", kUpload}));
}

// Equal points fail. 57 against a tenth place of 57 gets the low-score message, while 58 goes on.
// With no answer scripted, the name is empty.
TEST_F(GameEnd, TheScoreMustBeatTenthPlace) {
    Play.tenthPoints = 57;
    EndCleanFlight(57);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, Message(57, kScoreTooLow)}));

    Calls.clear();
    EndCleanFlight(58);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, NameBox(58), kDownload, "AddEntry  58", kUpload}));
}

// 25 characters are cut to 20 before filtering, so "1234567" keeps "12345". Calls[5] is the
// AddEntry line.
TEST_F(GameEnd, NameIsCutToTwentyCharactersThenFiltered) {
    Play.tenthPoints = 10;
    // Umlauts reach the library as Windows-1252 bytes.
    Play.inputAnswers = {u"K\u00E4pt'n Blaub\u00E4r 1234567"};
    EndCleanFlight(11);
    ASSERT_EQ(Calls.size(), 7u);
    EXPECT_EQ(Calls[5], "AddEntry K\xE4pt'n Blaub\xE4r 12345 11");

    Calls.clear();
    Play.inputAnswers = {u"Arschloch und Sauhund xyz"};
    EndCleanFlight(11);
    ASSERT_EQ(Calls.size(), 7u);
    // Because the cut comes first, the filter sees the third word as "Sauhun" and stars only its
    // first three letters.
    EXPECT_EQ(Calls[5], "AddEntry ********* und ***hun 11");
}

TEST_F(GameEnd, NameIsTakenAsTypedEvenWhenEmptyOrTheDefault) {
    Play.tenthPoints = 10;
    Play.inputAnswers = {u"Name"};
    EndCleanFlight(11);
    ASSERT_EQ(Calls.size(), 7u);
    EXPECT_EQ(Calls[5], "AddEntry Name 11");

    Calls.clear();
    EndCleanFlight(11);  // a cancelled box gives ""
    ASSERT_EQ(Calls.size(), 7u);
    EXPECT_EQ(Calls[5], "AddEntry  11");
}

// Each retry starts again from the download and asks for the name again. Two failed uploads with
// two answers of 2 give two questions, and the third upload succeeds with no question after it.
TEST_F(GameEnd, FailedUploadShowsTheLibrarysReasonAndRetriesWhileThePlayerSaysYes) {
    Play.tenthPoints = 10;
    Play.uploads = {0, 0, 1};
    Play.reason = "Server belegt";
    Play.msgBoxAnswers = {2, 2};
    Play.inputAnswers = {u"Eins", u"Zwei", u"Drei"};
    EndCleanFlight(20);
    Log attempt1 = {kDownload, kTenth, NameBox(20), kDownload, "AddEntry Eins 20", kUpload, "UploadResult"};
    Log attempt2 = {kDownload, kTenth, NameBox(20), kDownload, "AddEntry Zwei 20", kUpload, "UploadResult"};
    Log attempt3 = {kDownload, kTenth, NameBox(20), kDownload, "AddEntry Drei 20", kUpload};
    Log expected = {kFrameLimit};
    for (const Log* part : {&attempt1, &attempt2, &attempt3}) {
        expected.insert(expected.end(), part->begin(), part->end());
        if (part != &attempt3) expected.push_back(Question(20, "Server belegt"));
    }
    EXPECT_EQ(Calls, expected);
}

// Every answer other than 2, including 0 and −1, stops after the first question with just one
// upload.
TEST_F(GameEnd, AnythingButYesEndsTheQuestion) {
    for (int32_t answer : {0, 1, 3, -1}) {
        Calls.clear();
        Play = Script{};
        Play.tenthPoints = 10;
        Play.uploads = {0};
        Play.reason = "abgelehnt";
        Play.msgBoxAnswers = {answer};
        EndCleanFlight(20);
        ASSERT_FALSE(Calls.empty());
        EXPECT_EQ(Calls.back(), Question(20, "abgelehnt")) << "answer " << answer;
        EXPECT_EQ(std::count(Calls.begin(), Calls.end(), kUpload), 1) << "answer " << answer;
    }
}

// Downloads {1, 1, 0} let the first two succeed and make the retry's download fail. That question
// shows a fixed reason instead of calling UploadResult, and answer 0 ends it.
TEST_F(GameEnd, RetryWhoseDownloadFailsAsksAgainWithTheOneWordReason) {
    Play.tenthPoints = 10;
    Play.downloads = {1, 1, 0};
    Play.uploads = {0};
    Play.reason = "Zeit abgelaufen";
    Play.msgBoxAnswers = {2, 0};
    EndCleanFlight(20);
    Log expected = {kFrameLimit,  kDownload, kTenth, NameBox(20), kDownload, "AddEntry  20", kUpload,
                    "UploadResult", Question(20, "Zeit abgelaufen"),
                    kDownload,    kTenth,    Question(20, "Keine Internetverbindung")};
    EXPECT_EQ(Calls, expected);
}

TEST_F(GameEnd, RetryThatNoLongerBeatsTenthPlaceEndsWithTheMessage) {
    Play.tenthPoints = 10;
    Play.uploads = {0};
    Play.reason = "voll";
    Play.msgBoxAnswers = {2};
    // Somebody else got in while the question was open.
    WatchEngine = [](const RecordedCall& call) {
        RecordEngineCall(call);
        if (call.name == "I3D_MsgBox") Play.tenthPoints = 20;
    };
    EndCleanFlight(20);
    Log expected = {kFrameLimit, kDownload, kTenth, NameBox(20), kDownload, "AddEntry  20", kUpload,
                    "UploadResult", Question(20, "voll"), kDownload, kTenth, Message(20, kScoreTooLow)};
    EXPECT_EQ(Calls, expected);
}

// AddEntry returning 0 ends the run with no upload and no message.
TEST_F(GameEnd, RefusedEntryEndsQuietly) {
    Play.tenthPoints = 10;
    Play.addEntries = {0};
    EndCleanFlight(20);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, NameBox(20), kDownload, "AddEntry  20"}));
}

// None of these reach the library. Escape or a cheat alone ends silently, and too many slow frames
// show the low-FPS message even after Escape.
TEST_F(GameEnd, FlightsNotOfferedToTheTable) {
    struct Case {
        const char* what;
        FlightOutcome outcome;
        Log expected;
    } cases[] = {
        {"ended by Escape", {80, 3, 0, false}, {kFrameLimit}},
        {"marked by a cheat", {80, 0, 0, true}, {kFrameLimit}},
        {"cheat and Escape", {80, 4, 0, true}, {kFrameLimit}},
        {"too few frames", {80, 0, 201, false}, {kFrameLimit, Message(80, kLowFps)}},
        {"Escape with too few frames", {80, 2, 5000, false}, {kFrameLimit, Message(80, kLowFps)}},
    };
    for (const auto& c : cases) {
        Calls.clear();
        End(c.outcome);
        EXPECT_EQ(Calls, c.expected) << c.what;
    }
}

// 200 slow frames still pass, while 201 in the case above fail.
TEST_F(GameEnd, TwoHundredSlowFramesAreStillAllowed) {
    Play.tenthPoints = 10;
    End(FlightOutcome{80, 0, 200, false});
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, NameBox(80), kDownload, "AddEntry  80", kUpload}));
}

// With no library, 57 points still get past the tenth-place check but 0 do not. The first
// question's reason is spelled with a space, the retry's without.
TEST_F(GameEnd, WithoutTheLibraryEveryResultIsAFailure) {
    dlclose(Top10Library);
    Top10Library = nullptr;
    Play.msgBoxAnswers = {2, 0};
    EndCleanFlight(57);
    EXPECT_EQ(Calls, (Log{kFrameLimit, Question(57, "Keine Internet verbindung"),
                          Question(57, "Keine Internetverbindung")}));

    Calls.clear();
    EndCleanFlight(0);
    EXPECT_EQ(Calls, (Log{kFrameLimit, Message(0, kScoreTooLow)}));
}

// A failed download still leads to the tenth-place check. Only a score that beats it gets the
// question with the download's reason.
TEST_F(GameEnd, FailedDownloadIsStillJudgedAgainstTenthPlace) {
    Play.downloads = {0};
    Play.tenthPoints = 100;
    EndCleanFlight(57);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, Message(57, kScoreTooLow)}));

    Calls.clear();
    Play.tenthPoints = 0;
    EndCleanFlight(57);
    EXPECT_EQ(Calls, (Log{kFrameLimit, kDownload, kTenth, Question(57, "Keine Internet verbindung")}));
}

}  // namespace

namespace {

// A sound output that records what the sound table asks of it.
std::vector<std::string> SoundEvents;
// Numbering starts at 1, so a voice buffer of 0 means none, which ASSERT_NE below relies on.
unsigned NextBuffer = 1;
bool OpenOutput() { return true; }
void CloseOutput() {}
// Each voice gets the next buffer number plus a second number 100 higher, and every creation is
// logged.
bool CreateVoice(const SoundFormat&, const void*, std::size_t, SoundVoice& voice) {
    voice = {NextBuffer, NextBuffer + 100};
    SoundEvents.push_back("create " + std::to_string(NextBuffer++));
    return true;
}
void ReleaseVoice(SoundVoice& voice) {
    SoundEvents.push_back("release " + std::to_string(voice.buffer));
    voice = {};
}
bool PlayVoice(const SoundVoice& voice, bool loop) {
    SoundEvents.push_back("play " + std::to_string(voice.buffer) + (loop ? " looped" : " once"));
    return true;
}
void StopVoice(const SoundVoice& voice) { SoundEvents.push_back("stop " + std::to_string(voice.buffer)); }
// Positional aggregate initialisation, so the functions must stay in SoundOutput's field order.
const SoundOutput RecordingOutput{OpenOutput, CloseOutput, CreateVoice, ReleaseVoice, PlayVoice, StopVoice};

class MenuMusic : public GameEnd {
protected:
    void SetUp() override {
        GameEnd::SetUp();
        // The process id keeps concurrently running test processes out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("skarvel-gameend-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Data");
        ASSERT_TRUE(WriteFile((folder / "Data" / "5.ogg").string(), MakeOggSine(2, 22050, 0.2)));
        previous = std::filesystem::current_path();
        // Data/5.ogg is then reachable by a relative path. TearDown restores the previous
        // directory before removing the folder.
        std::filesystem::current_path(folder);
        UseSoundOutput(RecordingOutput);
        ASSERT_EQ(StartSound(), 1);
        RegisterOggDecoder();
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        GameEnd::TearDown();
    }
    // The flight's own music is playing in number 2 when its loop ends.
    static unsigned StartFlightMusic() {
        Bytes song = MakeWave(SineSamples(1, 8000, 0.1), 1, 8000);
        EXPECT_EQ(DecodeSoundData(2, song.data(), song.size()), 1);
        EXPECT_EQ(PlaySoundNumber(2, 1), 1);
        // Cleared so that SoundEvents only holds what the game end does.
        SoundEvents.clear();
        return SoundSlotVoice(2).buffer;
    }
    std::filesystem::path folder, previous;
};

TEST_F(MenuMusic, ComesBackLoopedAfterEveryFlight) {
    struct Case {
        const char* what;
        FlightOutcome outcome;
        bool withLibrary;
    } cases[] = {
        {"entered into the table", {57, 0, 0, false}, true},
        {"not enough points", {0, 0, 0, false}, true},
        {"error question answered no", {57, 0, 0, false}, false},
        {"ended by Escape", {57, 4, 0, false}, true},
        {"marked by a cheat", {57, 0, 0, true}, true},
        {"too few frames", {57, 0, 500, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play = Script{};
        Play.tenthPoints = 10;
        if (!c.withLibrary) {
            if (Top10Library) dlclose(Top10Library);
            Top10Library = nullptr;
        }
        unsigned flightMusic = StartFlightMusic();
        End(c.outcome);
        // Slot 1 is expected to hold the menu music once the game end returns.
        unsigned menuMusic = SoundSlotVoice(1).buffer;
        ASSERT_NE(menuMusic, 0u);
        std::string play = "play " + std::to_string(menuMusic) + " looped";
        auto stop = std::find(SoundEvents.begin(), SoundEvents.end(), "stop " + std::to_string(flightMusic));
        auto played = std::find(SoundEvents.begin(), SoundEvents.end(), play);
        EXPECT_NE(stop, SoundEvents.end());
        EXPECT_NE(played, SoundEvents.end());
        // The flight music must stop before the menu music starts looping, and starting that loop
        // must be the last event.
        EXPECT_LT(stop, played);
        EXPECT_EQ(SoundEvents.back(), play);
    }
}

}  // namespace
