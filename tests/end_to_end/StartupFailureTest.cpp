// Start-up without what the game needs. A broken install started from the desktop: the game shows why in a small window of its own, waits for OK
// and ends with exit code 1; the line on stderr stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/end_to_end/GameSession.h"

using namespace e2e;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr char kBoxTitle[] = "Fehler beim Start";

// The game folder with everything linked from the real one except the engine library, which is `engine`
// (copied from the real folder's Data/ when it names a file there, else written as text).
class BrokenGameFolder {
public:
    BrokenGameFolder(const std::string& folder, const std::string& engine) : path_(fs::path(folder) / "game") {
        fs::create_directories(path_ / "Data");
        fs::create_symlink(fs::path(GAME_DIR) / "skarvel3d", path_ / "skarvel3d");
        for (const auto& entry : fs::directory_iterator(fs::path(GAME_DIR) / "Data"))
            if (entry.path().filename() != "I3DEngine.so")
                fs::create_symlink(entry.path(), path_ / "Data" / entry.path().filename());
        const fs::path stand_in = fs::path(GAME_DIR) / "Data" / engine;
        if (fs::exists(stand_in)) {
            fs::copy_file(stand_in, path_ / "Data" / "I3DEngine.so");
        } else {
            std::ofstream(path_ / "Data" / "I3DEngine.so") << engine;
        }
    }
    ~BrokenGameFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

bool IsDark(Rgb c) { return c.r < 80 && c.g < 80 && c.b < 80; }

struct BrokenInstall {
    const char* engine;       // what Data/I3DEngine.so holds
    const char* message;      // part of the line on stderr
    bool dismissWithKey;      // Enter, else a click on OK
};

}  // namespace

TEST(StartupErrorBox, ShowsWhyTheEngineCannotBeUsedAndEndsWithCodeOneOnOk) {
    const BrokenInstall cases[] = {
        {"not a library\n", "Cannot load the engine library Data/I3DEngine.so", false},
        // A real library, but not the engine: the first entry point the game calls is missing.
        {"ITop10.so", "lacks the entry point I3D_", true},
    };
    for (const BrokenInstall& broken : cases) {
        SCOPED_TRACE(broken.message);
        const std::string folder = ShotFolder();
        BrokenGameFolder game(folder, broken.engine);
        Process process(folder + "/game.log");
        Screen screen;
        ASSERT_TRUE(screen.Open());
        ASSERT_TRUE(process.Start(game.Path(), "./skarvel3d", {{"ALSOFT_DRIVERS", "null"}}));

        unsigned long box = 0;
        ASSERT_TRUE(WaitUntil([&] { return (box = screen.FindWindow(kBoxTitle)) != 0 || !process.Running(); },
                              30s) &&
                    box)
            << process.Log();
        EXPECT_NE(process.Log().find(broken.message), std::string::npos) << process.Log();

        // The message is drawn: dark text on the light box, in several lines.
        Image shot;
        ASSERT_TRUE(WaitUntil(
            [&] {
                shot = screen.Grab(box);
                return !shot.Empty() && Count(shot, {0, 0, shot.Width(), shot.Height() / 2}, IsDark) > 200;
            },
            30s));
        shot.SavePng(folder + "/box.png");
        EXPECT_TRUE(process.Running()) << "the box waits for the player";

        // OK sits at the bottom in the middle.
        screen.MovePointer(box, shot.Width() / 2, shot.Height() - 30);
        if (broken.dismissWithKey) {
            screen.Key("Return");
        } else {
            screen.Click(1);
        }
        EXPECT_EQ(process.WaitForExit(30s), std::optional<int>(1)) << process.Log();
        EXPECT_EQ(screen.FindWindow(kBoxTitle), 0ul);
    }
}

// With no display the line on stderr is all, and the game ends at once.
TEST(StartupErrorBox, WithoutADisplayOnlyTheLineIsWritten) {
    const std::string folder = ShotFolder();
    BrokenGameFolder game(folder, "not a library\n");
    Process process(folder + "/game.log");
    ASSERT_TRUE(process.Start(game.Path(), "./skarvel3d", {{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", ""}}));
    EXPECT_EQ(process.WaitForExit(30s), std::optional<int>(1)) << process.Log();
    EXPECT_NE(process.Log().find("skarvel3d: Cannot load the engine library"), std::string::npos) << process.Log();
}

// A working install with no display: one line saying so, not one per renderer and try.
TEST(StartWithoutDisplay, SaysOnceThatThereIsNoDisplay) {
    const std::string folder = ShotFolder();
    Process process(folder + "/game.log");
    ASSERT_TRUE(process.Start(GAME_DIR, "./skarvel3d", {{"ALSOFT_DRIVERS", "null"}, {"DISPLAY", ""}}));
    ASSERT_TRUE(process.WaitForExit(30s)) << process.Log();
    const std::string log = process.Log();
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("display", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("I3DEngine: cannot open a window: no X display"), std::string::npos) << log;
    EXPECT_EQ(log.find("Irrlicht"), std::string::npos) << log;
}
