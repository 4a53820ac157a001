// Time from starting the game to its first menu frame on the screen, as a player sees it: the game is
// started as `make play` starts it, and the window is watched until the menu's sky colour fills it.
// Usage: startup_time GAME_DIR [RUNS=7]   (needs DISPLAY)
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_time GAME_DIR [RUNS]\n");
        return 2;
    }
    const std::string gameDir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    int status = 0;
    // A silent OpenAL device: the song is decoded and played as on a machine with sound. No device: the
    // game runs silent and skips the music.
    for (const auto& [driver, label] : {std::pair<std::string, std::string>{"null", "silent sound device"},
                                        {"no-such-driver", "no sound device"}}) {
        std::vector<double> windows, menus;
        for (int i = 0; i < runs; ++i) {
            const auto run = StartOnce(gameDir, driver);
            if (!run) {
                std::fprintf(stderr, "startup_time: a run with %s gave no result\n", label.c_str());
                status = 1;
                continue;
            }
            windows.push_back(run->window * 1000);
            menus.push_back(run->menu * 1000);
        }
        if (menus.empty()) continue;
        std::printf("start to first menu frame, %s (%zu runs): median %.0f ms, min %.0f, max %.0f; window open "
                    "after %.0f ms (median)\n",
                    label.c_str(), menus.size(), Median(menus), *std::min_element(menus.begin(), menus.end()),
                    *std::max_element(menus.begin(), menus.end()), Median(windows));
    }
    return status;
}
