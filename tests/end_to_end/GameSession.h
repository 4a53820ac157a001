// One run of the real game for a test: started from the game folder with a silent sound device, its window
// found, screenshots kept as PNG files beside the test's log.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/end_to_end/EndToEnd.h"

namespace e2e {

using Env = std::vector<std::pair<std::string, std::string>>;

// A folder for this test's screenshots under the build tree, made afresh.
inline std::string ShotFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "shots";
    const std::filesystem::path folder = std::filesystem::path(E2E_SHOT_DIR) / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline constexpr Rgb kMenuSky{100, 100, 255};

// The menu's background: what shows wherever nothing else is drawn.
inline bool IsMenuSky(Rgb c) { return Near(c, kMenuSky, 12); }

class GameSession {
public:
    explicit GameSession(Env env = {}) : folder_(ShotFolder()), game_(folder_ + "/game.log") {
        // Nothing here may reach the service on its default port by chance.
        Env all = {{"ALSOFT_DRIVERS", "null"}, {"ITOP10_SERVER", "http://127.0.0.1:9"}};
        all.insert(all.end(), env.begin(), env.end());
        started_ = game_.Start(GAME_DIR, all);
    }

    // Waits for the window and then for the first menu frame.
    bool WaitForMenu() {
        if (!started_ || !screen_.Open()) return false;
        if (!WaitUntil([this] { return (window_ = screen_.FindWindow("Skarvel3D")) != 0 || !game_.Running(); },
                       std::chrono::seconds(30)) ||
            !window_)
            return false;
        return WaitUntil([this] { return MenuShown(screen_.Grab(window_)); }, std::chrono::seconds(30));
    }

    // The sky fills much of the space between the title and the horizon (the particles lighten parts of it).
    static bool MenuShown(const Image& shot) {
        return !shot.Empty() && Fraction(shot, {0, 105, 800, 445}, IsMenuSky) > 0.2;
    }

    // A screenshot of the window, also kept as NAME.png.
    Image Shot(const std::string& name) {
        Image shot = screen_.Grab(window_);
        if (!shot.Empty()) shot.SavePng(folder_ + "/" + name + ".png");
        return shot;
    }

    Screen& X() { return screen_; }
    unsigned long Window() const { return window_; }
    GameProcess& Game() { return game_; }
    const std::string& Folder() const { return folder_; }

    void MovePointer(Point p) { screen_.MovePointer(window_, int(std::lround(p.x)), int(std::lround(p.y))); }
    void Click(Point p) {
        MovePointer(p);
        Sleep(std::chrono::milliseconds(100));
        screen_.Click(1, std::chrono::milliseconds(150));
    }

private:
    std::string folder_;
    GameProcess game_;
    Screen screen_;
    unsigned long window_ = 0;
    bool started_ = false;
};

}  // namespace e2e
