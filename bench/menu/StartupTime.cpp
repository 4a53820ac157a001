// Time from starting the game to its first menu frame on the screen, as a player sees it: the game is
// started as `make play` starts it, and the window is watched until the menu's sky colour fills it.
// Usage: startup_time GAME_DIR [RUNS=7] [YARDSTICK_GAME_DIR]   (needs DISPLAY)
// With a yardstick (another build of the game, say main's), its runs alternate with GAME_DIR's, so that both
// see the same load from whatever else runs on the machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/Image.h"
#include "tests/common/Process.h"
#include "tests/common/Screen.h"
#include "tests/common/Wait.h"

using namespace kit;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    double window = 0, menu = 0;
};

std::optional<Run> Fail(const char* why) {
    std::fprintf(stderr, "startup_time: %s\n", why);
    return std::nullopt;
}

std::optional<Run> StartOnce(const std::string& gameDir, const std::string& soundDriver) {
    Screen screen;
    if (!screen.Open()) return std::nullopt;
    Process game("/dev/null");
    const auto start = Clock::now();
    if (!game.Start(gameDir, "./skarvel3d", {{"ALSOFT_DRIVERS", soundDriver}, {"ITOP10_SERVER", "http://127.0.0.1:9"}}))
        return std::nullopt;
    auto since = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Run run;
    unsigned long window = 0;
    // Tight polling: a few milliseconds between looks, small reads.
    while (!(window = screen.FindWindow("Skarvel3D"))) {
        if (!game.Running() || since() > 60) return Fail("no window");
        Sleep(std::chrono::milliseconds(2));
    }
    run.window = since();
    for (;;) {
        const Image strip = screen.Grab(window, {340, 200, 800, 208});
        if (!strip.Empty() && Fraction(strip, strip.Whole(), NearTo({100, 100, 255}, 12)) > 0.5)
            break;
        if (!game.Running() || since() > 60) return Fail("no menu frame");
        Sleep(std::chrono::milliseconds(2));
    }
    run.menu = since();
    screen.Close(window);
    if (!game.WaitForExit(std::chrono::seconds(10))) return Fail("still running 10 s after its window was closed");
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Series {
    std::vector<double> windows, menus;
    bool Add(const std::optional<Run>& run) {
        if (!run) return false;
        windows.push_back(run->window * 1000);
        menus.push_back(run->menu * 1000);
        return true;
    }
};

void Print(const std::string& game, const std::string& label, const Series& s) {
    if (s.menus.empty()) return;
    std::printf("start to first menu frame, %s, %s (%zu runs): median %.0f ms, min %.0f, max %.0f; window open "
                "after %.0f ms (median)\n",
                game.c_str(), label.c_str(), s.menus.size(), Median(s.menus),
                *std::min_element(s.menus.begin(), s.menus.end()), *std::max_element(s.menus.begin(), s.menus.end()),
                Median(s.windows));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_time GAME_DIR [RUNS] [YARDSTICK_GAME_DIR]\n");
        return 2;
    }
    const std::string gameDir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string yardstickDir = argc > 3 ? argv[3] : "";
    int status = 0;
    // A silent OpenAL device: the song is decoded and played as on a machine with sound. No device: the
    // game runs silent and skips the music.
    for (const auto& [driver, label] : {std::pair<std::string, std::string>{"null", "silent sound device"},
                                        {"no-such-driver", "no sound device"}}) {
        Series game, yardstick;
        for (int i = 0; i < runs; ++i) {
            if (!game.Add(StartOnce(gameDir, driver))) status = 1;
            if (!yardstickDir.empty() && !yardstick.Add(StartOnce(yardstickDir, driver))) status = 1;
        }
        if (status) std::fprintf(stderr, "startup_time: some runs with %s gave no result\n", label.c_str());
        Print("this build", label, game);
        Print("yardstick", label, yardstick);
        if (!game.menus.empty() && !yardstick.menus.empty())
            std::printf("  ratio of medians, this build / yardstick: %.2f\n", Median(game.menus) / Median(yardstick.menus));
    }
    return status;
}
