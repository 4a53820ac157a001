#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/top10/ServiceDefaults.h"
#include "src/shell/Shell.h"
#include "src/sound/SoundOutput.h"
#include "src/sound/tests/SoundFixtures.h"
#include "tests/harness/GameRun.h"

// The title as the engine receives it: UTF-16 with U+00B4 as its fourth character, logged as UTF-8.
const char* const kTitle = "Tolm\u00B4s Skarvel3D  V. 1.2";

TEST(Startup, OpensTheWindowThenSetsTheFrameLimitAndEndsWithExitCodeZeroOnClose) {
    GameRun run;
    run.EngineScript("frame 2 event 15\n");
    GameResult result = run.Run();
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;

    auto names = result.Names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "I3D_CreateContext");
    EXPECT_EQ(names[1], "I3D_SetFrameLimit");
    auto context = result.Calls("I3D_CreateContext");
    ASSERT_EQ(context.size(), 1u);
    EXPECT_EQ(context[0].args, (std::vector<std::string>{"800", "600", "256", kTitle}));
    EXPECT_EQ(result.Calls("I3D_SetFrameLimit")[0].args[0], "30");
    // The loop ends at the end of the frame whose event was the close.
    EXPECT_EQ(result.engine.back().name, "I3D_EndScene");
    EXPECT_EQ(result.engine.back().frame, 2);
}

TEST(Startup, RunsTheSameWithoutTheHighScoreLibrary) {
    GameRun run;  // no Data/ITop10.so
    run.EngineScript("frame 0 event 15\n");
    GameResult result = run.Run();
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(result.Calls("I3D_CreateContext").size(), 1u);
}

TEST(Startup, WithoutTheEngineSaysSoAndEndsWithExitCodeOne) {
    GameRun run;
    run.WithoutEngine();
    // Headless: with a display the game would also wait for OK in its box (tested end to end).
    run.SetEnv("DISPLAY", "");
    GameResult result = run.Run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.stderrText.find("Data/I3DEngine.so"), std::string::npos) << result.stderrText;
    EXPECT_EQ(std::count(result.stderrText.begin(), result.stderrText.end(), '\n'), 1);
}

TEST(Startup, BuildsTheServiceTextsTheHighScoreLibraryNeeds) {
    GameRun run;
    run.Top10Script("download 0\n");
    // Open the top-ten screen, leave it with Escape, close the window.
    run.EngineScript("frame 1 pick @Data\\top10.x\nframe 1 hold 1\nframes 2-3 hold 27\nframe 6 event 15\n");
    GameResult result = run.Run();
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    auto downloads = result.Top10Calls("ITop10_DownloadInternet");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].args[0], kTop10TableUrl);
    EXPECT_EQ(std::string(kTop10TableUrl).size(), 42u);
}

namespace {

// Start-up run in a child of this program, on the engine double, with a sound output that notes what the
// sound table asks of it in the double's record: so the sound's steps show in order with the engine's calls.
void Note(const std::string& text) {
    void* engine = dlopen("Data/I3DEngine.so", RTLD_NOW | RTLD_NOLOAD);
    auto note = engine ? reinterpret_cast<void (*)(const char*)>(dlsym(engine, "EngineDouble_Note")) : nullptr;
    if (note) note(text.c_str());
}
std::string Voice(const SoundVoice& voice) { return "voice " + std::to_string(voice.buffer); }

unsigned NextBuffer = 1;
const SoundOutput NotingOutput{
    [] {
        Note("sound open");
        return true;
    },
    [] { Note("sound close"); },
    [](const SoundFormat&, const void*, std::size_t, SoundVoice& voice) {
        voice = {NextBuffer, NextBuffer};
        ++NextBuffer;
        Note(Voice(voice) + " made");
        return true;
    },
    [](SoundVoice& voice) {
        Note(Voice(voice) + " freed");
        voice = {};
    },
    [](const SoundVoice& voice, bool loop) {
        Note(Voice(voice) + (loop ? " plays looped" : " plays once"));
        return true;
    },
    [](const SoundVoice& voice) { Note(Voice(voice) + " stops"); },
};

void StartupWithNotedSound() {
    UseSoundOutput(NotingOutput);
    Startup();
}

std::vector<std::string> Described(const std::vector<RecordedCall>& calls, size_t from, size_t count) {
    std::vector<std::string> described;
    for (size_t i = from; i < from + count && i < calls.size(); ++i) described.push_back(DescribeCall(calls[i]));
    return described;
}

}  // namespace

TEST(Startup, OpensTheWindowAndTheSoundThenShowsTheFirstMenuFrameAndThenPlaysTheMenuMusic) {
    GameRun run;
    ASSERT_TRUE(WriteFile(run.Folder() + "/Data/5.ogg", MakeOggSine(2, 22050, 0.2)));
    run.EngineScript("frame 2 event 15\n");
    GameResult result = run.RunHere(StartupWithNotedSound);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    EXPECT_EQ(Described(result.engine, 0, 4),
              (std::vector<std::string>{"I3D_CreateContext|800|600|256|" + std::string(kTitle) + "|=1",
                                        "I3D_SetFrameLimit|30", "note|sound open", "I3D_FreeAllEntities"}));
    // The first frame does not wait for the song's decode; the song starts right after it, once.
    const auto firstFrameEnd = std::find_if(result.engine.begin(), result.engine.end(),
                                            [](const RecordedCall& call) { return call.name == "I3D_EndScene"; });
    ASSERT_NE(firstFrameEnd, result.engine.end());
    EXPECT_EQ(Described(result.engine, size_t(firstFrameEnd - result.engine.begin()) + 1, 2),
              (std::vector<std::string>{"note|voice 1 made", "note|voice 1 plays looped"}));
    EXPECT_EQ(std::count_if(result.engine.begin(), result.engine.end(),
                            [](const RecordedCall& call) { return call.name == "note"; }),
              5)  // open, made, plays, freed, close
        << ::testing::PrintToString(Described(result.engine, 0, result.engine.size()));
}

TEST(Startup, AClickBeforeTheFirstFrameFindsTheMenuMusicPlaying) {
    GameRun run;
    ASSERT_TRUE(WriteFile(run.Folder() + "/Data/5.ogg", MakeOggSine(2, 22050, 0.2)));
    // The top-ten screen opened in the first pass, left with Escape; then the window is closed.
    run.EngineScript("frame 0 pick @Data\\top10.x\nframe 0 hold 1\nframes 1-3 hold 27\nframe 6 event 15\n");
    GameResult result = run.RunHere(StartupWithNotedSound);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    const std::vector<std::string> calls = Described(result.engine, 0, result.engine.size());
    const auto playing = std::find(calls.begin(), calls.end(), "note|voice 1 plays looped");
    const auto firstFrame = std::find(calls.begin(), calls.end(), "I3D_EndScene");
    const auto screens = std::count(calls.begin(), calls.end(), "I3D_FreeAllEntities");
    ASSERT_NE(playing, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_LT(playing, firstFrame) << ::testing::PrintToString(calls);
    EXPECT_GE(screens, 3) << "the menu, the top-ten screen, the menu again";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "note|voice 1 made"), 1);
}

TEST(Startup, ShutdownEndsTheSoundAfterTheMenusLastFrame) {
    GameRun run;
    ASSERT_TRUE(WriteFile(run.Folder() + "/Data/5.ogg", MakeOggSine(2, 22050, 0.2)));
    run.EngineScript("frame 1 event 15\n");
    GameResult result = run.RunHere(StartupWithNotedSound);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    ASSERT_GE(result.engine.size(), 3u);
    // Every loaded sound is freed, then the output is closed.
    EXPECT_EQ(Described(result.engine, result.engine.size() - 3, 3),
              (std::vector<std::string>{"I3D_EndScene", "note|voice 1 freed", "note|sound close"}));
    EXPECT_EQ(result.engine.back().frame, 2);
}

TEST(Startup, TakesTheWindowOptionsAndRefusesAnythingElseBeforeOpeningAWindow) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;  // the first line on stderr; null for no complaint about the command line
        bool opensWindow;
    };
    const Case cases[] = {
        {{"--window"}, 0, nullptr, true},
        {{"--fullscreen"}, 0, nullptr, true},
        {{"--fullscreen", "--fullscreen"}, 0, nullptr, true},
        {{"--bogus"}, 2, "skarvel3d: unknown option --bogus", false},
        {{"--window", "x"}, 2, "skarvel3d: unknown option x", false},
        {{"--window", "--fullscreen"}, 2, "skarvel3d: --window and --fullscreen exclude each other", false},
        {{"--help"}, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments.back() : ""));
        GameRun run;
        run.Arguments(c.arguments);
        run.EngineScript("frame 0 event 15\n");
        GameResult result = run.Run();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.stderrText;
        if (c.message)
            EXPECT_EQ(result.stderrText.rfind(c.message, 0), 0u) << result.stderrText;
        else
            EXPECT_EQ(result.stderrText.find("usage:"), std::string::npos) << result.stderrText;
        EXPECT_EQ(result.Calls("I3D_CreateContext").size(), c.opensWindow ? 1u : 0u);
    }
}
